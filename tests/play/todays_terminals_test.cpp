// The door on the terminals callers and sysops use today: screens that follow
// a clear start at the top left although xterm-like terminals do not home the
// cursor on ESC[2J (the harness's caller screen does not either), and the
// instruction pages keep their first line on 25-row and 24-row callers and on
// the sysop's console, whose rows 1-24 scroll; each answer reaches the caller,
// and the console, in one write.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/play/visit.h"

namespace play {
namespace {

std::string Numbered(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Line %02d of the help", n);
  return text;
}

std::string Doc(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += Numbered(n) + "\r\n";
  return text;
}

// The caller's bytes so far on a terminal of `rows` rows.
std::string CallerRow(Visit& v, int rows, int row) {
  Screen s(harness::ScreenOptions{rows, 80, harness::ScreenInput::Cp437, false});
  s.Feed(v.P().CallerBytes());
  return s.RowText(row);
}

// Row 1 holds `line` from column 1, and row 2 the next one, on the 25-row
// caller, the same bytes on a 24-row caller, and the sysop's console.
void ExpectPageStartsWith(Visit& v, int first) {
  SCOPED_TRACE("the page beginning with line " + std::to_string(first));
  EXPECT_TRUE(v.S().RowIs(1, Numbered(first))) << v.S().Dump();
  EXPECT_TRUE(v.S().RowIs(2, Numbered(first + 1))) << v.S().Dump();
  EXPECT_EQ(CallerRow(v, 24, 1), Numbered(first)) << "on a 24-row caller";
  EXPECT_EQ(CallerRow(v, 24, 23), Numbered(first + 22)) << "on a 24-row caller";
  Screen& console = v.P().ConsoleScreen();
  EXPECT_TRUE(console.RowIs(1, Numbered(first))) << console.Dump();
  EXPECT_TRUE(console.RowIs(23, Numbered(first + 22))) << console.Dump();
  EXPECT_TRUE(console.Shows(24, 23, "Q>Quit")) << console.Dump();
}

TEST(TodaysTerminals, InstructionPagesKeepTheirFirstLineOnEveryScreen) {
  VisitSetup setup;
  setup.playerDoc = Doc(50);
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("I");
  ExpectPageStartsWith(v, 1);
  v.Key("x");
  ExpectPageStartsWith(v, 24);
  v.Key("q");
  EXPECT_TRUE(v.S().Shows(24, 51, "1,2,3,4,5 = Hold/Discard")) << v.S().Dump();
  v.Quit();
}

// After the question at the farewell, the high-score list stands at the top
// of both screens: its frame from row 1, column 2, its prompt on row 20.
TEST(TodaysTerminals, TheHighScoreListStartsAtRowOne) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("Q");
  ASSERT_TRUE(v.P().WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  v.Key("Y");
  for (Side side : {Side::Caller, Side::Console}) {
    Screen& s = v.P().ScreenOf(side);
    EXPECT_TRUE(s.Shows(1, 1, " \u250c\u2500")) << s.Dump();
    EXPECT_TRUE(s.Shows(3, 30, "TOP TEN MONEY MAKERS!")) << s.Dump();
    EXPECT_TRUE(s.Shows(9, 4, " 1  JOHN DOE")) << s.Dump();
    EXPECT_TRUE(s.Shows(19, 2, "\u2514\u2500")) << s.Dump();
    EXPECT_TRUE(s.Shows(20, 26, "Press <ANY KEY> to continue...")) << s.Dump();
  }
  v.P().SendCaller("x");
  ASSERT_TRUE(v.P().WaitForExit());
  EXPECT_TRUE(v.S().Shows(5, 25, "Thank you for playing DRAVLEN!")) << v.S().Dump();
}

// The answer to a key is gathered and sent whole: the caller's side reads it
// in one piece (each is well under the harness's 8 KB reads), and the game
// makes one write call for the console, of all the bytes the console got.
// Those calls are counted between two waits for a key (the caller's socket
// takes send(), which the count leaves out), since the console's pty may hand
// several quick writes over in one read. The console's reads are counted for
// the small answers too; the menu and a machine's screen are whole screens,
// which a pty may hand over in pieces once a write passes about 2 KB. The
// clock stands still, so the status line's minutes (a write of their own every
// 0.6 s) never fall within an answer on a slow machine.
TEST(TodaysTerminals, EachAnswerReachesTheCallerInOneWrite) {
  VisitSetup setup;
  setup.env["FAKETIME"] = std::string(TestClock);
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* key;
    const char* what;
    bool small;
  } keys[] = {{"M", "five coins", true}, {"\r", "the deal", true}, {"1", "a hold", true},
              {"\r", "the draw and payout", true}, {" ", "a coin", true},
              {"C", "the menu", false}, {"F", "machine F", false}};
  for (const auto& k : keys) {
    const size_t chunks = v.P().CallerLog().size();
    const size_t bytes = v.P().CallerBytes().size();
    const size_t consoleChunks = v.P().ConsoleLog().size();
    const size_t consoleBytes = v.P().ConsoleBytes().size();
    const harness::WriteCount writes = v.P().Writes();
    ASSERT_GE(writes.calls, 0) << "no count of write calls in /proc/PID/io";
    v.Key(k.key);
    EXPECT_GT(v.P().CallerBytes().size(), bytes) << k.what << " was not answered";
    EXPECT_EQ(v.P().CallerLog().size() - chunks, 1u) << k.what << " came in pieces";
    const harness::WriteCount after = v.P().Writes();
    const long received = static_cast<long>(v.P().ConsoleBytes().size() - consoleBytes);
    EXPECT_GT(received, 0) << k.what << " did not reach the console";
    EXPECT_EQ(after.calls - writes.calls, 1) << k.what << " was written to the console in pieces";
    EXPECT_EQ(after.bytes - writes.bytes, received) << k.what << " was not the one write";
    if (k.small) {
      EXPECT_EQ(v.P().ConsoleLog().size() - consoleChunks, 1u) << k.what << " came to the console in pieces";
    }
  }
  v.Quit();
}

}  // namespace
}  // namespace play
