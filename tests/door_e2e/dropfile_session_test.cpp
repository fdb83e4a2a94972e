// Sessions started from the dropfile alone, as today's BBSes start a door:
// DOOR32.SYS naming the caller's socket, stdio or a local session; a caller
// without ANSI turned away; a name with an escape sequence made harmless.
#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

// A configuration whose port lines lead nowhere: if the game used them
// instead of the dropfile's connection it would stop at once.
harness::ConfigLines Door32Config() {
  harness::ConfigLines lines;
  lines.dropfilePath = "DOOR32.SYS";
  lines.port = "9";
  lines.useFossil = "Y";
  return lines;
}

// DOOR32.SYS lines: comm type, handle, speed, BBS, record, real name, handle
// name, security, minutes, emulation, node.
std::string Door32(const std::string& type, const std::string& handle, const std::string& lineEnd,
                   const std::string& bbs, const std::string& minutes) {
  const std::vector<std::string> lines = {type, handle, "38400", bbs, "7", "John Q Public", "JQP", "30", minutes,
                                          "1", "2"};
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

struct SocketSession {
  const char* name;
  std::string dropfile;
  int fd;  // where the BBS left the caller's socket
};

void PrintTo(const SocketSession& s, std::ostream* os) { *os << s.name; }

class Door32SocketTest : public ::testing::TestWithParam<SocketSession> {};

// No switch on the command line: line 2 names the socket.
TEST_P(Door32SocketTest, PlaysWithTheCallerOnTheNamedSocket) {
  const SocketSession& s = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir, Door32Config());
  dir.Write("DOOR32.SYS", s.dropfile);
  harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG"}, .workdir = dir.Path(),
                         .caller = harness::CallerKind::Socket, .socketFd = s.fd, .env = {}});
  ASSERT_TRUE(PassTitle(game));
  // The handle name, not the real name, is the player; the sysop sees it.
  EXPECT_TRUE(game.WaitForText(Side::Console, 25, 1, "JQP  (38400)"));
  ASSERT_TRUE(game.WaitFor([&] { return game.ConsoleScreen().Text(25, 73, 1) != " "; },
                           "the minutes left on the sysop's status line"));
  // Two hours granted are one: the minutes left start from 60.
  const double minutes = std::stod(game.ConsoleScreen().Text(25, 70, 5));
  EXPECT_LE(minutes, 60.0);
  EXPECT_GT(minutes, 59.0);
  ASSERT_TRUE(PlayHands(game, 2));
  ASSERT_TRUE(Press(game, "q"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_TRUE(game.CallerScreen().Shows(5, 25, "Thank you for playing DRAVLEN!"));
  const auto mine = RecordsNamed(dir.Read("DRAVLEN.USR"), "JQP");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].handsToday, 2);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(10002));
}

INSTANTIATE_TEST_SUITE_P(
    Bbses, Door32SocketTest,
    ::testing::Values(SocketSession{"MysticStyle", Door32("2", "3", "\r\n", "Mystic BBS v1.12 A48", "60"), 3},
                      // LF line ends, another descriptor, more time than an hour
                      SocketSession{"EnigmaStyle", Door32("2", "5", "\n", "ENiGMA 1/2 BBS", "120"), 5}),
    [](const auto& info) { return std::string(info.param.name); });

// A handle of 0 or less: the caller is on the program's stdin and stdout.
TEST(Door32StdioTest, HandleZeroOrLessPlaysOnStdio) {
  for (const char* handle : {"-1", "0"}) {
    SCOPED_TRACE(handle);
    harness::WorkDir dir;
    harness::WriteConfig(dir, Door32Config());
    dir.Write("DOOR32.SYS", Door32("2", handle, "\r\n", "Mystic BBS v1.12 A48", "60"));
    harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG"}, .workdir = dir.Path(),
                           .caller = harness::CallerKind::Stdio, .env = {}});
    ASSERT_TRUE(PassTitle(game));
    ASSERT_TRUE(PlayHands(game, 1));
    ASSERT_TRUE(Press(game, "q"));
    ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(game, "n"));
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    EXPECT_TRUE(game.CallerScreen().Shows(7, 24, "Now returning you to Harness BBS!")) << game.Describe();
    EXPECT_EQ(game.Output(), "") << "nothing but the game reaches the BBS's log";
    ASSERT_EQ(RecordsNamed(dir.Read("DRAVLEN.USR"), "JQP").size(), 1u);
  }
}

