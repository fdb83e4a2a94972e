// Screens read back through a terminal emulator: what a caller sees, cell by
// cell, against the documented pictures.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "game/screens/screens.h"
#include "tests/harness/screen.h"
#include "tests/screens/screen_bytes.h"

namespace {

// The machine screen at start-up: machine A, credits 200, jackpot 10000, the
// royal flush in spades, no coins in.
const char* const StartupPicture = R"(                         ▄▄▄
                        ▐███▌                             DRAV-LEN  v2.7
     █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█      ┌─────────────────────┐
     ▌   PROGRESSIVE JACKPOT:         10000    ▐      │  Hands Played...    │
     ▌                                         ▐      │  Today:        0    │
     ▌  A       K       Q       J       10     ▐      │  Total:        0    │
     ▌    ♠       ♠       ♠       ♠       ♠    ▐      └─────────────────────┘
     ▌    ♠       ♠       ♠       ♠       ♠    ▐      ┌─────────────────────┐
     ▌      A       K       Q       J      10  ▐      │     Credits...      │
     ▌  HOLD1   HOLD2   HOLD3   HOLD4   HOLD5  ▐      │              200    │
     ▌             STRAIGHT POKER              ▐      └─────────────────────┘
     ▌  GAME OVER       1    2    3    4    5  ▐      ┌─────────────────────┐
     ▌ Coins Played  │Coin│Coin│Coin│Coin│Coin│▐      │    Winnings...      │
     ▌ Royal Flush   │ 250│ 500│ 750│1000│JKPT│▐      │                0    │
     ▌ Straight Flush│  50│ 100│ 150│ 200│ 250│▐      └─────────────────────┘
     ▌ 4 of a Kind   │  25│  50│  75│ 100│ 125│▐
     ▌ Full House    │   8│  16│  24│  32│  40│▐      ENTER = Deal/Draw
     ▌ Flush         │   5│  10│  15│  20│  25│▐      SPACE = Insert Coin
     ▌ Straight      │   4│   8│  12│  16│  20│▐          M = Maximum Coins
     ▌ 3 of a Kind   │   3│   6│   9│  12│  15│▐          C = Change Machine
     ▌ 2 Pair        │   2│   4│   6│   8│  10│▐          R = Redraw Screen
     ▌ Jacks/Better  │   1│   2│   3│   4│   5│▐          I = Instructions
     ▌               │    │    │    │    │    │▐          Q = Quit
     █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█  1,2,3,4,5 = Hold/Discard)";

