// The pay tables, the amount of every line and bet, the jackpot award and the
// bytes of the win display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/driver/game_state.h"
#include "game/poker/win.h"
#include "tests/poker/poker_fixture.h"

namespace {

// Checks the pay tables against a second, written-out copy of the panel, then checks how a win is
// settled and displayed. The grids drive the loops over machine, line and bet, first for the
// labels, then for LineAmount, then for SettleWin, so one wrong cell shows up at the step that
// uses it. J marks the cells that pay the running jackpot; being negative, it cannot be mistaken
// for a printed amount. The last tests compare the exact bytes ShowWin sends.
constexpr int J = -1;  // the progressive jackpot

// One grid serves every machine letter in Machines, whose four chars leave room for three letters
// and the terminator. A nine-line grid leaves its tenth label null, so loops must stop at Lines.
struct Grid {
  char Machines[4];
  int Lines;
  const char* Labels[10];
  int Amounts[10][5];  // 1 to 5 coins, as the panel prints them
};

const Grid Grids[] = {
    {"ABF", 9,
     {"Royal Flush   ", "Straight Flush", "4 of a Kind   ", "Full House    ", "Flush         ",
      "Straight      ", "3 of a Kind   ", "2 Pair        ", "Jacks/Better  "},
     {{250, 500, 750, 1000, J},
      {50, 100, 150, 200, 250},
      {25, 50, 75, 100, 125},
      {8, 16, 24, 32, 40},
      {5, 10, 15, 20, 25},
      {4, 8, 12, 16, 20},
      {3, 6, 9, 12, 15},
      {2, 4, 6, 8, 10},
      {1, 2, 3, 4, 5}}},
    {"C", 10,
     {"Royal Flush   ", "5 of a Kind   ", "Royal w/ Joker", "Straight Flush", "4 of a Kind   ",
      "Full House    ", "Flush         ", "Straight      ", "3 of a Kind   ", "Kings/2 Pair  "},
     {{250, 500, 750, 1000, J},
      {200, 400, 600, 800, 1000},
      {100, 200, 300, 400, 500},
      {50, 100, 150, 200, 250},
      {20, 40, 60, 80, 100},
      {7, 14, 21, 28, 35},
      {5, 10, 15, 20, 25},
      {3, 6, 9, 12, 15},
      {2, 4, 6, 8, 10},
      {1, 2, 3, 4, 5}}},
    {"D", 10,
     {"Royal Flush   ", "4 Deuces      ", "Royal with 2's", "5 of a Kind   ", "Straight Flush",
      "4 of a Kind   ", "Full House    ", "Flush         ", "Straight      ", "3 of a Kind   "},
     {{250, 500, 750, 1000, J},
      {200, 400, 600, 800, 1000},
      {25, 50, 75, 100, 125},
      {15, 30, 45, 60, 75},
      {9, 18, 27, 36, 45},
      {5, 10, 15, 20, 25},
      {3, 6, 9, 12, 15},
      {2, 4, 6, 8, 10},
      {2, 4, 6, 8, 10},
      {1, 2, 3, 4, 5}}},
    {"E", 10,
     {"4 2's & Joker ", "Royal no Wild ", "4 Deuces      ", "Royal Flush   ", "5 of a Kind   ",
      "Straight Flush", "4 of a Kind   ", "Full House    ", "Straight/Flush", "3 of a Kind   "},
     {{1000, 2000, 3000, 4000, J},
      {250, 500, 750, 1000, 1500},
      {200, 400, 600, 800, 1000},
      {10, 20, 30, 40, 50},
      {8, 16, 24, 32, 40},
      {5, 10, 15, 20, 25},
      {4, 8, 12, 16, 20},
      {3, 6, 9, 12, 15},
      {2, 4, 6, 8, 10},
      {1, 2, 3, 4, 5}}},
};

// The widths matter because text is drawn over text in place: a 24-character title exactly covers
// the 24-character second chance question at the same position.
TEST(PayTables, LabelsTitlesAndLineCounts) {
  const struct {
    char Machine;
    const char* Title;
  } titles[] = {
      {'A', "     STRAIGHT POKER     "}, {'B', "   SECOND CHANCE POKER  "},
      {'C', "    JOKERS WILD POKER   "}, {'D', "    DEUCES WILD POKER   "},
      {'E', "  DEUCES & JOKERS WILD  "}, {'F', "    DOUBLE DOWN POKER   "},
  };
  for (const auto& t : titles) {
    const PayTable* table = PayTableFor(t.Machine);
    ASSERT_NE(table, nullptr) << t.Machine;
    EXPECT_STREQ(table->Title, t.Title) << t.Machine;
    EXPECT_EQ(std::strlen(table->Title), 24u) << t.Machine;
  }
  for (const Grid& g : Grids) {
    for (const char* m = g.Machines; *m; ++m) {
      const PayTable* table = PayTableFor(*m);
      // Stops the test on a wrong line count, before the loop below indexes the table with the
      // grid's count.
      ASSERT_EQ(table->Lines, g.Lines) << *m;
      for (int line = 1; line <= g.Lines; ++line) {
        EXPECT_STREQ(table->Line[line - 1].Label, g.Labels[line - 1]) << *m << line;
        EXPECT_EQ(std::strlen(table->Line[line - 1].Label), 14u) << *m << line;
      }
    }
  }
  // Letters outside A to F give null, and the lookup is case-sensitive, so callers must pass a
  // capital.
  EXPECT_EQ(PayTableFor('G'), nullptr);
  EXPECT_EQ(PayTableFor('a'), nullptr);
}

TEST(LineAmount, EveryLineAndBetOfEveryMachine) {
  for (const Grid& g : Grids) {
    for (const char* m = g.Machines; *m; ++m) {
      for (int line = 1; line <= g.Lines; ++line) {
        for (int coins = 1; coins <= 5; ++coins) {
          int cell = g.Amounts[line - 1][coins - 1];
          // 54321 is larger than every fixed prize, so a jackpot cell and a fixed cell cannot pass
          // for each other.
          long long expected = cell == J ? 54321 : cell;
          EXPECT_EQ(LineAmount(*m, line, coins, 54321), expected) << *m << " line " << line << " coins " << coins;
        }
      }
      EXPECT_EQ(LineAmount(*m, 0, 5, 54321), 0) << *m;
      EXPECT_EQ(LineAmount(*m, g.Lines + 1, 5, 54321), 0) << *m;
    }
  }
}

class SettleWinTest : public testing::Test {
 protected:
  // The delta starts at 7, not 0, so a settlement that wrongly cleared it would show.
  void SetUp() override {
    ResetGameState();
    Game.Jackpot = 12345;
    Game.JackpotDelta = 7;
  }
};

// SettleWin pays exactly what the panel cell says; only a jackpot cell moves
// the jackpot, and it never touches the credits.
TEST_F(SettleWinTest, EveryLineAndBetOfEveryMachine) {
  for (const Grid& g : Grids) {
    for (const char* m = g.Machines; *m; ++m) {
      for (int line = 1; line <= g.Lines; ++line) {
        for (int coins = 1; coins <= 5; ++coins) {
          // googletest calls this once per test, not per iteration. Without the repeat, A's
          // five-coin royal would leave the jackpot at 10000 and B's would then pay 10000 instead
          // of 12345.
          SetUp();
          Game.Variant = *m;
          Game.CoinsPlayed = static_cast<float>(coins);
          Game.Credits = 77;
          SettleWin(line);
          int cell = g.Amounts[line - 1][coins - 1];
          SCOPED_TRACE(std::string(1, *m) + " line " + std::to_string(line) + " coins " + std::to_string(coins));
          EXPECT_EQ(Game.WinLine, line);
          EXPECT_EQ(Game.Credits, 77);
          if (cell == J) {
            EXPECT_EQ(Game.WinAmount, 12345);
            EXPECT_EQ(Game.Jackpot, 10000);
            // The delta is replaced, not added to: 7 becomes -10000, not -9993.
            EXPECT_EQ(Game.JackpotDelta, -10000);
          } else {
            EXPECT_EQ(Game.WinAmount, cell);
            EXPECT_EQ(Game.Jackpot, 12345);
            EXPECT_EQ(Game.JackpotDelta, 7);
          }
        }
      }
    }
  }
}

TEST_F(SettleWinTest, NoWinClearsTheLastWin) {
  Game.Variant = 'A';
  Game.CoinsPlayed = 5;
  Game.WinLine = 3;
  Game.WinAmount = 125;
  SettleWin(0);
  EXPECT_EQ(Game.WinLine, 0);
  EXPECT_EQ(Game.WinAmount, 0);
  EXPECT_EQ(Game.Jackpot, 12345);
}

TEST_F(SettleWinTest, MachineEExceptions) {
  Game.Variant = 'E';
  Game.CoinsPlayed = 4;
  SettleWin(2);  // natural royal
  EXPECT_EQ(Game.WinAmount, 1000);
  Game.CoinsPlayed = 5;
  SettleWin(2);
  EXPECT_EQ(Game.WinAmount, 1500);
  EXPECT_EQ(Game.Jackpot, 12345);  // never the jackpot
  SettleWin(5);                    // five of a kind
  EXPECT_EQ(Game.WinAmount, 40);
  SettleWin(1);  // four deuces and a joker
  EXPECT_EQ(Game.WinAmount, 12345);
  EXPECT_EQ(Game.Jackpot, 10000);
  EXPECT_EQ(Game.JackpotDelta, -10000);
}

using ShowWinTest = PokerScreen;

TEST_F(ShowWinTest, LampAndHighlightOnAndOff) {
  const struct {
    char Machine;
    int Line;
    const char* Place;
    const char* Label;
  } cases[] = {
      {'A', 1, "\033[14;8H", "Royal Flush   "},
      {'B', 9, "\033[22;8H", "Jacks/Better  "},
      {'C', 10, "\033[23;8H", "Kings/2 Pair  "},
      {'E', 9, "\033[22;8H", "Straight/Flush"},
  };
  for (const auto& c : cases) {
    Game.Variant = c.Machine;
    Game.WinLine = static_cast<float>(c.Line);
    sent_.clear();
    ShowWin(1);
    EXPECT_EQ(sent_, std::string(LampOn) + c.Place + c.Label)
        << c.Machine << c.Line;
    sent_.clear();
    ShowWin(0);
    // Switching off blanks the three lamp cells and redraws the label without its red background.
    // It finds the label through WinLine, so that must still hold the win when ShowWin(0) is
    // called.
    EXPECT_EQ(sent_, std::string("\033[2;26H\033[0m   \033[0;1;32m") + c.Place + c.Label) << c.Machine << c.Line;
  }
}

TEST_F(ShowWinTest, NoWinSendsNothing) {
  Game.Variant = 'A';
  Game.WinLine = 0;
  ShowWin(1);
  ShowWin(0);
  EXPECT_EQ(sent_, "");
}

}  // namespace
