// The machine screen right after start-up, read off both sides' terminals cell
// by cell: glyphs, colours, bold and blink; and row 25, which only the sysop
// sees.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "tests/harness/cp437.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// Machine A, credits 200, jackpot 10000, the royal flush in spades, no coins.
const char* const Glyphs[24] = {
    R"(                         ▄▄▄)",
    R"(                        ▐███▌                             DRAV-LEN  v2.7)",
    R"(     █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█      ┌─────────────────────┐)",
    R"(     ▌   PROGRESSIVE JACKPOT:         10000    ▐      │  Hands Played...    │)",
    R"(     ▌                                         ▐      │  Today:        0    │)",
    R"(     ▌  A       K       Q       J       10     ▐      │  Total:        0    │)",
    R"(     ▌    ♠       ♠       ♠       ♠       ♠    ▐      └─────────────────────┘)",
    R"(     ▌    ♠       ♠       ♠       ♠       ♠    ▐      ┌─────────────────────┐)",
    R"(     ▌      A       K       Q       J      10  ▐      │     Credits...      │)",
    R"(     ▌  HOLD1   HOLD2   HOLD3   HOLD4   HOLD5  ▐      │              200    │)",
    R"(     ▌             STRAIGHT POKER              ▐      └─────────────────────┘)",
    R"(     ▌  GAME OVER       1    2    3    4    5  ▐      ┌─────────────────────┐)",
    R"(     ▌ Coins Played  │Coin│Coin│Coin│Coin│Coin│▐      │    Winnings...      │)",
    R"(     ▌ Royal Flush   │ 250│ 500│ 750│1000│JKPT│▐      │                0    │)",
    R"(     ▌ Straight Flush│  50│ 100│ 150│ 200│ 250│▐      └─────────────────────┘)",
    R"(     ▌ 4 of a Kind   │  25│  50│  75│ 100│ 125│▐)",
    R"(     ▌ Full House    │   8│  16│  24│  32│  40│▐      ENTER = Deal/Draw)",
    R"(     ▌ Flush         │   5│  10│  15│  20│  25│▐      SPACE = Insert Coin)",
    R"(     ▌ Straight      │   4│   8│  12│  16│  20│▐          M = Maximum Coins)",
    R"(     ▌ 3 of a Kind   │   3│   6│   9│  12│  15│▐          C = Change Machine)",
    R"(     ▌ 2 Pair        │   2│   4│   6│   8│  10│▐          R = Redraw Screen)",
    R"(     ▌ Jacks/Better  │   1│   2│   3│   4│   5│▐          I = Instructions)",
    R"(     ▌               │    │    │    │    │    │▐          Q = Quit)",
    R"(     █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█  1,2,3,4,5 = Hold/Discard)",
};

