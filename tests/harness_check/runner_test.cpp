// The runner starts programs as a BBS does and watches both sides.
#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using harness::CallerKind;
using harness::Program;
using harness::RunOptions;
using harness::Side;
using harness::WorkDir;

RunOptions Shell(const std::string& script, CallerKind caller = CallerKind::None) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  options.caller = caller;
  return options;
}

TEST(Runner, ConsoleIsA25RowPtyAndTheExitCodeComesBack) {
  Program p(Shell("stty size; test -t 0 && printf 'tty\\r\\n'; printf '\\033[1;31mred'; exit 3"));
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 3);
  EXPECT_TRUE(p.ConsoleScreen().RowIs(1, "25 80"));
  EXPECT_TRUE(p.ConsoleScreen().RowIs(2, "tty"));
  EXPECT_TRUE(p.ConsoleScreen().Shows(3, 1, "red"));
  EXPECT_EQ(p.ConsoleScreen().At(3, 1).fg, 1);
  EXPECT_TRUE(p.ConsoleScreen().At(3, 1).bold);
}

// A fresh pty is cooked (LF goes out as CR LF) unless raw termios are handed
// over; the console screen takes the UTF-8 the program writes.
TEST(Runner, ConsoleIsCookedUnlessAskedRaw) {
  for (bool raw : {false, true}) {
    RunOptions options = Shell("printf 'a\\nb\\342\\231\\245'");
    options.rawConsole = raw;
    Program p(options);
    ASSERT_TRUE(p.WaitForExit());
    EXPECT_TRUE(p.ConsoleScreen().Shows(2, raw ? 2 : 1, "b\u2665")) << "raw " << raw;
  }
}

TEST(Runner, InheritedSocketCallerSeesCp437AndTypesKeys) {
  Program p(Shell("printf '\\003\\333 hi' >&3; read line <&3; printf ' got %s' \"$line\" >&3",
                  CallerKind::Socket));
  ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 1, "\u2665\u2588 hi"));
  p.SendCaller("yes\n");
  ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 6, " got yes"));
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(p.CallerBytes(), "\x03\xDB hi got yes");
}

TEST(Runner, SocketNumberIsChosenByTheTest) {
  RunOptions options = Shell("printf five >&5", CallerKind::Socket);
  options.socketFd = 5;
  Program p(options);
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.CallerBytes(), "five");
}

TEST(Runner, StdioCallerHasNoPtyAndStderrIsCaptured) {
  Program p(Shell("test -t 0 || printf 'no tty'; read k; printf ' [%s]' \"$k\"; echo oops >&2",
                  CallerKind::Stdio));
  ASSERT_TRUE(p.WaitForText(Side::Caller, 1, 1, "no tty"));
  p.SendCaller("k\n");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_TRUE(p.CallerScreen().RowIs(1, "no tty [k]"));
  EXPECT_EQ(p.Output(), "oops\n");
}

TEST(Runner, WithoutConsoleStdoutIsCaptured) {
  RunOptions options = Shell("test -t 0 || echo plain; echo err >&2");
  options.console = false;
  Program p(options);
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.Output(), "plain\nerr\n");
}

// As a shell runs a command: stdin from /dev/null, stdout and stderr apart,
// the exit code, and a signal's end told apart from an exit.
TEST(Runner, RunToEndKeepsStdoutAndStderrApart) {
  const harness::Finished run =
      harness::RunToEnd(Shell("test -t 0 || echo plain; echo err >&2; read k || echo eof; exit 4"));
  EXPECT_EQ(run.code, 4);
  EXPECT_EQ(run.out, "plain\neof\n");
  EXPECT_EQ(run.err, "err\n");
  EXPECT_EQ(harness::RunToEnd(Shell("kill -9 $$")).code, -1);
}

