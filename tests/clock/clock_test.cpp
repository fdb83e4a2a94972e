// The time limit, Delay and the inactivity watch under a faked clock that the
// test moves forward in jumps (the child's clock runs at real speed between
// them, so no wait spins).
#include <chrono>
#include <cstdio>

#include "tests/clock/probe_fixture.h"

namespace {

using clocktest::Line;
using clocktest::ProbeRun;
using harness::FakeClock;
using harness::Side;

double RealNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool IsBlankRun(const harness::Screen& screen, int row, int col, int length) {
  return screen.Text(row, col, length) == std::string(static_cast<size_t>(length), ' ');
}

// Started two minutes before midnight with an hour allowed: the minutes left
// go on falling after midnight, and the visit ends once fewer than 5 are left.
// The caller presses a key after every jump of the clock (each under the 180
// seconds of the inactivity rule), as a player would.
TEST(TimeLimit, CountsOnAcrossMidnightAndEndsBelowFiveMinutes) {
  ProbeRun run;
  FakeClock clock(run.dir, "2030-01-15 23:58:00");
  run.Start(Line::Socket, std::vector<std::string>(30, "getkey:"), "3600", clock.Env());
  ASSERT_TRUE(run.Ready());
  ASSERT_TRUE(run.P().WaitFor([&] { return run.StatusMinutes() > 59.9; }, "60.00 on the status line"));

  size_t keys = 0;
  double shown = run.StatusMinutes();
  std::vector<int> offsets;
  for (int offset = 170; offset < 3290; offset += 170) offsets.push_back(offset);
  offsets.push_back(3290);  // 5.17 minutes left
  for (int offset : offsets) {
    clock.Set(offset);  // the first jump passes midnight: 00:00:50
    // The key wakes the wait at once; its pass redraws the status line.
    run.P().SendCaller("k");
    ASSERT_TRUE(run.WaitForResults(++keys));
    const double left = (3600 - offset) / 60.0;
    ASSERT_TRUE(run.WaitForStatusAtMost(left)) << "at " << offset << " s";
    EXPECT_GT(run.StatusMinutes(), left - 0.1) << "at " << offset << " s";
    EXPECT_LT(run.StatusMinutes(), shown) << "at " << offset << " s";
    shown = run.StatusMinutes();
    ASSERT_TRUE(run.P().WaitUntilWaiting());
  }
  EXPECT_FALSE(run.P().CallerScreen().Find("You are out of Time!"));

  clock.Set(3302);  // 4.97 left
  ASSERT_TRUE(run.P().WaitForText(Side::Caller, 10, 7, clocktest::OutOfTime));
  ASSERT_TRUE(run.P().WaitForText(Side::Console, 10, 7, clocktest::OutOfTime));
  const harness::Cell cell = run.P().CallerScreen().At(10, 7);
  EXPECT_EQ(cell.fg, 5);
  EXPECT_TRUE(cell.bold);
  // The caller's screen was cleared first; the console keeps its status line.
  EXPECT_TRUE(run.P().CallerScreen().RowIs(1, ""));
  EXPECT_GT(run.StatusMinutes(), 4.9);
  ASSERT_TRUE(run.P().WaitForExit());
  EXPECT_EQ(run.P().ExitCode(), 0);
  EXPECT_EQ(run.Results().size(), keys) << run.dir.Read("probe.log");
  EXPECT_EQ(run.EndLine().substr(0, 24), "end timedout=0 minutes=4");
}

// A caller with 240 seconds is already below 5 minutes: the first enforcing
// tick of the wait ends the visit.
TEST(TimeLimit, TooLittleTimeEndsAtTheFirstWait) {
  ProbeRun run;
  run.Start(Line::Stdio, {"tick:0", "getkey:"}, "240");
  ASSERT_TRUE(run.P().WaitForText(Side::Caller, 10, 7, clocktest::OutOfTime));
  ASSERT_TRUE(run.P().WaitForExit());
  EXPECT_EQ(run.P().ExitCode(), 0);
  EXPECT_EQ(run.Results(), std::vector<std::string>{"tick"});
  EXPECT_EQ(run.EndLine().substr(0, 24), "end timedout=0 minutes=3");
}

// A 3-second Delay that spans midnight lasts 3 seconds, by the game's clock
// and by the test's.
TEST(DelayTest, ThreeSecondsAcrossMidnightLastThreeSeconds) {
  ProbeRun run;
  FakeClock clock(run.dir, "2030-01-15 23:59:58");
  const double before = RealNow();
  run.Start(Line::Socket, {"delay:3"}, "3600", clock.Env());
  std::string result;
  ASSERT_TRUE(run.WaitForResults(1, &result));
  const double real = RealNow() - before;
  double elapsed = 0, from = 0, to = 0;
  ASSERT_EQ(std::sscanf(result.c_str(), "delay 3 elapsed %lf from %lf to %lf", &elapsed, &from, &to), 3)
      << result;
  EXPECT_GE(elapsed, 3.0);
  EXPECT_LT(elapsed, 3.5);
  EXPECT_GT(from, 86397.5);
  EXPECT_LT(to, 3.0);
  EXPECT_GE(real, 2.9);
  EXPECT_LT(real, 15.0);
}

struct IdleCase {
  const char* name;
  const char* start;
  Line line;
  const char* step;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class InactivityTest : public ::testing::TestWithParam<IdleCase> {};

// No key for 180 seconds: the warning, blinking bright red at row 1 column
// 29 on both screens; 10 seconds more and the visit ends.
TEST_P(InactivityTest, WarnsAfter180SecondsAndDrops10SecondsLater) {
  const IdleCase& c = GetParam();
  ProbeRun run;
  FakeClock clock(run.dir, c.start);
  run.Start(c.line, {c.step}, "3600", clock.Env());
  ASSERT_TRUE(run.Ready());
  harness::Program& p = run.P();
  const bool caller = c.line != Line::Local;

  clock.Set(178);
  ASSERT_TRUE(run.WaitForStatusAtMost((3600 - 178) / 60.0));
  EXPECT_FALSE(p.ConsoleScreen().Find(clocktest::Warning));
  if (caller) {
    EXPECT_FALSE(p.CallerScreen().Find(clocktest::Warning));
  }

  clock.Set(182);
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 29, clocktest::Warning));
  if (caller) {
    ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 29, clocktest::Warning));
    const harness::Cell cell = p.CallerScreen().At(1, 29);
    EXPECT_EQ(cell.fg, 1);
    EXPECT_TRUE(cell.bold);
    EXPECT_TRUE(cell.blink);
  }
  ASSERT_TRUE(p.WaitUntilWaiting());

  clock.Set(189);  // 7 s into the warning
  ASSERT_TRUE(run.WaitForStatusAtMost((3600 - 189) / 60.0));
  EXPECT_FALSE(p.Exited());

  clock.Set(196);
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_TRUE(run.Results().empty()) << run.dir.Read("probe.log");
  EXPECT_EQ(run.EndLine().substr(0, 15), "end timedout=1 ");
}