// Foreground of every drawn cell, one hex digit per column: the colour index
// (1 red, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white) plus 8 when bold, so
// E is bold cyan, B bold yellow, A bold green, 8 dark grey. "." marks a blank.
const char* const Inks[24] = {
    R"(.........................EEE)",
    R"(........................E888E.............................66666666..6666)",
    R"(.....EEEEEEEEEEEEEEEEEEEE...EEEEEEEEEEEEEEEEEEEE......44444444444444444444444)",
    R"(.....E...11111111111.11111111.........BBBBB....E......4..33333.333333333....4)",
    R"(.....E.........................................E......4..777777........6....4)",
    R"(.....E..0.......0.......0.......0.......00.....E......4..777777........6....4)",
    R"(.....E....0.......0.......0.......0.......0....E......44444444444444444444444)",
    R"(.....E....0.......0.......0.......0.......0....E......44444444444444444444444)",
    R"(.....E......0.......0.......0.......0......00..E......4.....1111111111......4)",
    R"(.....E..88888...88888...88888...88888...88888..E......4..............444....4)",
    R"(.....E.............BBBBBBBB.BBBBB..............E......44444444444444444444444)",
    R"(.....E..9999.9999.......5....5....5....5....5..E......44444444444444444444444)",
    R"(.....E.DDDDD.DDDDDD..45555455554555545555455554E......4....BBBBBBBBBBB......4)",
    R"(.....E.AAAAA.AAAAA...4.AAA4.AAA4.AAA4AAAA4AAAA4E......4................4....4)",
    R"(.....E.AAAAAAAA.AAAAA4..AA4.AAA4.AAA4.AAA4.AAA4E......44444444444444444444444)",
    R"(.....E.A.AA.A.AAAA...4..AA4..AA4..AA4.AAA4.AAA4E)",
    R"(.....E.AAAA.AAAAA....4...A4..AA4..AA4..AA4..AA4E......FFFFF.F.BBBBBBBBB)",
    R"(.....E.AAAAA.........4...A4..AA4..AA4..AA4..AA4E......FFFFF.F.BBBBBB.BBBB)",
    R"(.....E.AAAAAAAA......4...A4...A4..AA4..AA4..AA4E..........F.F.BBBBBBB.BBBBB)",
    R"(.....E.A.AA.A.AAAA...4...A4...A4...A4..AA4..AA4E..........F.F.BBBBBB.BBBBBBB)",
    R"(.....E.A.AAAA........4...A4...A4...A4...A4..AA4E..........F.F.BBBBBB.BBBBBB)",
    R"(.....E.AAAAAAAAAAAA..4...A4...A4...A4...A4...A4E..........F.F.BBBBBBBBBBBB)",
    R"(.....E...............4....4....4....4....4....4E..........F.F.BBBB)",
    R"(.....EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE..FFFFFFFFF.F.BBBBBBBBBBBB)",
};

// Columns are 1-based and both ends are inclusive, so {4, 31, 44, Red} covers 14 cells. The rows
// count from 1 as well, unlike the picture arrays above, which are indexed from 0.
struct Span {
  int row, first, last, bg;
};
// Every cell not listed here has a black background.
const Span Backgrounds[] = {
    {4, 31, 44, Red},                                       // the jackpot field
    {6, 9, 13, White},  {6, 17, 21, White},  {6, 25, 29, White},  {6, 33, 37, White},  {6, 41, 45, White},
    {7, 9, 13, White},  {7, 17, 21, White},  {7, 25, 29, White},  {7, 33, 37, White},  {7, 41, 45, White},
    {8, 9, 13, White},  {8, 17, 21, White},  {8, 25, 29, White},  {8, 33, 37, White},  {8, 41, 45, White},
    {9, 9, 13, White},  {9, 17, 21, White},  {9, 25, 29, White},  {9, 33, 37, White},  {9, 41, 45, White},
    {10, 59, 73, White},                                    // credits
    {14, 59, 73, White},                                    // winnings
};

// Walks the table and returns the first span that holds the cell. The spans do not overlap, so
// their order has no effect. Row 4, column 44 gives Red, while column 45 falls through the loop to
// Black.
int ExpectedBackground(int row, int col) {
  for (const Span& s : Backgrounds) {
    if (s.row == row && col >= s.first && col <= s.last) return s.bg;
  }
  return Black;
}

