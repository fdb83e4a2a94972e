// The sysop's terminal through a real pseudo-terminal: the console probe runs
// under a small "shell" on the pty's slave side, as a BBS would start the door
// on its console, and the test holds only the master (the sysop's screen and
// keyboard).
#include "tests/harness/cp437.h"
#include "tests/harness/screen.h"
#include "tests/platform/probe_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProbe = probe::Path();

double Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// What the shell saw of its descriptors around the probe's run.
struct ShellReport {
  int status = -1;
  int flagsBefore = -1;
  int flagsAfter = -1;
};

// The probe on a pty. The shell child is the session leader holding the slave;
// it sets a descriptor flag the door must leave alone (O_NONBLOCK, as a BBS
// might), runs the probe, waits for it and reports the flags afterwards.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& args, const std::string& lang, int rows = 25, int cols = 80) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    tcgetattr(master_, &before_);
    int report[2];
    if (pipe(report) != 0) return;
    shell_ = fork();
    if (shell_ == 0) {
      close(master_);
      close(report[0]);
      RunShell(slave, report[1], args, lang);
    }
    close(slave);
    close(report[1]);
    report_ = report[0];
    char line[64] = {};
    ssize_t got = read(report_, line, sizeof line - 1);  // "pid N\n"
    if (got > 0) probe_ = std::atoi(line + 4);
  }

  ~PtyRun() {
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
    if (shell_ > 0) {
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
  }

  // Reads the master until `text` has appeared in the output (true) or 5 s
  // have passed.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    double deadline = Monotonic() + 5;
    while (output_.find(text, from) == std::string::npos) {
      if (eof_ || Monotonic() > deadline) return false;
      ReadSome(100);
    }
    return true;
  }

  // Reads until the pty's last user has gone (EIO) and collects the shell's
  // report.
  ShellReport Finish() {
    double deadline = Monotonic() + 5;
    while (!eof_ && Monotonic() < deadline) ReadSome(100);
    ShellReport r;
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(report_, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    std::sscanf(text.c_str(), "status %d flags %d %d", &r.status, &r.flagsBefore, &r.flagsAfter);
    waitpid(shell_, nullptr, 0);
    shell_ = -1;
    return r;
  }

  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  void Resize(int rows, int cols) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void CloseMaster() {
    close(master_);
    master_ = -1;
    eof_ = true;
  }

  termios Now() const {
    termios t;
    tcgetattr(master_, &t);
    return t;
  }
  const termios& Before() const { return before_; }
  const std::string& Output() const { return output_; }
  pid_t Probe() const { return probe_; }

 private:
  [[noreturn]] static void RunShell(int slave, int report, const std::vector<std::string>& args,
                                    const std::string& lang) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    signal(SIGHUP, SIG_IGN);  // the shell outlives a hang-up to report
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    int flagsBefore = fcntl(0, F_GETFL);
    pid_t probe = fork();
    if (probe == 0) {
      close(report);
      setenv("LANG", lang.c_str(), 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(kProbe.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kProbe.c_str(), argv.data());
      _exit(127);
    }
    dprintf(report, "pid %d\n", probe);
    int status = 0;
    waitpid(probe, &status, 0);
    dprintf(report, "status %d flags %d %d\n", status, flagsBefore, fcntl(0, F_GETFL));
    _exit(0);
  }

  void ReadSome(int ms) {
    struct pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno == EIO) {
      eof_ = true;
    }
  }

  int master_ = -1;
  int report_ = -1;
  pid_t shell_ = -1;
  pid_t probe_ = -1;
  termios before_ = {};
  std::string output_;
  bool eof_ = false;
};

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// What the console writes on its way out of a 25-row terminal: scrolling
// region off and the status row cleared with the cursor kept, attributes
// reset; then a line end when the last text did not end with one.
const char kLeaveStatusRow[] = "\x1b" "7\x1b[0m\x1b[r\x1b[25;1H\x1b[2K\x1b" "8";
const std::string kExitBytes = std::string(kLeaveStatusRow) + "\x1b[0m";

bool IsRaw(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0; }

// ---------------------------------------------------------------------------
// Every way out leaves the terminal as it was