// The console starts with the settings given, and they can be read while the
// program runs and after it has gone.
TEST(Runner, ConsoleSettingsAreGivenAndReadBack) {
  RunOptions options = Shell("stty -echo; printf 'set\r\n'; read k");
  termios mine{};
  cfmakeraw(&mine);
  mine.c_lflag |= ECHO | ICANON;
  mine.c_cc[VMIN] = 1;
  options.consoleSettings = mine;
  Program p(options);
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 1, "set"));
  EXPECT_EQ(p.ConsoleSettings().c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ICANON));
  EXPECT_EQ(p.ConsoleSettings().c_oflag & OPOST, 0u) << "the settings given were not the console's";
  p.SendConsole("k\n");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ConsoleSettings().c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ICANON));
}

TEST(Runner, EnvironmentAndWorkingDirectory) {
  WorkDir dir;
  ::setenv("DRAVLEN_SEED", "from-the-test", 1);
  ::setenv("LC_ALL", "POSIX", 1);
  RunOptions options = Shell(
      "printf '%s|%s|%s|%s|%s|' \"$LANG\" \"$TZ\" \"$DRAVLEN_SEED\" \"$LC_ALL\" \"$HOME_GONE\"; pwd");
  options.console = false;
  options.workdir = dir.Path();
  options.env = {{"DRAVLEN_SEED", "42"}, {"HOME_GONE", ""}};
  Program p(options);
  ::unsetenv("DRAVLEN_SEED");
  ::unsetenv("LC_ALL");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.Output(), "C.UTF-8|UTC|42|||" + dir.Path() + "\n");
}

TEST(Runner, CallerHangUpIsEndOfInput) {
  RunOptions options = Shell("cat <&3 >/dev/null; printf 'eof\\r\\n'", CallerKind::Socket);
  Program p(options);
  p.HangUpCaller();
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_TRUE(p.ConsoleScreen().RowIs(1, "eof"));
}

TEST(Runner, ConsoleHangUpSendsSighup) {
  Program p(Shell("trap 'exit 7' HUP; printf 'up\\r\\n'; while :; do sleep 0.05; done"));
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 1, "up"));
  p.HangUpConsole();
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_TRUE(p.ExitCode() == 7 || p.TermSignal() == SIGHUP) << p.Describe();
}

TEST(Runner, CallerChunksCarryTheirArrivalTime) {
  Program p(Shell("printf a >&3; sleep 0.3; printf b >&3", CallerKind::Socket));
  ASSERT_TRUE(p.WaitForExit());
  ASSERT_EQ(p.CallerLog().size(), 2u);
  EXPECT_EQ(p.CallerLog()[0].bytes, "a");
  EXPECT_EQ(p.CallerLog()[1].bytes, "b");
  EXPECT_GE(p.CallerLog()[1].at - p.CallerLog()[0].at, 0.25);
}

TEST(Runner, ManyCopiesShareOneWorkingDirectory) {
  WorkDir dir;
  std::vector<std::unique_ptr<Program>> nodes;
  for (int node = 1; node <= 4; ++node) {
    RunOptions options = Shell("printf 'node %s\\r\\n' $0 >&3; read k <&3; echo $0 >> nodes.txt",
                               CallerKind::Socket);
    options.args.push_back(std::to_string(node));
    options.workdir = dir.Path();
    nodes.push_back(std::make_unique<Program>(options));
  }
  for (int node = 1; node <= 4; ++node) {
    ASSERT_TRUE(nodes[node - 1]->WaitForText(Side::Caller, 1, 1, "node " + std::to_string(node)));
  }
  for (auto& p : nodes) p->SendCaller("\n");
  for (auto& p : nodes) ASSERT_TRUE(p->WaitForExit());
  EXPECT_EQ(dir.Lines("nodes.txt").size(), 4u);
}

TEST(Runner, KillingTheProgramIsReported) {
  Program p(Shell("printf 'up\\r\\n'; while :; do sleep 1; done"));
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 1, "up"));
  p.Signal(SIGKILL);
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.TermSignal(), SIGKILL);
}