// Turns an ink digit into 0-15: '7' gives 7 and 'E' gives 'E' - 'A' + 10 = 14, bold cyan. It takes
// upper-case digits and must not be given the '.' of a blank cell, so the caller tests for a drawn
// cell first.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Rows 1-24 of `screen` against the picture; one failure per row at most.
void ExpectMachineScreen(const Screen& screen, const std::string& side) {
  for (int row = 1; row <= 24; ++row) {
    // Box-drawing characters take three bytes in UTF-8, so the row is decoded to one code point
    // per cell. Index k then means the same column in the glyphs and in the inks, which are plain
    // ASCII.
    const std::u32string glyphs = harness::DecodeUtf8(Glyphs[row - 1]);
    const std::string inks = Inks[row - 1];
    // A mismatch here is an error in the two pictures, not in the program under test. It has to
    // stop the function, because the loop below indexes inks by the length of glyphs. The ASSERT
    // returns from this helper alone; the calling test carries on.
    ASSERT_EQ(glyphs.size(), inks.size()) << "picture row " << row;
    EXPECT_TRUE(screen.RowIs(row, Glyphs[row - 1])) << side << " row " << row;
    // The loop runs to column 80 even where the picture row is shorter. Cells past its end count
    // as not drawn, but their background is still compared.
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = screen.At(row, col);
      const size_t k = static_cast<size_t>(col - 1);
      // The length test comes first so that glyphs[k] is not read past the end of a short row.
      const bool drawn = k < glyphs.size() && glyphs[k] != U' ';
      if (k < glyphs.size()) {
        // Keeps the two pictures in step: a glyph needs an ink digit and a blank needs a dot.
        // Anyone who edits one array has to edit the other at the same column.
        ASSERT_EQ(drawn, inks[k] != '.') << "picture row " << row << " col " << col;
      }
      std::string fault;
      // Ink is compared for drawn cells alone, since the foreground of a blank cannot be seen and
      // the program may leave it at whatever colour was last set.
      if (drawn && cell.Dos() != HexValue(inks[k])) {
        fault = "ink " + std::to_string(cell.Dos()) + ", want " + std::string(1, inks[k]);
      }
      // Unlike the ink, the background shows through a blank, so it is checked whether or not the
      // cell is drawn.
      if (cell.bg != ExpectedBackground(row, col)) {
        fault += " background " + std::to_string(cell.bg) + ", want " + std::to_string(ExpectedBackground(row, col));
      }
      // Columns 9-17 of row 12 hold GAME OVER, the one text expected to blink. The blank between
      // the two words, column 13, is left out by the drawn test, and a drawn cell elsewhere that
      // blinks is a fault.
      const bool blinking = row == 12 && col >= 9 && col <= 17 && drawn;
      if (drawn && cell.blink != blinking) fault += blinking ? " not blinking" : " blinking";
      if (!fault.empty()) {
        ADD_FAILURE() << side << " row " << row << " col " << col << " (" << cell.glyph << "):" << fault << "\n"
                      << "ink  " << screen.ForegroundPicture(row, 1, 80) << "\n"
                      << "want " << inks << "\n"
                      << "back " << screen.BackgroundPicture(row, 1, 80);
        // Leaves the column loop, not the row loop, so a row with a wrong colour throughout gives
        // one report and the next row is still compared.
        break;
      }
    }
  }
}

// Row 25 of the console: "NAME  (SPEED)", the minutes left in 70-74, "min." in
// 76-79, black on light grey from column 1 to 80.
void ExpectStatusLine(const Screen& console, const std::string& name, const std::string& speed) {
  // For JOHN DOE and LOCAL this is 8 + 2 + 7 = 17 characters, in columns 1-17.
  const std::string head = name + "  (" + speed + ")";
  EXPECT_TRUE(console.Shows(25, 1, head));
  // First column after the head, 18 in the example above, which leaves 70 - 18 = 52 blanks up to
  // the minutes. The head must end before column 70, or the count below would turn negative.
  const int blankFrom = static_cast<int>(head.size()) + 1;
  EXPECT_EQ(console.Text(25, blankFrom, 70 - blankFrom), std::string(70 - blankFrom, ' '));
  const std::string minutes = console.Text(25, 70, 5);
  // The whole five-column field has to match, so a value padded with a blank or missing a digit
  // fails here.
  EXPECT_TRUE(std::regex_match(minutes, std::regex(R"(\d\d\.\d\d)"))) << "minutes '" << minutes << "'";
  // atof gives 0 for text that is no number, so a broken field also fails the lower bound below
  // instead of throwing.
  const double left = std::atof(minutes.c_str());
  EXPECT_GT(left, 58.0);
  EXPECT_LE(left, 60.0);
  // Covers columns 75-80, which includes the blanks on both sides of the label.
  EXPECT_EQ(console.Text(25, 75, 6), " min. ");
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = console.At(25, col);
    EXPECT_EQ(cell.bg, White) << "row 25 col " << col;
    // Blanks are skipped because their foreground is invisible; their background has just been
    // checked above.
    if (cell.glyph != " ") {
      EXPECT_EQ(cell.fg, Black) << "row 25 col " << col;
    }
  }
}

