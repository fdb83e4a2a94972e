// The progressive jackpot in JACKPOT.DVL.
#include <cerrno>

#include "game/door/error_guard.h"
#include "game/door/jackpot.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::ErrLog;
using doortest::JackpotLinesOfLog;

class Jackpot : public DoorTest {};

TEST_F(Jackpot, AMissingFileStartsAt10000) {
  ReadJackpot();
  EXPECT_EQ(Game.Jackpot, 10000);
  // The read itself creates the file, with the bare number and no blanks around it, unlike the
  // form WriteJackpot leaves.
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), "10000\r\n");
}

TEST_F(Jackpot, TheFirstItemOfLineOneIsTheValue) {
  // A comma or the line's end closes the item, and text that is no number counts as 0. Halves go
  // to the even neighbour: 99.5 becomes 100 but 98.5 becomes 98. Hex after &H and exponents are
  // read too, and the last row is the largest signed 32-bit value.
  struct {
    std::string file;
    int value;
  } const cases[] = {
      {" 12345 \r\n", 12345}, {"12345", 12345},     {"  777\n", 777},     {"12345,678\r\n", 12345},
      {"abc\r\n", 0},         {"\r\n", 0},          {"99.5\r\n", 100},    {"98.5\r\n", 98},
      {"-50 \r\n", -50},      {"&H10\r\n", 16},     {"1E4\r\n", 10000},   {"5\r\n999\r\n", 5},
      {" 2147483647 \r\n", 2147483647},
  };
  for (const auto& c : cases) {
    dir.Write("JACKPOT.DVL", c.file);
    ReadJackpot();
    EXPECT_EQ(Game.Jackpot, c.value) << testing::PrintToString(c.file);
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), c.file);
  }
}

TEST_F(Jackpot, EmptyOrOversizedFilesEndWithTheJackpotLines) {
  // An empty file gives 62. One past either end of the signed 32-bit range gives 6, and so do more
  // than ten million sevens.
  struct {
    std::string file;
    int error;
  } const cases[] = {{"", 62}, {"2147483648\r\n", 6}, {"-2147483649\r\n", 6}, {std::string(10 << 20, '7'), 6}};
  for (const auto& c : cases) {
    dir.Write("JACKPOT.DVL", c.file);
    // No guard is set up here, yet the log has the Jackpot lines: ReadJackpot puts its own guard
    // in force.
    EXPECT_EXIT(ReadJackpot(), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # " + std::to_string(c.error) + " ");
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(c.error, JackpotLinesOfLog));
  }
}

TEST_F(Jackpot, TheVisitsGrowthIsMergedIntoTheFile) {
  // WriteJackpot adds the delta to what the file holds at leaving, not to what was read at the
  // start: 12400 + 20 gives 12420. A sum above 2147483647 stops there instead of wrapping round.
  // Both rows with a negative delta expect 10000 whatever the file held, not a sum: 12345 - 9995
  // would be 2350.
  struct {
    const char* label;
    const char* atStart;
    const char* meanwhile;  // what another node wrote during the visit
    int delta;
    const char* after;
  } const cases[] = {
      {"twenty hands", " 12345 \r\n", nullptr, 20, " 12365 \r\n"},
      {"won, then five hands", " 12345 \r\n", nullptr, -10000 + 5, " 10000 \r\n"},
      {"another node's growth kept", " 12345 \r\n", " 12400 \r\n", 20, " 12420 \r\n"},
      {"no hands", "12345", nullptr, 0, " 12345 \r\n"},
      {"negative value", "-40\r\n", nullptr, 10, "-30 \r\n"},
      {"created at leaving", nullptr, nullptr, 3, " 10003 \r\n"},
      {"growth stops at the top", " 2147483640 \r\n", nullptr, 20, " 2147483647 \r\n"},
      {"at the top already", " 2147483647 \r\n", nullptr, 1, " 2147483647 \r\n"},
      {"another node reached the top", " 12345 \r\n", " 2147483647 \r\n", 2147483647, " 2147483647 \r\n"},
      {"won at the top", " 2147483647 \r\n", nullptr, -10000 + 1, " 10000 \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.atStart) {
      dir.Write("JACKPOT.DVL", c.atStart);
      ReadJackpot();
    } else {
      // The row before left its file behind; without this the merge would start from that value.
      std::remove("JACKPOT.DVL");
    }
    if (c.meanwhile) dir.Write("JACKPOT.DVL", c.meanwhile);
    Game.JackpotDelta = c.delta;
    ErrorGuard saving(GuardKind::Saving);
    WriteJackpot();
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), c.after);
    EXPECT_EQ(Game.Jackpot, std::stoi(c.after));
  }
}

TEST_F(Jackpot, TheReReadIsUnderTheJackpotGuardTheWriteUnderTheSavingGuard) {
  // The empty file fails in the re-read, so the log has the Jackpot lines although the caller set
  // the Saving guard.
  dir.Write("JACKPOT.DVL", "");
  EXPECT_EXIT(
      {
        ErrorGuard saving(GuardKind::Saving);
        WriteJackpot();
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 62 ");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(62, JackpotLinesOfLog));

  dir.Write("JACKPOT.DVL", " 500 \r\n");
  Game.JackpotDelta = 1;
  EXPECT_EXIT(
      {
        ErrorGuard saving(GuardKind::Saving);
        // open, length, read, then the replacement fails: a full disk
        InjectFileFault(4, ENOSPC);
        WriteJackpot();
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 61 ");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(61, doortest::SavingLinesOfLog));
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), " 500 \r\n");  // the old file stays whole
}

// On a file system that tells upper from lower case, writing under the upper-case name would leave
// two files with different jackpots.
TEST_F(Jackpot, AFileFoundUnderALowerCaseNameIsReplacedUnderThatName) {
  dir.Write("jackpot.dvl", " 20000 \r\n");
  ReadJackpot();
  EXPECT_EQ(Game.Jackpot, 20000);
  Game.JackpotDelta = 5;
  ErrorGuard saving(GuardKind::Saving);
  WriteJackpot();
  EXPECT_EQ(dir.Read("jackpot.dvl"), " 20005 \r\n");
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
}

}  // namespace
