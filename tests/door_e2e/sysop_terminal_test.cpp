// The sysop's terminal around a run of the real program: its settings come
// back after every way out, row 25 belongs to the status line alone, and the
// screen is left ready for the shell: no scrolling region, plain attributes,
// no status row, the cursor at column 1 of a fresh line below the last text.
//
// The program runs on a pty this test opens itself, so the settings can be
// read on the master after the program has gone (no slave descriptor stays
// open here: the master would never see the end of the output).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class PtyDoor {
 public:
  PtyDoor(const harness::WorkDir& dir, const std::vector<std::string>& args)
      : screen_(harness::ScreenOptions{25, 80, harness::ScreenInput::Utf8, false}) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    // A sysop's own settings, not the defaults: what comes back must be these.
    struct termios mine {};
    tcgetattr(slave, &mine);
    mine.c_iflag |= IXANY;
    mine.c_lflag |= ECHOPRT;
    mine.c_cc[VERASE] = 0x08;
    mine.c_cc[VMIN] = 4;
    tcsetattr(slave, TCSANOW, &mine);
    tcgetattr(master_, &before_);

    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
      if (slave > 2) close(slave);
      for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      setenv("LANG", "C.UTF-8", 1);
      setenv("TZ", "UTC", 1);
      setenv("TERM", "xterm", 1);
      for (const char* name : {"LC_ALL", "LC_CTYPE", "LD_PRELOAD", "DRAVLEN_SEED", "DRAVLEN_RETRY_SECONDS"})
        unsetenv(name);
      setenv("DRAVLEN_FAREWELL_SECONDS", "0", 1);
      const std::string program = harness::BuildProgram("dravlen");
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtyDoor() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  ::testing::AssertionResult WaitFor(const std::string& utf8, double seconds = 10) {
    const double until = Seconds() + seconds;
    while (!screen_.Find(utf8)) {
      if (eof_ || Seconds() > until)
        return ::testing::AssertionFailure() << "no \"" << utf8 << "\" on the console\n" << screen_.Dump();
      Read(50);
    }
    return ::testing::AssertionSuccess();
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void Signal(int sig) { kill(pid_, sig); }

  // Reads to the end of the output and collects the exit status.
  ::testing::AssertionResult Finish() {
    const double until = Seconds() + 20;
    while (!eof_ && Seconds() < until) Read(50);
    if (!eof_) return ::testing::AssertionFailure() << "the program did not end\n" << screen_.Dump();
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    return ::testing::AssertionSuccess();
  }

  termios Now() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  const termios& Before() const { return before_; }
  int Status() const { return status_; }
  const std::string& Bytes() const { return bytes_; }
  harness::Screen& Screen() { return screen_; }

 private:
  void Read(int ms) {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        bytes_.append(buffer, static_cast<size_t>(n));
        screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      if (n == 0 || (n < 0 && errno == EIO)) eof_ = true;
      return;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  int status_ = -1;
  termios before_{};
  std::string bytes_;
  harness::Screen screen_;
};

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// Replays the console's output with everything written between ESC 7 and
// ESC 8 (the status line's writes) left out, over a row 25 marked by the test:
// whatever else the game wrote — clears, scrolling, cursor moves — must have
// left the mark alone.
::testing::AssertionResult OnlyTheStatusLineWritesRow25(const std::string& bytes) {
  const std::string window = "\x1b[1;24r";
  const size_t set = bytes.find(window);
  if (set == std::string::npos) return ::testing::AssertionFailure() << "no text window of rows 1-24 was set";
  harness::Screen s(harness::ScreenOptions{25, 80, harness::ScreenInput::Utf8, false});
  s.Feed(bytes.substr(0, set + window.size()));
  s.Feed("\x1b" "7\x1b[25;1HROW 25 MARK\x1b" "8");
  std::string rest;
  for (size_t at = set + window.size(); at < bytes.size();) {
    const size_t save = bytes.find("\x1b" "7", at);
    if (save == std::string::npos) {
      rest += bytes.substr(at);
      break;
    }
    rest += bytes.substr(at, save - at);
    const size_t restore = bytes.find("\x1b" "8", save + 2);
    if (restore == std::string::npos) return ::testing::AssertionFailure() << "ESC 7 without ESC 8";
    at = restore + 2;
  }
  s.Feed(rest);
  if (s.RowText(25) != "ROW 25 MARK") return ::testing::AssertionFailure() << "row 25 was written:\n" << s.Dump();
  return ::testing::AssertionSuccess();
}

// The screen as the program left it, ready for the shell's prompt. Probes are
// fed to a copy: a character at the cursor (its attributes), then a line feed
// on row 24 (inside a scrolling region of rows 1-24 it scrolls and the cursor
// stays on row 24).
::testing::AssertionResult LeftReadyForTheShell(const std::string& bytes) {
  harness::Screen s(harness::ScreenOptions{25, 80, harness::ScreenInput::Utf8, false});
  s.Feed(bytes);
  const harness::Position at = s.Cursor();
  int last = 0;
  for (int row = 1; row <= 25; ++row) {
    if (!s.RowText(row).empty()) last = row;
  }
  if (last == 0) return ::testing::AssertionFailure() << "nothing on the screen\n" << s.Dump();
  if (!s.RowText(25).empty()) return ::testing::AssertionFailure() << "row 25 was left\n" << s.Dump();
  if (at.col != 1 || at.row != last + 1)
    return ::testing::AssertionFailure() << "the cursor is not at column 1 of the line below the last text (row "
                                         << last << ")\n" << s.Dump();
  s.Feed("X");
  const harness::Cell x = s.At(at.row, at.col);
  if (x.fg != 7 || x.bg != 0 || x.bold || x.blink || x.reverse)
    return ::testing::AssertionFailure() << "the attributes were left on: fg " << x.fg << " bg " << x.bg
                                         << (x.bold ? " bold" : "") << (x.blink ? " blink" : "")
                                         << (x.reverse ? " reverse" : "");
  s.Feed("\x1b[24;1H\n");
  if (s.Cursor().row != 25) return ::testing::AssertionFailure() << "a scrolling region was left\n" << s.Dump();
  return ::testing::AssertionSuccess();
}

struct Exit {
  const char* name;
  bool tenLineConfig;
  // Drives the run from the start to its end.
  std::function<void(PtyDoor&)> drive;
};

void PrintTo(const Exit& e, std::ostream* os) { *os << e.name; }

void ToTheMachine(PtyDoor& door) {
  ASSERT_TRUE(door.WaitFor("Enter Your Name:"));
  door.Type("THE SYSOP\r");
  ASSERT_TRUE(door.WaitFor("Use this name? (Y/N)"));
  door.Type("y");
  ASSERT_TRUE(door.WaitFor("Press [ANY KEY] to continue..."));
  door.Type("x");
  ASSERT_TRUE(door.WaitFor("GAME OVER"));
  // Raw while the game runs, so the comparison at the end means something.
  EXPECT_EQ(door.Now().c_lflag & (ICANON | ECHO | ISIG), 0u);
  // The status line stands while the visit is on.
  EXPECT_TRUE(door.Screen().Shows(25, 1, "THE SYSOP  (LOCAL)")) << door.Screen().Dump();
  EXPECT_TRUE(door.Screen().Shows(25, 76, "min.")) << door.Screen().Dump();
}

const Exit kExits[] = {
    {"NormalQuit", false,
     [](PtyDoor& door) {
       ToTheMachine(door);
       door.Type(" \r\rq");  // a hand, then Q: local keys typed ahead are kept
       ASSERT_TRUE(door.WaitFor("(Y/N)"));
       door.Type("n");
       ASSERT_TRUE(door.WaitFor("Thank you for playing DRAVLEN!"));
     }},
    {"FatalError", true, [](PtyDoor& door) { ASSERT_TRUE(door.WaitFor("UNEXPECTED ERROR: # 62")); }},
    // With the status line up: I with no PLAYER.DOC ends through the log.
    {"FatalErrorAtTheMachine", false,
     [](PtyDoor& door) {
       ToTheMachine(door);
       door.Type("i");
       ASSERT_TRUE(door.WaitFor("UNEXPECTED ERROR: # 53"));
     }},
    {"SigtermAtTheMachine", false,
     [](PtyDoor& door) {
       ToTheMachine(door);
       door.Signal(SIGTERM);
       ASSERT_TRUE(door.WaitFor("Thank you for playing DRAVLEN!"));
     }},
    {"SigtermAtTheNamePrompt", false,
     [](PtyDoor& door) {
       ASSERT_TRUE(door.WaitFor("Enter Your Name:"));
       door.Signal(SIGTERM);
     }},
};

class SysopTerminalTest : public ::testing::TestWithParam<Exit> {};

TEST_P(SysopTerminalTest, SettingsComeBackAndRow25IsTheStatusLinesOnly) {
  const Exit& e = GetParam();
  // The replay catches what it is meant to catch.
  ASSERT_FALSE(OnlyTheStatusLineWritesRow25("\x1b[1;24r\x1b[H\x1b[2J"));
  ASSERT_FALSE(OnlyTheStatusLineWritesRow25("\x1b[1;24r\x1b[25;70H12.00"));
  harness::WorkDir dir;
  if (e.tenLineConfig) {
    std::vector<std::string> lines = harness::ConfigLines{}.Lines();
    lines.resize(10);
    dir.WriteLines("DRAVLEN.CFG", lines);
  } else {
    harness::WriteConfig(dir);
  }
  PtyDoor door(dir, {"DRAVLEN.CFG", "/L"});
  e.drive(door);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door.Finish());
  EXPECT_TRUE(WIFEXITED(door.Status()) && WEXITSTATUS(door.Status()) == 0) << door.Status();
  EXPECT_TRUE(SameTermios(door.Now(), door.Before())) << "the terminal's settings were not restored";
  EXPECT_TRUE(OnlyTheStatusLineWritesRow25(door.Bytes()));
  EXPECT_TRUE(LeftReadyForTheShell(door.Bytes()));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SysopTerminalTest, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