TEST(StartupScreen, LocalPlayShowsTheMachineAndTheStatusLine) {
  VisitSetup setup;
  setup.local = true;
  Visit visit(setup);
  visit.ReachMachine();
  // An ASSERT that fails inside ReachMachine returns from that helper alone. Without this check
  // the test would go on and compare a screen that was not reached.
  ASSERT_FALSE(HasFatalFailure());
  Program& p = visit.P();
  // The program's output arrives in its own time, so the test waits for the label before it reads
  // the cells of row 25.
  ASSERT_TRUE(p.WaitForText(Side::Console, 25, 76, "min."));
  ExpectMachineScreen(p.ConsoleScreen(), "console");
  ExpectStatusLine(p.ConsoleScreen(), "JOHN DOE", "LOCAL");
  EXPECT_EQ(p.ConsoleScreen().Cursor().row <= 24, true) << "the game's cursor strayed onto row 25";
}

TEST(StartupScreen, CallerAndSysopSeeTheSameMachine) {
  VisitSetup setup;
  setup.firstName = "ALICE";
  setup.lastName = "WONDER";
  setup.baud = "2400";
  Visit visit(setup);
  visit.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  Program& p = visit.P();
  ExpectMachineScreen(p.CallerScreen(), "caller");
  // The two terminals are separate streams, and the caller's being complete says nothing about the
  // console's. This text sits on row 24, the bottom row of the machine picture, and row 25 gets
  // its own wait.
  ASSERT_TRUE(p.WaitForText(Side::Console, 24, 51, "1,2,3,4,5 = Hold/Discard"));
  ASSERT_TRUE(p.WaitForText(Side::Console, 25, 76, "min."));
  ExpectMachineScreen(p.ConsoleScreen(), "console");
  ExpectStatusLine(p.ConsoleScreen(), "ALICE WONDER", "2400");
  // Row 25 never reaches the caller.
  EXPECT_EQ(p.CallerScreen().RowText(25), "");
  // The picture has one colour digit per column, so 80 zeros mean a black row. A status bar drawn
  // without text would pass the check above but fail this one.
  EXPECT_EQ(p.CallerScreen().BackgroundPicture(25, 1, 80), std::string(80, '0'));
  // Searching the bytes sent also catches text that was written and later erased or overwritten,
  // which the final screen would no longer show.
  EXPECT_EQ(p.CallerBytes().find("min."), std::string::npos);
  EXPECT_EQ(p.CallerBytes().find("ALICE WONDER"), std::string::npos);
}

// A sysop console under a plain C locale gets the CP437 bytes themselves; read
// through a CP437 terminal it shows the same picture.
TEST(StartupScreen, ConsoleUnderTheCLocaleGetsCp437Bytes) {
  VisitSetup setup;
  setup.local = true;
  setup.utf8Console = false;
  Visit visit(setup);
  visit.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  ExpectMachineScreen(visit.P().ConsoleScreen(), "C-locale console");
  // 0xDB is the full block in CP437. The same glyph in UTF-8 is E2 96 88, and no other glyph of
  // the picture contains the byte DB, so finding it tells the two encodings apart.
  EXPECT_NE(visit.P().ConsoleBytes().find("\xDB"), std::string::npos);
}