// Splits a picture at its newlines, so element 0 is screen row 1. Trailing blanks are cut from
// each row because RowText returns rows without them; otherwise rows that look the same would
// compare unequal.
std::vector<std::string> PictureRows(const char* picture) {
  std::vector<std::string> rows;
  std::istringstream in(picture);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

// Colours: the terminal's index 0-7, plus 8 when bold (dark grey is 8).
enum : int { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White, Bright = 8 };
// Lies outside 0 to 15, the range of the colour indices, so it can't be mistaken for a colour.
constexpr int Any = -1;

// One horizontal run of cells that share a look. Rows and columns count from 1, as in the
// terminal's cursor moves, and `last` is included: jackpot digits 39 to 43 are the five cells of
// 10000.
struct Region {
  const char* what;
  int row, first, last;
  int fg;  // Any: not checked (blank cells)
  int bg;
  bool blink = false;
};

// The value columns hold only for the start-up numbers. These are right-aligned, so their first
// column moves with their length: credits 200 fill 70 to 72, and a four-digit value would start at
// 69. Change ComposeStartupScreen, the picture and this table together.
const Region StartupColours[] = {
    {"coin-slot lamp", 1, 26, 28, Bright + Cyan, Black},
    {"lamp sides", 2, 25, 25, Bright + Cyan, Black},
    {"lamp blocks", 2, 26, 28, Bright + Black, Black},
    {"lamp sides", 2, 29, 29, Bright + Cyan, Black},
    {"version banner", 2, 59, 72, Cyan, Black},
    {"cabinet top", 3, 6, 25, Bright + Cyan, Black},
    {"cabinet top", 3, 29, 48, Bright + Cyan, Black},
    {"jackpot label", 4, 10, 30, Red, Black},
    {"jackpot field", 4, 31, 38, Any, Red},
    {"jackpot digits", 4, 39, 43, Bright + Yellow, Red},
    {"jackpot field end", 4, 44, 44, Any, Red},
    {"hands box frame", 3, 55, 77, Blue, Black},
    {"hands box title", 4, 58, 72, Yellow, Black},
    {"today label", 5, 58, 63, White, Black},
    {"total label", 6, 58, 63, White, Black},
    {"hands today", 5, 72, 72, Cyan, Black},
    {"hands total", 6, 72, 72, Cyan, Black},
    {"hands box frame", 7, 55, 77, Blue, Black},
    {"credits box frame", 8, 55, 77, Blue, Black},
    {"credits title", 9, 61, 70, Red, Black},
    {"credits field", 10, 59, 73, Any, White},
    {"credits value", 10, 70, 72, Blue, White},
    {"credits box frame", 11, 55, 77, Blue, Black},
    {"winnings box frame", 12, 55, 77, Blue, Black},
    {"winnings title", 13, 60, 70, Bright + Yellow, Black},
    {"winnings field", 14, 59, 73, Any, White},
    {"winnings value", 14, 72, 72, Blue, White},
    {"winnings box frame", 15, 55, 77, Blue, Black},
    {"card 1", 6, 9, 9, Black, White},
    {"card 5 top", 6, 41, 42, Black, White},
    {"hold labels", 10, 9, 13, Bright + Black, Black},
    {"hold labels", 10, 41, 45, Bright + Black, Black},
    {"machine title", 11, 20, 33, Bright + Yellow, Black},
    {"game state", 12, 9, 17, Bright + Red, Black, true},
    {"coin number 1", 12, 25, 25, Magenta, Black},
    {"coin number 5", 12, 45, 45, Magenta, Black},
    {"coins played", 13, 8, 19, Bright + Magenta, Black},
    {"coin label", 13, 23, 26, Magenta, Black},
    {"coin label", 13, 43, 46, Magenta, Black},
    {"cabinet bottom", 24, 6, 48, Bright + Cyan, Black},
    {"key", 17, 55, 59, Bright + White, Black},
    {"meaning", 17, 63, 71, Bright + Yellow, Black},
    {"key", 24, 51, 59, Bright + White, Black},
    {"meaning", 24, 63, 74, Bright + Yellow, Black},
};

// Every card slot cell is white; glyph cells black on white.
void ExpectCardsBlackOnWhite(const harness::Screen& screen) {
  // Slots are five columns wide and start eight apart: slot 0 covers columns 9 to 13, slot 4
  // covers 41 to 45.
  for (int slot = 0; slot < 5; ++slot) {
    for (int row = 6; row <= 9; ++row) {
      for (int col = 9 + 8 * slot; col < 14 + 8 * slot; ++col) {
        const harness::Cell cell = screen.At(row, col);
        EXPECT_EQ(cell.bg, White) << "card cell " << row << "," << col;
        if (cell.glyph != " ") {
          // Holds for the start-up hand because it is all spades; a heart's glyph is red.
          EXPECT_EQ(cell.Dos(), Black) << "card cell " << row << "," << col;
        }
      }
    }
  }
}

// The cabinet's edges and the pay grid's separators and values.
void ExpectCabinetAndGrid(const harness::Screen& screen) {
  for (int row = 3; row <= 24; ++row) {
    EXPECT_EQ(screen.At(row, 6).Dos(), Bright + Cyan) << "left edge row " << row;
    EXPECT_EQ(screen.At(row, 48).Dos(), Bright + Cyan) << "right edge row " << row;
  }
  for (int row = 13; row <= 23; ++row) {
    // Six separators enclose five coin cells of four columns, so coin n starts at column 18 + 5n:
    // coin 1 at 23, coin 5 at 43.
    for (int col : {22, 27, 32, 37, 42, 47}) EXPECT_EQ(screen.At(row, col).Dos(), Blue) << row << "," << col;
  }
  // Machine A has nine paying lines, in rows 14 to 22. Row 23 holds separators but no text, so
  // this loop stops one row before the one above.
  for (int row = 14; row <= 22; ++row) {
    for (int col = 8; col <= 46; ++col) {
      const harness::Cell cell = screen.At(row, col);
      if (cell.glyph != " " && cell.glyph != "\u2502") {
        EXPECT_EQ(cell.Dos(), Bright + Green) << row << "," << col;
      }
    }
  }
}

// Background and blink are compared even where the foreground is Any, so a blank field still has
// to show its colour. Blink defaults to false, which makes stray blinking in a listed region fail
// too.
void ExpectRegions(const harness::Screen& screen, const Region* regions, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Region& r = regions[i];
    for (int col = r.first; col <= r.last; ++col) {
      const harness::Cell cell = screen.At(r.row, col);
      if (r.fg != Any) {
        EXPECT_EQ(cell.Dos(), r.fg) << r.what << " at " << r.row << "," << col;
      }
      EXPECT_EQ(cell.bg, r.bg) << r.what << " at " << r.row << "," << col;
      EXPECT_EQ(cell.blink, r.blink) << r.what << " at " << r.row << "," << col;
    }
  }
}