// WaitUntilWaiting returns only once the child has read everything sent and
// is asleep again: the probe logs each wake before it sleeps.
TEST(Runner, WaitUntilWaitingMeansEverySentKeyWasTaken) {
  WorkDir dir;
  RunOptions options;
  options.program = "harness_echo";
  options.args = {"3"};
  options.caller = CallerKind::Socket;
  options.workdir = dir.Path();
  Program p(options);
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 1, "ready"));
  for (int k = 1; k <= 20; ++k) {
    const Side side = k % 2 ? Side::Caller : Side::Console;
    p.Send(side, "k");
    ASSERT_TRUE(p.WaitUntilWaiting());
    EXPECT_EQ(dir.Lines("echo.log").size(), static_cast<size_t>(k)) << "key " << k;
  }
  p.SendConsole("q");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 0);
}

// Keys sent while the child is frozen are all there when it goes on.
TEST(Runner, FrozenChildFindsBothSidesKeysAtOnce) {
  WorkDir dir;
  RunOptions options;
  options.program = "harness_echo";
  options.args = {"3"};
  options.caller = CallerKind::Socket;
  options.workdir = dir.Path();
  Program p(options);
  ASSERT_TRUE(p.WaitForText(Side::Console, 1, 1, "ready"));
  ASSERT_TRUE(p.WaitUntilWaiting());
  p.Freeze();
  p.SendConsole("ab");
  p.SendCaller("c");
  ASSERT_TRUE(p.WaitFor([&] { return p.ConsoleInputPending() == 2; }, "the console keys to arrive"));
  p.Thaw();
  ASSERT_TRUE(p.WaitUntilWaiting());
  const auto lines = dir.Lines("echo.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "console:6162");
  EXPECT_EQ(lines[1], "caller:63");
}

TEST(WorkDirFiles, WritesReadsAndSplitsLines) {
  WorkDir dir;
  dir.Write("sub/a.txt", std::string("x\r\ny\nz\rw", 8));
  EXPECT_EQ(dir.Lines("sub/a.txt"), (std::vector<std::string>{"x", "y", "z", "w"}));
  const std::string config = harness::WriteConfig(dir);
  EXPECT_EQ(dir.Lines(config).size(), 11u);
  EXPECT_EQ(dir.Read(config).substr(0, 13), "Harness BBS\r\n");
}

struct DropfileCase {
  const char* name;
  harness::DropfileFormat format;
  size_t nameLine;     // 1-based line holding the name
  size_t secondsLine;  // line holding the time
  std::string time;    // what it holds for 3600 seconds
};

class DropfileTest : public ::testing::TestWithParam<DropfileCase> {};

TEST_P(DropfileTest, NameAndTimeSitOnTheirLines) {
  WorkDir dir;
  const std::string path = harness::WriteDropfile(dir, GetParam().format, {});
  const auto lines = dir.Lines(path);
  ASSERT_GE(lines.size(), GetParam().secondsLine);
  EXPECT_NE(lines[GetParam().nameLine - 1].find("JOHN"), std::string::npos);
  EXPECT_EQ(lines[GetParam().secondsLine - 1], GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DropfileTest,
    ::testing::Values(DropfileCase{"ChainTxt", harness::DropfileFormat::ChainTxt, 2, 16, "3600"},
                      DropfileCase{"DoorSys", harness::DropfileFormat::DoorSys, 10, 18, "3600"},
                      DropfileCase{"Dorinfo", harness::DropfileFormat::Dorinfo, 7, 12, "60"},
                      DropfileCase{"CallinfoBbs", harness::DropfileFormat::CallinfoBbs, 1, 5, "60"},
                      DropfileCase{"InfoBbs", harness::DropfileFormat::InfoBbs, 1, 7, "60"},
                      DropfileCase{"SfdoorDat", harness::DropfileFormat::SfdoorDat, 2, 7, "60"},
                      DropfileCase{"Door32Sys", harness::DropfileFormat::Door32Sys, 6, 9, "60"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dropfiles, PcboardBlockHasItsFieldsInPlace) {
  harness::Caller caller;
  caller.local = true;
  const std::string block = harness::DropfileText(harness::DropfileFormat::PcboardSys, caller);
  ASSERT_EQ(block.size(), 128u);
  EXPECT_EQ(block[11], 'Y');
  EXPECT_EQ(block.substr(18, 5), "LOCAL");
  EXPECT_EQ(block.substr(84, 25), "JOHN DOE                 ");
  EXPECT_EQ(block[109], 60);
  EXPECT_EQ(block[110], 0);
  EXPECT_EQ(block[125], '0');
}

TEST(FakeTime, LibraryIsFoundAndClockJumpsInTheChildOnly) {
  ASSERT_FALSE(harness::FakeTimeLibrary().empty());
  WorkDir dir;
  harness::FakeClock clock(dir, "2030-01-15 23:58:00");
  RunOptions options = Shell("date '+%F %T'; read k <&3; date '+%F %T'", CallerKind::Socket);
  options.console = false;
  options.env = clock.Env();
  Program p(options);
  ASSERT_TRUE(p.WaitFor([&] { return p.Output().size() >= 20; }, "the first date"));
  EXPECT_EQ(p.Output().substr(0, 16), "2030-01-15 23:58");
  clock.Set(150);
  p.SendCaller("\n");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.Output().substr(20, 16), "2030-01-16 00:00");
  // The test's own clock is the real one.
  EXPECT_GT(std::llabs(static_cast<long long>(time(nullptr)) - harness::ParseUtc("2030-01-16 00:00:00")), 86400);
}

// libfaketime names its shared memory after the pid and removes it only on a
// clean exit; pids wrap at 32768, so a killed child's leftovers once stopped a
// later child that drew the same pid. Leftovers planted for the next pids
// must not stop a faked child, and a killed one leaves none of its own.
TEST(FakeTime, LeftoversOfAKilledChildNeverStopTheNextOne) {
  std::ifstream last("/proc/sys/kernel/ns_last_pid");
  long lastPid = 0;
  last >> lastPid;
  ASSERT_GT(lastPid, 0);
  // Removed on every way out of the test, a failed assertion's too; only
  // what is still ours: another test's child may have drawn one of the
  // planted pids and put its own segment there.
  struct Planted {
    std::vector<std::string> paths;
    ~Planted() {
      for (const auto& path : paths) {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        if (text == "left behind") unlink(path.c_str());
      }
    }
  } planted;
  // A segment whose semaphore is gone is what stops the library (a leftover
  // semaphore makes it skip the segment).
  for (long pid = lastPid + 1; pid <= lastPid + 400; ++pid) {
    const std::string path = "/dev/shm/faketime_shm_" + std::to_string(pid);
    std::ofstream(path) << "left behind";
    planted.paths.push_back(path);
  }
  // exec: the killed child is the sleep itself, never a shell leaving it
  // holding the output open.
  RunOptions options = Shell("date '+%Y'; exec sleep 60");
  options.console = false;
  options.env = harness::FakeTimeEnv("2031-06-01 12:00:00");
  long pid = 0;
  {
    Program p(options);
    pid = p.Pid();
    EXPECT_TRUE(p.WaitFor([&] { return p.Output().find("2031") != std::string::npos; }, "the faked year"))
        << p.Output();
    p.Signal(SIGKILL);
    ASSERT_TRUE(p.WaitForExit());
  }
  EXPECT_GT(pid, lastPid);
  EXPECT_LE(pid, lastPid + 400) << "other programs took the planted pids; the check proves nothing";
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    EXPECT_NE(access((prefix + std::to_string(pid)).c_str(), F_OK), 0) << prefix << pid;
  }
}

}  // namespace