struct ExitCase {
  const char* name;
  const char* mode;
  int signal;          // sent to the probe once it is ready (0: none)
  const char* key;     // typed once it is ready ("" : none)
  const char* shows;   // text the probe writes on its way out
  int killedBy;        // the probe's terminating signal (0: exit code 0)
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ConsoleExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ConsoleExitTest, TerminalSettingsAndFlagsComeBack) {
  const ExitCase& c = GetParam();
  PtyRun run({c.mode}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY")) << run.Output();
  EXPECT_TRUE(IsRaw(run.Now())) << "the console is not in raw mode while the game runs";
  EXPECT_FALSE(IsRaw(run.Before()));
  if (c.signal != 0) kill(run.Probe(), c.signal);
  if (*c.key) run.Type(c.key);
  ASSERT_TRUE(run.WaitFor(c.shows)) << run.Output();
  ShellReport report = run.Finish();

  if (c.killedBy == 0) {
    EXPECT_TRUE(WIFEXITED(report.status) && WEXITSTATUS(report.status) == 0) << report.status;
  } else {
    EXPECT_TRUE(WIFSIGNALED(report.status) && WTERMSIG(report.status) == c.killedBy) << report.status;
  }
  EXPECT_TRUE(SameTermios(run.Now(), run.Before())) << "termios not restored";
  EXPECT_NE(report.flagsBefore, -1);
  EXPECT_EQ(report.flagsAfter, report.flagsBefore) << "descriptor flags changed";
  // The scrolling region is reset and the status row cleared on the way out.
  EXPECT_NE(run.Output().find(kLeaveStatusRow), std::string::npos) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ConsoleExitTest,
    ::testing::Values(ExitCase{"NormalEnd", "screen", 0, "q", "READY", 0},
                      ExitCase{"FatalError", "fatal", 0, "g", "UNEXPECTED ERROR: # 62 \r\n", 0},
                      ExitCase{"Sigterm", "wait", SIGTERM, "", "STOPPED", 0},
                      ExitCase{"Sigint", "wait", SIGINT, "", "STOPPED", 0},
                      ExitCase{"SighupFromAProcess", "wait", SIGHUP, "", "STOPPED", 0},
                      ExitCase{"ExitWithoutEndProgram", "exit", 0, "g", "READY", 0},
                      ExitCase{"Crash", "abort", 0, "g", "READY", SIGABRT}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What the sysop sees

const char kGlyphBytes[] = "\xDA\xC4\xBF\x03\x04\x05\x06\x15\x7F\xDB";

TEST(ConsoleScreen, Cp437ArrivesAsUtf8GlyphsUnderAUtf8Locale) {
  PtyRun run({"screen"}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY"));
  run.Type("q");
  run.Finish();
  std::string glyphs = harness::Cp437ToUtf8(kGlyphBytes);
  EXPECT_EQ(glyphs.substr(9, 12), "\u2665\u2666\u2663\u2660");  // the suits, from the harness's own table
  EXPECT_NE(run.Output().find(glyphs + "\r\n"), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find(kGlyphBytes), std::string::npos);
}

TEST(ConsoleScreen, Cp437PassesRawUnderACLocale) {
  PtyRun run({"screen"}, "C");
  ASSERT_TRUE(run.WaitFor("READY"));
  run.Type("q");
  run.Finish();
  EXPECT_NE(run.Output().find(std::string(kGlyphBytes) + "\r\n"), std::string::npos) << run.Output();
}

TEST(ConsoleScreen, StatusLineLeavesTheGameCursorWhereItWas) {
  PtyRun run({"screen"}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY"));
  harness::Screen screen({25, 80, harness::ScreenInput::Utf8, false});
  screen.Feed(run.Output());
  EXPECT_TRUE(screen.RowIs(1, "status=1")) << screen.Dump();
  EXPECT_TRUE(screen.RowIs(3, "ABCDEF")) << screen.Dump();  // DEF went on right after ABC
  EXPECT_TRUE(screen.RowIs(4, "READY"));
  EXPECT_EQ(screen.Cursor().row, 4);
  EXPECT_EQ(screen.Cursor().col, 6);
  EXPECT_TRUE(screen.Shows(25, 70, "STATUS"));
  EXPECT_EQ(screen.At(25, 70).fg, 0);
  EXPECT_EQ(screen.At(25, 70).bg, 7);
  EXPECT_EQ(screen.At(4, 1).bg, 0);  // the game's colours came back after the status line
  EXPECT_TRUE(screen.RowIs(25, std::string(69, ' ') + "STATUS"));

  run.Type("q");
  run.Finish();
  harness::Screen after({25, 80, harness::ScreenInput::Utf8, false});
  after.Feed(run.Output());
  // At exit: the line below READY, column 1, and no status row.
  EXPECT_EQ(after.Cursor().row, 5) << after.Dump();
  EXPECT_EQ(after.Cursor().col, 1);
  EXPECT_TRUE(after.RowIs(3, "ABCDEF"));
  EXPECT_TRUE(after.RowIs(4, "READY"));
  EXPECT_TRUE(after.RowIs(25, ""));
}

TEST(ConsoleScreen, ClearAndScrollingSpareRow25) {
  PtyRun run({"scroll"}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("TOP"));
  const std::string status = std::string(69, ' ') + "STATUS";
  {
    harness::Screen screen({25, 80, harness::ScreenInput::Utf8, false});
    screen.Feed(run.Output());
    EXPECT_TRUE(screen.RowIs(1, "TOP")) << screen.Dump();
    for (int row = 2; row <= 24; ++row) EXPECT_TRUE(screen.RowIs(row, "")) << "row " << row << "\n" << screen.Dump();
    EXPECT_TRUE(screen.RowIs(25, status)) << screen.Dump();
    EXPECT_EQ(screen.Cursor().row, 1);
    EXPECT_EQ(screen.Cursor().col, 4);
  }
  run.Type("n");
  run.Finish();
  const size_t leaving = run.Output().rfind(kLeaveStatusRow);
  ASSERT_NE(leaving, std::string::npos) << run.Output();
  harness::Screen screen({25, 80, harness::ScreenInput::Utf8, false});
  screen.Feed(run.Output().substr(0, leaving));
  // TOP, 30 lines and END scrolled through rows 1-24.
  EXPECT_TRUE(screen.RowIs(1, "line 8")) << screen.Dump();
  EXPECT_TRUE(screen.RowIs(23, "line 30"));
  EXPECT_TRUE(screen.RowIs(24, "END"));
  EXPECT_TRUE(screen.RowIs(25, status)) << screen.Dump();
  EXPECT_EQ(screen.Cursor().row, 24);
  EXPECT_EQ(screen.Cursor().col, 4);
  // Leaving: the status row cleared and the cursor on it, below END.
  screen.Feed(run.Output().substr(leaving));
  EXPECT_TRUE(screen.RowIs(24, "END")) << screen.Dump();
  EXPECT_TRUE(screen.RowIs(25, ""));
  EXPECT_EQ(screen.Cursor().row, 25);
  EXPECT_EQ(screen.Cursor().col, 1);
}

TEST(ConsoleScreen, A24RowConsoleGetsNoStatusLineAndNoScrollingRegion) {
  PtyRun run({"scroll"}, "C.UTF-8", 24, 80);
  ASSERT_TRUE(run.WaitFor("TOP"));
  run.Type("n");
  run.Finish();
  EXPECT_EQ(run.Output().find("STATUS"), std::string::npos);
  EXPECT_EQ(run.Output().find("\x1b[25"), std::string::npos);
  EXPECT_EQ(run.Output().find("\x1b[1;24r"), std::string::npos);
  EXPECT_EQ(run.Output().find("\x1b[r"), std::string::npos);
  // Leaving: attributes reset, and a line end after END.
  const std::string leaving = "\x1b[0m\r\n";
  ASSERT_GE(run.Output().size(), leaving.size());
  ASSERT_EQ(run.Output().substr(run.Output().size() - leaving.size()), leaving);
  harness::Screen screen({24, 80, harness::ScreenInput::Utf8, false});
  screen.Feed(run.Output().substr(0, run.Output().size() - leaving.size()));
  EXPECT_TRUE(screen.RowIs(24, "END")) << screen.Dump();
  EXPECT_TRUE(screen.RowIs(23, "line 30"));

  PtyRun narrow({"screen"}, "C.UTF-8", 30, 79);
  ASSERT_TRUE(narrow.WaitFor("READY"));
  narrow.Type("q");
  narrow.Finish();
  EXPECT_NE(narrow.Output().find("status=0"), std::string::npos);
  EXPECT_EQ(narrow.Output().find("STATUS"), std::string::npos);
}

TEST(ConsoleScreen, StatusLineFollowsTheTerminalSize) {
  PtyRun run({"screen"}, "C.UTF-8", 24, 80);
  ASSERT_TRUE(run.WaitFor("READY"));
  EXPECT_NE(run.Output().find("status=0"), std::string::npos);
  std::size_t mark = run.Output().size();
  run.Resize(25, 80);
  run.Type("s");
  ASSERT_TRUE(run.WaitFor("\x1b[25;70HSTATUS2\x1b" "8", mark)) << run.Output().substr(mark);
  EXPECT_NE(run.Output().find("\x1b[1;24r", mark), std::string::npos);
  EXPECT_NE(run.Output().find("status=1", mark), std::string::npos);

  mark = run.Output().size();
  run.Resize(24, 80);
  run.Type("s");
  ASSERT_TRUE(run.WaitFor("status=0", mark)) << run.Output().substr(mark);
  EXPECT_NE(run.Output().find("\x1b" "7\x1b[r\x1b" "8", mark), std::string::npos);
  run.Type("q");
  run.Finish();
  EXPECT_EQ(run.Output().find("STATUS2", mark), std::string::npos) << "a status line on a 24-row console";
}

// ---------------------------------------------------------------------------
// Keys

TEST(ConsoleKeys, SequencesBecomePcScanCodes) {
  struct KeyCase {
    const char* typed;
    const char* shown;  // the probe's hex of the keys read ("" for none)
  } cases[] = {
      {"\x1b[A", "[00 48]"},   {"\x1b[B", "[00 50]"},   {"\x1b[D", "[00 4B]"},   {"\x1b[C", "[00 4D]"},
      {"\x1bOA", "[00 48]"},   {"\x1b[1;5B", "[00 50]"},  // application mode, a modifier
      {"\x1b[H", "[00 47]"},   {"\x1b[F", "[00 4F]"},   {"\x1b[1~", "[00 47]"},  {"\x1b[4~", "[00 4F]"},
      {"\x1bOH", "[00 47]"},   {"\x1b[5~", "[00 49]"},  {"\x1b[6~", "[00 51]"},  {"\x1b[2~", "[00 52]"},
      {"\x1b[3~", "[00 53]"},  {"\x1bOP", "[00 3B]"},   {"\x1bOS", "[00 3E]"},   {"\x1b[11~", "[00 3B]"},
      {"\x1b[[A", "[00 3B]"},  {"\x1b[15~", "[00 3F]"}, {"\x1b[17~", "[00 40]"}, {"\x1b[19~", "[00 42]"},
      {"\x1b[21~", "[00 44]"},
      {"\x1b[24~", ""},         // F12: no key of the game, and no stray bytes either
      {"\x1b", "[1B]"},         // a lone ESC
      {"\x1bx", "[1B][78]"},    // ESC then a letter: two keys
      {"Q", "[51]"},           {"B", "[42]"},          {"\r", "[0D]"},           {"\x7f", "[08]"},
      {"\x03", "[03]"},         // ^C is a key in raw mode, not a signal
      {"\xc3\xa9", "[82]"},     // e acute typed on a UTF-8 terminal is CP437 0x82
      {"\xe2\x82\xac", ""},     // the euro sign has no CP437 byte
  };
  PtyRun run({"keys"}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY\r\n"));
  std::size_t start = run.Output().size();
  std::string expected;
  for (const KeyCase& c : cases) {
    run.Type(c.typed);
    // A marker key after each case shows where its keys end.
    run.Type("!");
    expected += std::string(c.shown) + "[21]";
    ASSERT_TRUE(run.WaitFor(expected, start)) << "typed " << ::testing::PrintToString(c.typed) << "\ngot "
                                              << ::testing::PrintToString(run.Output().substr(start));
  }
  // ESC, a pause, then a letter: still two keys.
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitFor(expected + "[1B]", start));
  usleep(100000);
  run.Type("x");
  expected += "[1B][78]";
  ASSERT_TRUE(run.WaitFor(expected, start));
  run.Type("q");
  run.Finish();
  EXPECT_EQ(run.Output().substr(start), expected + "[71]" + kExitBytes + "\r\n");
}

TEST(ConsoleKeys, LocalLineIsEchoedAndEditedInRawMode) {
  PtyRun run({"line"}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY\r\n"));
  std::size_t start = run.Output().size();
  run.Type("Jo");
  run.Type("\x1b[A");  // an arrow means nothing in a line
  run.Type("x\x7f");
  run.Type("hn\r");
  ASSERT_TRUE(run.WaitFor("LINE<", start));
  run.Finish();
  EXPECT_EQ(run.Output().substr(start), "Jox\b \bhn\r\nLINE<John>\r\n" + kExitBytes);
}

TEST(ConsoleHangUp, ClosedTerminalTurnsTheConsoleNull) {
  char dir[] = "/tmp/dravlen-hangup-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/report";
  PtyRun run({"hangup", file}, "C.UTF-8");
  ASSERT_TRUE(run.WaitFor("READY"));
  run.CloseMaster();
  ShellReport report = run.Finish();
  EXPECT_TRUE(WIFEXITED(report.status) && WEXITSTATUS(report.status) == 0) << report.status;
  FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[64] = {};
  std::fgets(text, sizeof text, f);
  std::fclose(f);
  EXPECT_STREQ(text, "hung null nostop");
  unlink(file.c_str());
  rmdir(dir);
}

// ---------------------------------------------------------------------------
// No terminal at all: the console is null and its messages go to stderr.

TEST(NullConsole, MessagesGoToStderrAsPlainText) {
  const harness::Finished c =
      probe::RunWithoutTerminal({"null", "\x1b[1;31mYour configuration file does not exist!\x1b[0m"});
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.out, "");  // ConsoleWrite drops its text
  EXPECT_EQ(c.err, "Your configuration file does not exist!\nnull\n");
}

}  // namespace