// Comm type 0: the sysop plays at the console; the descriptor the BBS left
// open is not the game's business.
TEST(Door32LocalTest, CommTypeZeroOpensNoPort) {
  harness::WorkDir dir;
  harness::WriteConfig(dir, Door32Config());
  dir.Write("DOOR32.SYS", Door32("0", "3", "\r\n", "Mystic BBS v1.12 A48", "60"));
  harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG"}, .workdir = dir.Path(),
                         .caller = harness::CallerKind::Socket, .env = {}});
  ASSERT_TRUE(PassTitle(game, Side::Console));
  ASSERT_TRUE(PlayHands(game, 1, 0, Side::Console));
  ASSERT_TRUE(Press(game, "q", Side::Console));
  ASSERT_TRUE(game.WaitForText(Side::Console, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n", Side::Console));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(game.CallerBytes(), "");
  EXPECT_TRUE(game.ConsoleScreen().Shows(5, 25, "Thank you for playing DRAVLEN!")) << game.Describe();
  ASSERT_EQ(RecordsNamed(dir.Read("DRAVLEN.USR"), "JQP").size(), 1u);
}

// DOOR.SYS line 20 "NG": no ANSI graphics. Both sides are told; nothing of a
// visit is written.
TEST(AnsiCheckTest, NoGraphicsStopsBeforeTheVisit) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller caller;
  caller.ansi = false;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller);
  dir.Write("DRAVLEN.USR", RecordBytes("JOHN DOE", TodayUtc(), 500, 9, 1));
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_NE(game.ConsoleBytes().find("This game requires ANSI!\r\n"), std::string::npos) << game.Describe();
  EXPECT_EQ(game.CallerBytes(), "This game requires ANSI!");
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), RecordBytes("JOHN DOE", TodayUtc(), 500, 9, 1));
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
  EXPECT_FALSE(dir.Exists("TOPTEN.ANS"));
  EXPECT_FALSE(dir.Exists("TOPTEN.ASC"));
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
}

// A name carrying control bytes (an escape sequence, a bell) arrives without
// them: on the sysop's status line, in the user file and in the bulletin that
// other callers are shown.
TEST(DropfileNameTest, ControlBytesNeverReachScreensOrFiles) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller caller;
  caller.firstName = "EVIL\x1b[2J\x1b[5;31mNAME\x07";
  caller.lastName = "";
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller);
  const std::string clean = "EVIL[2J[5;31mNAME";
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY] to continue..."));
  ASSERT_TRUE(game.WaitForText(Side::Console, 25, 76, "min."));
  EXPECT_TRUE(game.ConsoleScreen().Shows(25, 1, clean + "  (38400)")) << game.Describe();
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(Press(game, "q"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "y"));
  ASSERT_TRUE(game.WaitForTextAnywhere(Side::Caller, "Press <ANY KEY> to continue..."));
  // Place 1 of the bulletin as the caller sees it.
  EXPECT_TRUE(game.CallerScreen().Shows(9, 8, clean + "  ")) << game.Describe();
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  const std::string users = dir.Read("DRAVLEN.USR");
  EXPECT_EQ(users, RecordBytes(clean, TodayUtc(), 200, 0, 0));
  EXPECT_EQ(dir.Read("TOPTEN.ASC").find('\x1b'), std::string::npos);
  EXPECT_EQ(dir.Read("TOPTEN.ASC").find('\x07'), std::string::npos);
  EXPECT_NE(dir.Read("TOPTEN.ANS").find(clean), std::string::npos);
  EXPECT_EQ(dir.Read("TOPTEN.ANS").find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace doore2e
