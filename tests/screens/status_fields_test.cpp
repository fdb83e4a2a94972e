// The status fields: jackpot, hands played, credits, winnings, game state.
#include <gtest/gtest.h>

#include "game/screens/screens.h"
#include "tests/screens/screen_bytes.h"

namespace {

using StatusTest = ScreenTest;

// The start column is 44 minus the text's length, sign included: 10000 starts at 39, -25 at 41.
// The steps depend on their order, because each wipe covers what the step before left: going from
// 1234567890 to 7 blanks columns 34 to 42, then writes column 43.
TEST_F(StatusTest, JackpotEndsInColumn43AndWipesLongerDigits) {
  DrawMachineScreen();
  // Drops the machine screen's bytes so that the first comparison sees the jackpot alone.
  Take();
  struct {
    int jackpot;
    std::string expected;
  } steps[] = {
      {10000, "\x1b[4;39H\x1b[1;33;41m10000"},
      {10001, "\x1b[4;39H\x1b[1;33;41m10001"},
      {123456, "\x1b[4;38H\x1b[1;33;41m123456"},
      // a won jackpot falls back: column 38 is blanked in red first
      {10000, "\x1b[4;38H\x1b[1;33;41m \x1b[4;39H\x1b[1;33;41m10000"},
      {1234567890, "\x1b[4;34H\x1b[1;33;41m1234567890"},
      {7, "\x1b[4;34H\x1b[1;33;41m         \x1b[4;43H\x1b[1;33;41m7"},
      {-25, "\x1b[4;41H\x1b[1;33;41m-25"},
  };
  for (const auto& s : steps) {
    Game.Jackpot = s.jackpot;
    ShowJackpot();
    EXPECT_EQ(Take(), s.expected) << s.jackpot;
  }
}

// Redrawing the machine empties the field, so the remembered width must be forgotten too;
// otherwise a needless blank would be sent to column 38.
TEST_F(StatusTest, NewMachineScreenLeavesNoDigitsToWipe) {
  Game.Jackpot = 123456;
  ShowJackpot();
  DrawMachineScreen();
  Take();
  Game.Jackpot = 10000;
  ShowJackpot();
  EXPECT_EQ(Take(), "\x1b[4;39H\x1b[1;33;41m10000");
}

TEST_F(StatusTest, HandsPlayedEndInColumn72) {
  Game.Player.HandsToday = 5;
  Game.Player.TotalHands = 123;
  ShowHandsPlayed();
  EXPECT_EQ(Take(), "\x1b[5;72H\x1b[0;36m5\x1b[6;70H\x1b[0;36m123");
}

// Credits are a float shown with up to seven digits: 9999999 stays plain and 10000000 turns into
// 1E+07. Padding plus text is 14 characters in each case.
TEST_F(StatusTest, CreditsFillFourteenCells) {
  struct {
    float credits;
    std::string expected;
  } cases[] = {
      {0, std::string(13, ' ') + "0"},
      {200, std::string(11, ' ') + "200"},
      {9999999, std::string(7, ' ') + "9999999"},
      {10000000, std::string(9, ' ') + "1E+07"},
      {12345678, std::string(2, ' ') + "1.234568E+07"},
      {-40, std::string(11, ' ') + "-40"},
  };
  for (const auto& c : cases) {
    Game.Credits = c.credits;
    ShowCredits();
    EXPECT_EQ(Take(), "\x1b[10;59H\x1b[0;34;47m" + c.expected) << c.credits;
  }
}

TEST_F(StatusTest, WinningsFillFourteenCells) {
  ShowWinnings(0);
  EXPECT_EQ(Take(), "\x1b[14;59H\x1b[0;34;47m" + std::string(13, ' ') + "0");
  // The largest 32-bit int still prints in full, four blanks and ten digits, without the exponent
  // form credits take.
  ShowWinnings(2147483647);
  EXPECT_EQ(Take(), "\x1b[14;59H\x1b[0;34;47m    2147483647");
}

// A nonzero `clear` wins over WinLine. All three texts are nine characters wide, so each fully
// overwrites another.
TEST_F(StatusTest, GameStateFollowsWinLineOnly) {
  struct {
    int clear;
    float winLine;
    const char* expected;
  } cases[] = {
      {1, 0, "\x1b[12;9H\x1b[0m         "},
      {1, 4, "\x1b[12;9H\x1b[0m         "},
      {0, 0, "\x1b[12;9H\x1b[0;1;5;31mGAME OVER"},
      {0, 1, "\x1b[12;9H\x1b[0;1;5;31m WINNER! "},
      {0, 10, "\x1b[12;9H\x1b[0;1;5;31m WINNER! "},
  };
  for (const auto& c : cases) {
    Game.WinLine = c.winLine;
    ShowGameState(c.clear);
    EXPECT_EQ(Take(), c.expected) << c.clear << "/" << c.winLine;
  }
}

}  // namespace
