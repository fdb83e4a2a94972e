// The door on the terminals callers and sysops use today: screens that follow
// a clear start at the top left although xterm-like terminals do not home the
// cursor on ESC[2J (the harness's caller screen does not either).
#include <gtest/gtest.h>

#include <string>

#include "tests/play/visit.h"

namespace play {
namespace {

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

}  // namespace
}  // namespace play