// Drawing calls only append bytes to the base class's Sent; the emulator sees them when Render or
// Feed(Take()) hands them over. Several draws can thus be replayed together, leaving just their
// final effect to check.
class RenderedScreenTest : public ScreenTest {
 protected:
  // Everything sent so far, on a caller's terminal that held other text.
  void Render() {
    // The text is 79 characters, one short of an 80-column row, so it can't wrap or scroll at row
    // 25. It also leaves yellow on blue active, so drawing code that forgets to set its own
    // colours shows up. Call Render once per test: a second call would cover the picture with this
    // text.
    for (int row = 1; row <= 25; ++row) screen.Feed("\x1b[" + std::to_string(row) + ";1H\x1b[44;33mOLD TEXT OLD TEXT OLD TEXT OLD TEXT OLD TEXT OLD TEXT OLD TEXT OLD TEXT OLD TEX");
    screen.Feed(Take());
  }
  void ComposeStartupScreen() {
    Game.Variant = 'A';
    Game.Credits = 200;
    Game.Jackpot = 10000;
    // Has to come first: it clears the screen and lays down the frames and empty fields that the
    // later calls write into.
    DrawMachineScreen();
    DrawPayTable();
    ShowCredits();
    ShowHandsPlayed();
    ShowJackpot();
    DrawKeyPanel();
    const char* cards[] = {"AS", "KS", "QS", "JS", "TS"};
    for (int pos = 1; pos <= 5; ++pos) ShowCard(pos, cards[pos - 1]);
    // The argument 0 asks for the state text rather than a wipe; with no winning line that text is
    // GAME OVER.
    ShowGameState(0);
    ShowWinnings(0);
  }
  void ExpectRowsAre(const char* picture) {
    const std::vector<std::string> rows = PictureRows(picture);
    // The picture must supply at least 24 lines, since the rows are indexed without a check.
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.RowText(row), rows[row - 1]) << "row " << row;
  }
  harness::Screen screen;
};

TEST_F(RenderedScreenTest, StartupScreenMatchesThePictureCellForCell) {
  ComposeStartupScreen();
  Render();
  ExpectRowsAre(StartupPicture);
  ExpectRegions(screen, StartupColours, std::size(StartupColours));
  ExpectCardsBlackOnWhite(screen);
  ExpectCabinetAndGrid(screen);
  // The caller's row 25 is not the game's: the clear left it blank.
  EXPECT_EQ(screen.RowText(25), "");
}