TEST(StartupScreen, CallerOnStdioSeesTheSameMachine) {
  VisitSetup setup;
  setup.stdio = true;
  Visit visit(setup);
  visit.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  ExpectMachineScreen(visit.P().CallerScreen(), "caller on stdio");
  EXPECT_EQ(visit.P().CallerScreen().RowText(25), "");
  visit.Quit();
}

// The status fields the machine opens with, from the files of earlier visits:
// a six-digit jackpot, credits in exponent form from eight digits, a jackpot
// file holding no number. The money itself survives the visit.
struct OpeningFields {
  // Becomes the last part of the test's name, so it must be unique in the table and consist of
  // letters, digits or underscores.
  const char* name;
  const char* jackpotFile;
  int32_t money;
  int jackpotCol;
  const char* jackpot;
  int creditsCol;
  const char* credits;
  const char* jackpotAfter;
};

// Both numbers are right-aligned, which fixes the start columns: the jackpot ends in column 43 (38
// + 6 - 1) and the credits in column 72 (66 + 7 - 1). 12345678 is shown with seven significant
// digits as 1.234568E+07, twelve characters from column 61. The expected file after the visit has
// a blank on each side of the number, even where the opening file had none.
const OpeningFields Openings[] = {
    {"SixDigitJackpot", " 123456 \r\n", 9999999, 38, "123456", 66, "9999999", " 123456 \r\n"},
    {"EightDigitCredits", "12345\r\n", 12345678, 39, "12345", 61, "1.234568E+07", " 12345 \r\n"},
    {"TenMillion", " 10000 \r\n", 10000000, 39, "10000", 68, "1E+07", " 10000 \r\n"},
    {"JackpotWithoutANumber", "abc\r\n", 1, 43, "0", 72, "1", " 0 \r\n"},
};

class OpeningFieldsTest : public ::testing::TestWithParam<OpeningFields> {};

TEST_P(OpeningFieldsTest, ShowAndSurviveTheVisit) {
  const OpeningFields& c = GetParam();
  VisitSetup setup;
  setup.jackpotFile = c.jackpotFile;
  setup.players = {StoredPlayer{"JOHN DOE", TestDate, c.money, 3, 3, 'N'}};
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const Screen& s = v.P().CallerScreen();
  EXPECT_TRUE(s.Shows(4, c.jackpotCol, c.jackpot)) << s.Dump();
  // The field starts in column 31, so a jackpot at column 38 needs seven blanks before it.
  // Leftover digits of another number would show up here.
  EXPECT_EQ(s.Text(4, 31, c.jackpotCol - 31), std::string(static_cast<size_t>(c.jackpotCol - 31), ' '));
  // Columns 31-44, including the blank in column 44 after the number, stay red.
  EXPECT_EQ(s.BackgroundPicture(4, 31, 14), std::string(14, '1'));
  EXPECT_TRUE(s.Shows(10, c.creditsCol, c.credits)) << s.Dump();
  EXPECT_EQ(s.Text(10, 59, c.creditsCol - 59), std::string(static_cast<size_t>(c.creditsCol - 59), ' '));
  EXPECT_EQ(s.Text(10, 73, 1), " ");
  EXPECT_EQ(s.BackgroundPicture(10, 59, 15), std::string(15, '7'));
  // The record and the jackpot file are read after the visit has ended, so that what it saves is
  // what gets compared.
  v.Quit();
  ASSERT_FALSE(HasFatalFailure());
  const auto record = v.Record();
  ASSERT_TRUE(record.has_value());
  // Compares the exact amount. The rounded 1.234568E+07 on the screen would read back as 12345680,
  // so this shows that the saved value does not come from the displayed text.
  EXPECT_EQ(record->money, c.money);
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), c.jackpotAfter);
}

INSTANTIATE_TEST_SUITE_P(StartupScreen, OpeningFieldsTest, ::testing::ValuesIn(Openings),
                         [](const ::testing::TestParamInfo<OpeningFields>& info) {
                           // Names the cases by their field instead of by index, as in
                           // ShowAndSurviveTheVisit/TenMillion.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace play