INSTANTIATE_TEST_SUITE_P(
    Waits, InactivityTest,
    ::testing::Values(IdleCase{"GetKeyAtNoon", "2030-01-15 12:00:00", Line::Socket, "getkey:YyNn"},
                      IdleCase{"GetKeyAcrossMidnight", "2030-01-15 23:59:00", Line::Socket, "getkey:YyNn"},
                      IdleCase{"WaitKeyAcrossMidnight", "2030-01-15 23:58:30", Line::Socket, "waitkey"},
                      IdleCase{"LocalGetKey", "2030-01-15 12:00:00", Line::Local, "getkey:"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rejected key does not restart the 180 seconds.
TEST(Inactivity, RejectedKeyDoesNotRestartTheCount) {
  ProbeRun run;
  FakeClock clock(run.dir, "2030-01-15 12:00:00");
  run.Start(Line::Socket, {"getkey:YyNn"}, "3600", clock.Env());
  ASSERT_TRUE(run.Ready());
  clock.Set(100);
  ASSERT_TRUE(run.WaitForStatusAtMost((3600 - 100) / 60.0));
  run.P().SendCaller("x");
  ASSERT_TRUE(run.NoNewResult(0));
  clock.Set(182);
  ASSERT_TRUE(run.P().WaitForText(Side::Caller, 1, 29, clocktest::Warning));
}

struct AnswerCase {
  const char* name;
  Side side;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class WarningAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// A key clears the warning on both screens. The sysop's key is used up by the
// warning; the caller's allowed key also answers the prompt. Either way the
// 180 seconds start again.
TEST_P(WarningAnswerTest, KeyClearsTheWarning) {
  ProbeRun run;
  FakeClock clock(run.dir, "2030-01-15 12:00:00");
  run.Start(Line::Socket, {"getkey:Yy", "getkey:Yy"}, "3600", clock.Env());
  ASSERT_TRUE(run.Ready());
  harness::Program& p = run.P();
  clock.Set(182);
  ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 29, clocktest::Warning));
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 29, clocktest::Warning));
  ASSERT_TRUE(p.WaitUntilWaiting());

  p.Send(GetParam().side, "y");
  ASSERT_TRUE(p.WaitFor([&] { return IsBlankRun(p.CallerScreen(), 1, 29, 37); }, "the caller's warning to go"));
  ASSERT_TRUE(p.WaitFor([&] { return IsBlankRun(p.ConsoleScreen(), 1, 29, 37); }, "the console's warning to go"));
  const bool local = GetParam().side == Side::Console;
  if (local) {
    ASSERT_TRUE(run.NoNewResult(0));
  } else {
    std::string result;
    ASSERT_TRUE(run.WaitForResults(1, &result));
    EXPECT_EQ(result, "getkey y");
    ASSERT_TRUE(p.WaitUntilWaiting());
  }

  // The count starts again from the answer (at 182 and a little).
  clock.Set(182 + 177);
  ASSERT_TRUE(run.WaitForStatusAtMost((3600 - 182 - 177) / 60.0));
  EXPECT_FALSE(p.CallerScreen().Find(clocktest::Warning));
  clock.Set(182 + 184);
  ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 29, clocktest::Warning));
  p.SendCaller("Y");
  const size_t count = local ? 1 : 2;
  std::string result;
  ASSERT_TRUE(run.WaitForResults(count, &result));
  EXPECT_EQ(result, "getkey Y");
}

INSTANTIATE_TEST_SUITE_P(Sides, WarningAnswerTest,
                         ::testing::Values(AnswerCase{"Sysop", Side::Console}, AnswerCase{"Caller", Side::Caller}),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller hanging up ends the visit at the next pass of the wait.
TEST(Carrier, HangUpEndsTheVisit) {
  for (Line line : {Line::Socket, Line::Stdio}) {
    ProbeRun run;
    run.Start(line, {"getkey:"});
    ASSERT_TRUE(run.Ready());
    run.P().HangUpCaller();
    ASSERT_TRUE(run.P().WaitForExit(5)) << clocktest::LineName(line);
    EXPECT_EQ(run.P().ExitCode(), 0);
    EXPECT_TRUE(run.Results().empty()) << run.dir.Read("probe.log");
    EXPECT_EQ(run.EndLine().substr(0, 15), "end timedout=0 ");
  }
}

}  // namespace