// Draws the frame alone, with no values, to show that the coloured fields and white card slots
// come from DrawMachineScreen and not from the calls that fill them.
TEST_F(RenderedScreenTest, EmptyMachineScreenShowsBlankFields) {
  DrawMachineScreen();
  Render();
  for (int col = 31; col <= 44; ++col) EXPECT_EQ(screen.At(4, col).bg, Red) << col;
  for (int col = 59; col <= 73; ++col) {
    EXPECT_EQ(screen.At(10, col).bg, White) << col;
    EXPECT_EQ(screen.At(14, col).bg, White) << col;
    EXPECT_EQ(screen.At(10, col).glyph, " ");
  }
  for (int slot = 0; slot < 5; ++slot) {
    for (int row = 6; row <= 9; ++row) {
      for (int col = 9 + 8 * slot; col < 14 + 8 * slot; ++col) EXPECT_EQ(screen.At(row, col).bg, White);
    }
    EXPECT_TRUE(screen.Shows(10, 9 + 8 * slot, "HOLD" + std::to_string(slot + 1)));
    EXPECT_EQ(screen.At(10, 9 + 8 * slot).Dos(), Bright + Black);
  }
  // the old text is gone everywhere
  const auto old = screen.Find("OLD TEX");
  // The message is evaluated only when the expectation fails, which is when `old` holds a
  // position, so dereferencing it there is valid.
  EXPECT_FALSE(old.has_value()) << old->row << "," << old->col << "\n" << screen.Dump();
}

// Both values end in column 43, so 123456 starts at column 38 and 10000 at 39. The shorter number
// alone would leave the leading 1 standing and read as 110000.
TEST_F(RenderedScreenTest, JackpotFallingBackLeavesNoStaleDigit) {
  DrawMachineScreen();
  Game.Jackpot = 123456;
  ShowJackpot();
  Render();
  EXPECT_TRUE(screen.Shows(4, 38, "123456"));
  Game.Jackpot = 10000;
  ShowJackpot();
  screen.Feed(Take());
  EXPECT_TRUE(screen.Shows(4, 31, "        10000 "));
  // The wiped cell has to stay red, as part of the field, and not turn black.
  EXPECT_EQ(screen.At(4, 38).bg, Red);
  EXPECT_EQ(screen.At(4, 39).Dos(), Bright + Yellow);
}

