// In-process set-up for the poker procedures that draw or wait: a visit with
// an hour left, and every byte sent towards the caller recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"

class PokerScreen : public testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    Drop.SecondsAllowed = "3600";
    Game.StartTime = Now();
    Game.Version = "2.7";
    Game.CrLf = "\r\n";
    CaptureCallerOutput(&sent_);
  }
  void TearDown() override { CaptureCallerOutput(nullptr); }
  void SetHand(const std::string& tenCharacters) {
    for (int pos = 1; pos <= 5; ++pos) Game.Hand[pos] = tenCharacters.substr(2 * (pos - 1), 2);
  }
  std::string sent_;
};

// The lamp switched on by ShowWin(1).
inline const char* const LampOn = "\033[2;26H\033[0;5;31;40m\xDB\033[30;41m\xDB\033[31;40m\xDB\033[0;1;32;41m";
