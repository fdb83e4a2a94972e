// A fresh working directory and game state for each door test, with the
// bytes of the files the game reads and writes built by hand.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/driver/game_state.h"
#include "platform/files.h"
#include "tests/harness/error_log.h"
#include "tests/harness/harness.h"
#include "tests/harness/user_file.h"

namespace doortest {

// One user record as it lies on disk, built without the game's encoder.
using harness::RecordBytes;

// The error logs as the game must leave them.
using harness::ErrLog;
inline const auto& ConfigLinesOfLog = harness::ConfigLog;
inline const auto& DropfileLinesOfLog = harness::DropfileLog;
inline const auto& UserFileLinesOfLog = harness::UserFileLog;
inline const auto& JackpotLinesOfLog = harness::JackpotLog;
inline const auto& SavingLinesOfLog = harness::SavingLog;

// Runs each test inside its own working directory with the state of a
// program that has just started.
class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    ResetGameState();
    Config = DoorConfig{};
    Drop = DropInfo{};
    Switches = CommandLine{};
    InjectFileFault(0, 0);
    setenv("DRAVLEN_RETRY_SECONDS", "0.3", 1);
  }
  void TearDown() override {
    InjectFileFault(0, 0);
    unsetenv("DRAVLEN_RETRY_SECONDS");
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  harness::WorkDir dir;

 private:
  std::string previous_;
};

}  // namespace doortest
