// The sysop's terminal around a run of the real program: its settings come
// back after every way out, row 25 belongs to the status line alone, and the
// screen is left ready for the shell: no scrolling region, plain attributes,
// no status row, the cursor at column 1 of a fresh line below the last text.
//
// The console's pty starts with a sysop's own settings, which are read on it
// while the program runs and after the last of it has let go.
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

using harness::Program;

// A sysop's own settings, not a new pty's: what comes back must be these. Set
// on a scratch pty and read back, as the kernel keeps them.
termios SysopSettings() {
  termios mine{};
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return mine;
  }
  tcgetattr(slave, &mine);
  mine.c_iflag |= IXANY;
  mine.c_lflag |= ECHOPRT;
  mine.c_cc[VERASE] = 0x08;
  mine.c_cc[VMIN] = 4;
  tcsetattr(slave, TCSANOW, &mine);
  tcgetattr(slave, &mine);
  close(slave);
  close(master);
  return mine;
}

::testing::AssertionResult Shows(Program& door, const std::string& utf8) {
  return door.WaitForTextAnywhere(Side::Console, utf8, 10);
}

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
  std::function<void(Program&)> drive;
};

void PrintTo(const Exit& e, std::ostream* os) { *os << e.name; }

void ToTheMachine(Program& door) {
  ASSERT_TRUE(Shows(door, "Enter Your Name:"));
  door.SendConsole("THE SYSOP\r");
  ASSERT_TRUE(Shows(door, "Use this name? (Y/N)"));
  door.SendConsole("y");
  ASSERT_TRUE(Shows(door, "Press [ANY KEY] to continue..."));
  door.SendConsole("x");
  ASSERT_TRUE(Shows(door, "GAME OVER"));
  // Raw while the game runs, so the comparison at the end means something.
  EXPECT_EQ(door.ConsoleSettings().c_lflag & (ICANON | ECHO | ISIG), 0u);
  // The status line stands while the visit is on.
  EXPECT_TRUE(door.ConsoleScreen().Shows(25, 1, "THE SYSOP  (LOCAL)")) << door.ConsoleScreen().Dump();
  EXPECT_TRUE(door.ConsoleScreen().Shows(25, 76, "min.")) << door.ConsoleScreen().Dump();
}

const Exit kExits[] = {
    {"NormalQuit", false,
     [](Program& door) {
       ToTheMachine(door);
       door.SendConsole(" \r\rq");  // a hand, then Q: local keys typed ahead are kept
       ASSERT_TRUE(Shows(door, "(Y/N)"));
       door.SendConsole("n");
       ASSERT_TRUE(Shows(door, "Thank you for playing DRAVLEN!"));
     }},
    {"FatalError", true, [](Program& door) { ASSERT_TRUE(Shows(door, "UNEXPECTED ERROR: # 62")); }},
    // With the status line up: I with no PLAYER.DOC ends through the log.
    {"FatalErrorAtTheMachine", false,
     [](Program& door) {
       ToTheMachine(door);
       door.SendConsole("i");
       ASSERT_TRUE(Shows(door, "UNEXPECTED ERROR: # 53"));
     }},
    {"SigtermAtTheMachine", false,
     [](Program& door) {
       ToTheMachine(door);
       door.Signal(SIGTERM);
       ASSERT_TRUE(Shows(door, "Thank you for playing DRAVLEN!"));
     }},
    {"SigtermAtTheNamePrompt", false,
     [](Program& door) {
       ASSERT_TRUE(Shows(door, "Enter Your Name:"));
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
  const termios mine = SysopSettings();
  harness::RunOptions options = LocalNode(dir);
  options.consoleSettings = mine;
  Program door(options);
  e.drive(door);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0) << door.Describe();
  EXPECT_TRUE(SameTermios(door.ConsoleSettings(), mine)) << "the terminal's settings were not restored";
  EXPECT_TRUE(OnlyTheStatusLineWritesRow25(door.ConsoleBytes()));
  EXPECT_TRUE(LeftReadyForTheShell(door.ConsoleBytes()));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SysopTerminalTest, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
