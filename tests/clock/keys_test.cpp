// GetKey and WaitKey as a caller and a sysop meet them: type-ahead, allowed
// sets, which side wins, extended keys.
#include "tests/clock/probe_fixture.h"

namespace {

using clocktest::Line;
using clocktest::ProbeRun;
using harness::Side;

class CallerLines : public ::testing::TestWithParam<Line> {};

// What the caller typed before the prompt is gone; the key typed at the
// prompt counts.
TEST_P(CallerLines, CallerTypeAheadIsPurged) {
  ProbeRun run;
  run.Start(GetParam(), {"hold:caller", "getkey:"});
  run.P().SendCaller("xq");
  std::string result;
  ASSERT_TRUE(run.WaitForResults(1, &result));
  EXPECT_EQ(result, "hold caller");
  ASSERT_TRUE(run.NoNewResult(1));
  run.P().SendCaller("y");
  ASSERT_TRUE(run.WaitForResults(2, &result));
  EXPECT_EQ(result, "getkey y");
}

// "YyNn" passes over an x and returns the y as typed.
TEST_P(CallerLines, KeyOutsideTheSetIsIgnoredAndCaseIsKept) {
  ProbeRun run;
  run.Start(GetParam(), {"getkey:YyNn", "getkey:YyNn"});
  ASSERT_TRUE(run.Ready());
  for (const char* key : {"x", "Q", " ", "\x1b"}) {
    run.P().SendCaller(key);
    ASSERT_TRUE(run.NoNewResult(0)) << "key " << key;
  }
  run.P().SendCaller("y");
  std::string result;
  ASSERT_TRUE(run.WaitForResults(1, &result));
  EXPECT_EQ(result, "getkey y");
  ASSERT_TRUE(run.P().WaitUntilWaiting());
  run.P().SendCaller("N");
  ASSERT_TRUE(run.WaitForResults(2, &result));
  EXPECT_EQ(result, "getkey N");
}

// A caller's byte ends WaitKey but stays unread; the next wait purges it.
TEST_P(CallerLines, CallerKeyEndsWaitKeyAndIsThenPurged) {
  ProbeRun run;
  run.Start(GetParam(), {"waitkey", "getkey:"});
  ASSERT_TRUE(run.Ready());
  run.P().SendCaller("k");
  ASSERT_TRUE(run.WaitForResults(1));
  ASSERT_TRUE(run.NoNewResult(1));
  run.P().SendCaller("m");
  std::string result;
  ASSERT_TRUE(run.WaitForResults(2, &result));
  EXPECT_EQ(result, "getkey m");
}

INSTANTIATE_TEST_SUITE_P(Keys, CallerLines, ::testing::Values(Line::Socket, Line::Stdio),
                         [](const auto& info) { return clocktest::LineName(info.param); });

class ConsoleLines : public ::testing::TestWithParam<Line> {};

// Keys typed ahead at the sysop's keyboard are not purged: each wait takes
// the next one in turn.
TEST_P(ConsoleLines, LocalTypeAheadIsKept) {
  ProbeRun run;
  run.Start(GetParam(), {"hold:console", "getkey:", "waitkey", "getkey:YyNn"});
  run.P().SendConsole("axNb");
  ASSERT_TRUE(run.WaitForResults(4));
  EXPECT_EQ(run.Results(), (std::vector<std::string>{"hold console", "getkey a", "waitkey", "getkey N"}));
  // b is still there for whoever asks next: the probe ends without reading it.
}

TEST_P(ConsoleLines, LocalKeyOutsideTheSetIsIgnored) {
  ProbeRun run;
  run.Start(GetParam(), {"getkey:YyNn"});
  ASSERT_TRUE(run.Ready());
  run.P().SendConsole("x");
  ASSERT_TRUE(run.NoNewResult(0));
  run.P().SendConsole("n");
  std::string result;
  ASSERT_TRUE(run.WaitForResults(1, &result));
  EXPECT_EQ(result, "getkey n");
}

// PgDn is NUL "Q" and F8 NUL "B": an extended key never matches a set, even
// one holding its scan-code letter; with an empty set it is returned whole.
TEST_P(ConsoleLines, ExtendedKeysAreNeverTakenForLetters) {
  ProbeRun run;
  run.Start(GetParam(), {"getkey:QqBb", "getkey:"});
  ASSERT_TRUE(run.Ready());
  for (const char* key : {"\x1b[6~", "\x1b[19~"}) {
    run.P().SendConsole(key);
    ASSERT_TRUE(run.NoNewResult(0)) << "key " << key + 1;
  }
  run.P().SendConsole("q");
  ASSERT_TRUE(run.WaitForResults(1));
  ASSERT_TRUE(run.P().WaitUntilWaiting());
  run.P().SendConsole("\x1b[6~");
  ASSERT_TRUE(run.WaitForResults(2));
  EXPECT_EQ(run.Results(), (std::vector<std::string>{"getkey q", "getkey \\x00Q"}));
}

// A local key answering WaitKey is used up by it.
TEST_P(ConsoleLines, LocalKeyEndingWaitKeyIsConsumed) {
  ProbeRun run;
  run.Start(GetParam(), {"waitkey", "getkey:"});
  ASSERT_TRUE(run.Ready());
  run.P().SendConsole("k");
  ASSERT_TRUE(run.WaitForResults(1));
  ASSERT_TRUE(run.NoNewResult(1));
  run.P().SendConsole("n");
  std::string result;
  ASSERT_TRUE(run.WaitForResults(2, &result));
  EXPECT_EQ(result, "getkey n");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleLines, ::testing::Values(Line::Local, Line::Socket),
                         [](const auto& info) { return clocktest::LineName(info.param); });

// An empty set takes the first key from either side.
TEST(EitherSide, EmptySetTakesTheFirstKeyOfEitherSide) {
  ProbeRun run;
  run.Start(Line::Socket, {"getkey:", "getkey:"});
  ASSERT_TRUE(run.Ready());
  run.P().SendCaller("c");
  ASSERT_TRUE(run.WaitForResults(1));
  ASSERT_TRUE(run.P().WaitUntilWaiting());
  run.P().SendConsole("7");
  ASSERT_TRUE(run.WaitForResults(2));
  EXPECT_EQ(run.Results(), (std::vector<std::string>{"getkey c", "getkey 7"}));
}

// Both keys are there at the same pass (the probe is frozen while they
// arrive): the local one wins and the caller's is purged by the next wait.
TEST(EitherSide, LocalKeyWinsOverAWaitingCallerByte) {
  ProbeRun run;
  run.Start(Line::Socket, {"getkey:", "getkey:"});
  ASSERT_TRUE(run.Ready());
  run.P().Freeze();
  run.P().SendCaller("c");
  run.P().SendConsole("L");
  ASSERT_TRUE(run.P().WaitFor([&] { return run.P().ConsoleInputPending() == 1; }, "the local key to arrive"));
  run.P().Thaw();
  ASSERT_TRUE(run.WaitForResults(1));
  ASSERT_TRUE(run.NoNewResult(1));
  run.P().SendCaller("z");
  ASSERT_TRUE(run.WaitForResults(2));
  EXPECT_EQ(run.Results(), (std::vector<std::string>{"getkey L", "getkey z"}));
}

// In local mode nothing reaches a caller and the local keyboard plays alone.
TEST(LocalMode, ConsoleAloneGetsTheTextAndGivesTheKeys) {
  ProbeRun run;
  run.Start(Line::Local, {"send:\\e[5;10H\\x03\\xDB hello", "getkey:"});
  ASSERT_TRUE(run.P().WaitForText(Side::Console, 5, 10, "\u2665\u2588 hello"));
  ASSERT_TRUE(run.P().WaitUntilWaiting());
  run.P().SendConsole("g");
  ASSERT_TRUE(run.WaitForResults(2));
  EXPECT_EQ(run.Results()[1], "getkey g");
}

// Text goes to both sides, and the caller sees what the console sees.
TEST(BothSides, SendTextReachesConsoleAndCallerAlike) {
  ProbeRun run;
  run.Start(Line::Socket, {"send:\\e[2J\\e[3;4H\\e[0;1;33m\\x03\\x04\\x05\\x06\\x15\\xDB\\xC4", "getkey:"});
  const char* picture = "\u2665\u2666\u2663\u2660\u00a7\u2588\u2500";
  ASSERT_TRUE(run.P().WaitForText(Side::Caller, 3, 4, picture));
  ASSERT_TRUE(run.P().WaitForText(Side::Console, 3, 4, picture));
  EXPECT_EQ(run.P().CallerScreen().ForegroundPicture(3, 4, 7), "BBBBBBB");
  EXPECT_EQ(run.P().ConsoleScreen().ForegroundPicture(3, 4, 7), "BBBBBBB");
  // The wait draws the minutes on the console's row 25 and puts its cursor
  // back where the text left it.
  ASSERT_TRUE(run.P().WaitFor([&] { return run.StatusMinutes() > 59; }, "the status line"));
  ASSERT_TRUE(run.P().WaitUntilWaiting());
  EXPECT_EQ(run.P().ConsoleScreen().Cursor().row, 3);
  EXPECT_EQ(run.P().ConsoleScreen().Cursor().col, 11);
  EXPECT_EQ(run.P().CallerScreen().Cursor().col, 11);
  EXPECT_TRUE(run.P().CallerScreen().RowIs(25, ""));
}

}  // namespace
