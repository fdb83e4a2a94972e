// The clock, the random numbers, the end of the program, signals and waits.
#include "platform/clock.h"
#include "platform/program.h"
#include "platform/random.h"
#include "platform/wait.h"
#include "tests/harness/faketime.h"
#include "tests/platform/probe_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random numbers

std::vector<double> Draw(int n) {
  std::vector<double> values;
  for (int i = 0; i < n; ++i) values.push_back(Rnd());
  return values;
}

TEST(Random, FixedSeedFromTheEnvironmentRepeatsTheSequenceWhateverTheTime) {
  setenv("DRAVLEN_SEED", "12345", 1);
  SeedRandom(100.5);
  std::vector<double> first = Draw(8);
  SeedRandom(86399.0);
  EXPECT_EQ(Draw(8), first);
  setenv("DRAVLEN_SEED", "12346", 1);
  SeedRandom(100.5);
  EXPECT_NE(Draw(8), first);
  unsetenv("DRAVLEN_SEED");

  // Without it two nodes seeded in the same instant still differ.
  SeedRandom(100.5);
  std::vector<double> a = Draw(8);
  SeedRandom(100.5);
  EXPECT_NE(Draw(8), a);
}

TEST(Random, ValuesAreUniformInZeroToOneAndNeverOne) {
  setenv("DRAVLEN_SEED", "7", 1);
  SeedRandom(0);
  unsetenv("DRAVLEN_SEED");
  const int n = 200000;
  int buckets[10] = {};
  for (int i = 0; i < n; ++i) {
    double r = Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ++buckets[static_cast<int>(r * 10)];
  }
  for (int count : buckets) {
    EXPECT_GT(count, n / 10 - 1000);
    EXPECT_LT(count, n / 10 + 1000);
  }
}

TEST(Random, ScriptReplacesTheGeneratorUntilRemoved) {
  std::vector<double> script = {0.25, 0.5, 0.999};
  std::size_t next = 0;
  ScriptRandom([&] { return script[next++ % script.size()]; });
  EXPECT_EQ(Draw(4), (std::vector<double>{0.25, 0.5, 0.999, 0.25}));
  ScriptRandom(nullptr);
  double r = Rnd();
  EXPECT_TRUE(r != 0.5 && r >= 0 && r < 1);
}

// ---------------------------------------------------------------------------
// Clock

TEST(Clock, TimeOfDayAndDateAreTheLocalOnes) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char expected[16];
  std::strftime(expected, sizeof expected, "%m-%d-%Y", &local);
  double seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;

  double t = TimeOfDay();
  std::string date = TodayDate();
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 86400);
  double diff = std::abs(t - seconds);
  if (diff > 43200) diff = 86400 - diff;  // either side of midnight
  EXPECT_LT(diff, 2.0);
  if (diff < 1.0 && seconds > 2 && seconds < 86398) {
    EXPECT_EQ(date, expected);
  }
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
}

struct ClockReading {
  double time = -1;
  std::string date;
};

// The probe prints the time of day and the date, pauses, and prints both again.
std::vector<ClockReading> ProbeClock(const std::string& start, const std::string& tz, double pause) {
  std::map<std::string, std::string> env = harness::FakeTimeEnv(start, 10);
  env["TZ"] = tz;
  const harness::Finished c = probe::RunWithoutTerminal({"clock", std::to_string(pause)}, env);
  std::vector<ClockReading> readings;
  const char* p = c.err.c_str();
  ClockReading r;
  char date[16];
  int used = 0;
  while (std::sscanf(p, "T=%lf D=%10s\n%n", &r.time, date, &used) == 2) {
    r.date = date;
    readings.push_back(r);
    p += used;
  }
  EXPECT_EQ(readings.size(), 2u) << c.err;
  return readings;
}

TEST(Clock, TimeOfDayWrapsAtMidnightAndTheDateMovesOn) {
  if (harness::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  std::vector<ClockReading> r = ProbeClock("2026-12-22 23:59:58", "UTC", 3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].time, 86398, 1.0);
  EXPECT_EQ(r[0].date, "12-22-2026");
  EXPECT_GT(r[1].time, 0.5);  // 3 s later: just after midnight
  EXPECT_LT(r[1].time, 3.0);
  EXPECT_EQ(r[1].date, "12-23-2026");
}

TEST(Clock, DaylightSavingChangeDoesNotMoveTheTimeOfDay) {
  if (harness::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  // In Berlin the clocks go from 02:00 to 03:00 that night; 3 s after 01:59:58
  // the wall clock reads 03:00:01, but for the game only 3 s have passed.
  std::vector<ClockReading> r = ProbeClock("2026-03-29 01:59:58", "Europe/Berlin", 3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].time, 7198, 1.0);
  EXPECT_NEAR(r[1].time - r[0].time, 3, 1.0);
}

// ---------------------------------------------------------------------------
// The end of the program

char gOrder[8];
int gOrderLength = 0;
void Note(char c) {
  gOrder[gOrderLength++] = c;
  std::fprintf(stderr, "%c", c);
}

TEST(EndProgram, CleanUpsRunLastFirstOnceEachAndExitWithZero) {
  EXPECT_EXIT(
      {
        AtEndProgram([] { Note('A'); });
        AtEndProgram([] {
          Note('B');
          EndProgram();  // a clean-up that ends the program again
        });
        AtEndProgram([] { Note('C'); });
        EndProgram();
      },
      ::testing::ExitedWithCode(0), "^CBA$");
}

struct StopCase {
  int signal;
  const char* name;
};

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

// Runs in the death-test child: exit code 0 when the signal only set the flag
// and woke the waits.
[[noreturn]] void StopAndWait(int sig) {
  InstallSignalHandlers();
  raise(SIGPIPE);  // ignored
  if (StopSignalled()) std::_Exit(1);
  raise(sig);
  struct pollfd fd = {StopSignalFd(), POLLIN, 0};
  if (!StopSignalled() || poll(&fd, 1, 0) != 1) std::_Exit(2);
  WaitForInput(-1, 600);  // returns at once
  SleepSeconds(600);      // so does a pause
  std::_Exit(StopSignalled() ? 0 : 3);
}

// A stop signal only sets the flag and wakes a sleeping wait.
TEST_P(StopSignalTest, SetsTheFlagAndWakesTheWait) {
  EXPECT_EXIT(StopAndWait(GetParam().signal), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{SIGTERM, "SIGTERM"}, StopCase{SIGINT, "SIGINT"},
                                           StopCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Seconds one WaitForInput took.
double SecondsWaiting(int callerFd, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  WaitForInput(callerFd, seconds);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A key waiting on the caller's line ends a ten-minute wait at once and is
// left there for the game to read; a wait of no time returns at once even
// with nothing to read.
TEST(Wait, CallerInputEndsTheWait) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_LT(SecondsWaiting(p[0], 0), 5.0);
  EXPECT_LT(SecondsWaiting(p[0], -5), 5.0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  EXPECT_LT(SecondsWaiting(p[0], 600), 5.0);
  EXPECT_LT(SecondsWaiting(p[0], 0), 5.0);
  EXPECT_LT(SecondsWaiting(p[0], -5), 5.0);
  struct pollfd fd = {p[0], POLLIN, 0};
  EXPECT_EQ(poll(&fd, 1, 0), 1) << "the wait took the caller's key";
  char key = 0;
  EXPECT_EQ(read(p[0], &key, 1), 1);
  EXPECT_EQ(key, 'k');
  close(p[0]);
  close(p[1]);
}

}  // namespace