TEST_F(RenderedScreenTest, CardsHoldsAndCoinsAsDrawn) {
  DrawMachineScreen();
  ShowCard(1, "TS");
  ShowCard(2, "QH");
  ShowCard(3, "PK");
  ShowCard(4, "BK");
  ShowCard(5, "XX");  // leaves the white slot
  // Held is indexed by card position from 1. Only the value 1 lights a label; position 3 gets a 2
  // to show that a nonzero value is not enough.
  Game.Held[2] = 1;
  Game.Held[3] = 2;
  ShowHold(2);
  ShowHold(3);
  // The first argument is the coin column lit so far, the second the one to light.
  ShowCoins(0, 3);
  Render();
  const char* const rows[4] = {
      "10      Q       JOKER   ♦♦♦♦♦",
      "  ♠       ♥      § §    ♦♦♦♦♦",
      "  ♠       ♥      § §    ♦♦♦♦♦",
      "   10       Q   JOKER   ♦♦♦♦♦",
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(screen.Shows(6 + i, 9, rows[i])) << screen.Dump();
  EXPECT_EQ(screen.At(7, 11).Dos(), Black);
  EXPECT_EQ(screen.At(7, 19).Dos(), Red);
  EXPECT_EQ(screen.At(6, 33).Dos(), Blue);
  EXPECT_EQ(screen.At(6, 33).bg, Cyan);
  for (int col = 41; col <= 45; ++col) EXPECT_EQ(screen.At(6, col).bg, White);
  EXPECT_EQ(screen.At(10, 17).Dos(), Bright + Yellow);
  EXPECT_EQ(screen.At(10, 17).bg, Blue);
  EXPECT_EQ(screen.At(10, 25).Dos(), Bright + Black);  // Held 2 is not held
  for (int col = 33; col <= 36; ++col) {
    EXPECT_EQ(screen.At(12, col).bg, Blue) << col;
    EXPECT_EQ(screen.At(13, col).bg, Blue) << col;
  }
  // Column 28 begins coin 2's cell: with three coins in, only the third column is lit, not those
  // before it.
  EXPECT_EQ(screen.At(13, 28).bg, Black);
  // 3,3 keeps it lit; a new hand puts it out
  ShowCoins(3, 3);
  screen.Feed(Take());
  EXPECT_EQ(screen.At(13, 33).bg, Blue);
  ShowCoins(3, 0);
  screen.Feed(Take());
  EXPECT_EQ(screen.At(13, 33).bg, Black);
  // Putting the light out must restore the number and label as well as the background.
  EXPECT_TRUE(screen.Shows(12, 33, "  3 "));
  EXPECT_TRUE(screen.Shows(13, 33, "Coin"));
}

// All the draws are replayed in one go, so leftovers of a longer value would still be there at the
// end. 12345678 prints as 1.234568E+07 in columns 61 to 72, while 1E+07 needs only 68 to 72; the
// padding in front has to wipe the rest.
TEST_F(RenderedScreenTest, CreditsInExponentFormRightAligned) {
  DrawMachineScreen();
  Game.Credits = 12345678;
  ShowCredits();
  Game.Credits = 200;  // a shorter value wipes the longer one
  ShowCredits();
  Game.Credits = 10000000;
  ShowWinnings(12);
  ShowCredits();
  Render();
  EXPECT_TRUE(screen.Shows(10, 59, "         1E+07 "));
  EXPECT_TRUE(screen.Shows(14, 59, "            12 "));
}

TEST_F(RenderedScreenTest, SwitchingMachinesRewritesTheWholeGrid) {
  DrawMachineScreen();
  Game.Variant = 'C';
  DrawPayTable();
  Game.Variant = 'A';
  DrawPayTable();
  Render();
  // Machine A has no tenth line, so its table must still write row 23 as blanks between
  // separators, or text from a longer table would remain.
  EXPECT_EQ(screen.RowText(23), "     ▌               │    │    │    │    │    │▐");
  // The title is centred in 24 cells, columns 15 to 38, and its padding wipes a longer title.
  EXPECT_TRUE(screen.Shows(11, 15, "     STRAIGHT POKER     "));
  Game.Variant = 'E';
  DrawPayTable();
  screen.Feed(Take());
  EXPECT_TRUE(screen.Shows(14, 8, "4 2's & Joker │1000│2000│3000│4000│JKPT│"));
  EXPECT_TRUE(screen.Shows(15, 8, "Royal no Wild │ 250│ 500│ 750│1000│1500│"));
  EXPECT_TRUE(screen.Shows(23, 8, "3 of a Kind   │   1│   2│   3│   4│   5│"));
  for (int row = 14; row <= 23; ++row) {
    for (int col : {22, 27, 32, 37, 42, 47}) EXPECT_EQ(screen.At(row, col).Dos(), Blue) << row << "," << col;
  }
}

TEST_F(RenderedScreenTest, SidePanelClearedAndRedrawnIsTheKeyHelp) {
  DrawMachineScreen();
  DrawKeyPanel();
  Render();
  // Snapshot of the text with the key help in place. It covers whole rows, so a clear that reaches
  // too far left and damages the cabinet's edge in column 48 is caught as well.
  std::vector<std::string> before;
  for (int row = 1; row <= 24; ++row) before.push_back(screen.RowText(row));
  // something else in the panel, then the key help again
  SendText("\x1b[17;50H\x1b[1;31mA  Straight Poker F Double\x1b[24;50HWXYZWXYZWXYZWXYZWXYZWXYZWXY");
  ClearSidePanel();
  DrawKeyPanel();
  // The foreign text, the clear and the redraw arrive together. The text starts in column 50, left
  // of the key help, so redrawing without the clear would leave some of it visible.
  screen.Feed(Take());
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.RowText(row), before[row - 1]) << "row " << row;
  for (int row = 17; row <= 24; ++row) EXPECT_EQ(screen.At(row, 77).glyph, " ");
}

}  // namespace
