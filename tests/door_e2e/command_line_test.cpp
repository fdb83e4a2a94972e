// The command line and the configuration file as a BBS hands them over: the
// messages and the error log of every start that cannot go on, on the
// sysop's screen and, with no terminal, on stderr for the BBS's door log.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

// The names in `dir` that read `name` whatever their case.
std::vector<std::string> NamesLike(const harness::WorkDir& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.Path().c_str());
  if (d == nullptr) return found;
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  while (dirent* e = readdir(d))
    if (upper(e->d_name) == upper(name)) found.push_back(e->d_name);
  closedir(d);
  return found;
}

struct StartCase {
  const char* name;
  std::function<void(const harness::WorkDir&)> setUp;
  std::vector<std::string> args;
  std::vector<std::string> messages;  // the lines on the sysop's screen, in order
  std::string log;                     // DRAVLEN.ERR afterwards ("" = none)
  bool unprivileged = false;  // run as nobody: root reads a file of mode 000
  bool rendered = false;      // the console's rows are checked too, each line on its own
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> TenLines() {
  std::vector<std::string> lines = harness::ConfigLines{}.Lines();
  lines.resize(10);
  return lines;
}

const std::string kHundredKb(100 * 1024, 'x');

std::vector<StartCase> StartCases() {
  auto config = [](const harness::WorkDir& dir) { harness::WriteConfig(dir); };
  auto withDoorSys = [](const harness::WorkDir& dir) {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  };
  return {
      {"NoArgument", config, {}, {"You must specify a configuration file!"}, ""},
      {"MissingFile", config, {"NOSUCH.CFG"}, {"Your configuration file does not exist!"}, ""},
      {"Directory",
       [](const harness::WorkDir& dir) { dir.Write("FOLDER.CFG/inside", ""); },
       {"FOLDER.CFG"},
       {"Your configuration file does not exist!"},
       ""},
      {"TenLines",
       [](const harness::WorkDir& dir) { dir.WriteLines("DRAVLEN.CFG", TenLines()); },
       {"DRAVLEN.CFG"},
       {"", "UNEXPECTED ERROR: # 62 "},
       ErrLog(62, ConfigLog)},
      {"Empty",
       [](const harness::WorkDir& dir) { dir.Write("DRAVLEN.CFG", ""); },
       {"DRAVLEN.CFG"},
       {"", "UNEXPECTED ERROR: # 62 "},
       ErrLog(62, ConfigLog)},
      {"OneLineOf100KbWithoutLineEnd",
       [](const harness::WorkDir& dir) { dir.Write("DRAVLEN.CFG", kHundredKb); },
       {"DRAVLEN.CFG"},
       {"", "UNEXPECTED ERROR: # 62 "},
       ErrLog(62, ConfigLog)},
      // A long unused line is read past: line 3 still names the dropfile.
      {"Line2Of100Kb",
       [](const harness::WorkDir& dir) {
         harness::ConfigLines lines;
         lines.line2 = kHundredKb;
         lines.dropfilePath = "NODE9/DOOR.SYS";
         harness::WriteConfig(dir, lines);
       },
       {"DRAVLEN.CFG"},
       {"Your BBS dropfile is missing"},
       ""},
      {"Unreadable",
       [](const harness::WorkDir& dir) {
         harness::WriteConfig(dir);
         chmod(dir.PathOf("DRAVLEN.CFG").c_str(), 0);
       },
       {"DRAVLEN.CFG"},
       {"", "UNEXPECTED ERROR: # 70 ", "DRAVLEN.CFG: Permission denied"},
       ErrLog(70, ConfigLog) + "DRAVLEN.CFG: Permission denied\r\n",
       true},
      {"MissingDropfile",
       [](const harness::WorkDir& dir) {
         harness::ConfigLines lines;
         lines.dropfilePath = "NODE1/DOOR.SYS";
         harness::WriteConfig(dir, lines);
       },
       {"DRAVLEN.CFG"},
       {"Your BBS dropfile is missing"},
       ""},
      {"UnsupportedDropfile",
       [](const harness::WorkDir& dir) {
         harness::ConfigLines lines;
         lines.dropfilePath = "USERINFO.DAT";
         harness::WriteConfig(dir, lines);
         dir.Write("USERINFO.DAT", "JOHN DOE\r\n");
       },
       {"DRAVLEN.CFG"},
       {"Your BBS dropfile type is not supported by this game.",
        "DRAVLEN accepts CHAIN.TXT, DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS,",
        "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS."},
       ""},
      {"UnknownSwitch",
       config,
       {"DRAVLEN.CFG", "-fast"},
       {"Unknown switch on the command line: -fast", "Switches: /L  -D <dropfile>  -stdio  -socket <n>  -handle <n>",
        "          -connect <target>  -utf8"},
       "",
       false,
       true},
      {"SocketNotOpen",
       withDoorSys,
       {"DRAVLEN.CFG", "-socket", "7"},
       {"The -socket handle 7 is not an open socket."},
       ""},
      // fd 0 is open, but a terminal, not a socket.
      {"HandleOfATerminal",
       withDoorSys,
       {"DRAVLEN.CFG", "-handle", "0"},
       {"The -socket handle 0 is not an open socket."},
       ""},
  };
}

enum class Console { Pty, Null };

class StartTest : public ::testing::TestWithParam<std::tuple<StartCase, Console>> {};

TEST_P(StartTest, EndsWithItsMessageAndExitCodeZero) {
  const auto& [c, console] = GetParam();
  harness::WorkDir dir;
  c.setUp(dir);
  harness::RunOptions options{.program = "dravlen", .args = c.args, .workdir = dir.Path(),
                              .console = console == Console::Pty, .env = {{"DRAVLEN_RETRY_SECONDS", "0.5"}}};
  options.unprivileged = c.unprivileged;
  if (c.unprivileged) chmod(dir.Path().c_str(), 0777);
  harness::Program game(options);
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.TermSignal(), 0);
  EXPECT_EQ(game.ExitCode(), 0);

  if (console == Console::Pty) {
    std::string lines;
    for (const std::string& m : c.messages) lines += m + "\r\n";
    EXPECT_NE(game.ConsoleBytes().find(lines), std::string::npos) << game.Describe();
    // The screen shows it (the first 60 columns of the last line, which may wrap).
    const std::string& last = c.messages.back();
    EXPECT_TRUE(game.ConsoleScreen().Find(last.substr(0, std::min<size_t>(60, last.find_last_not_of(' ') + 1))).has_value())
        << game.Describe();
    if (c.rendered) {
      const harness::Screen& screen = game.ConsoleScreen();
      const auto first = screen.Find(c.messages.front());
      ASSERT_TRUE(first.has_value()) << screen.Dump();
      EXPECT_EQ(first->col, 1);
      for (std::size_t i = 0; i < c.messages.size(); ++i)
        EXPECT_TRUE(screen.RowIs(first->row + static_cast<int>(i), c.messages[i]));
    }
  } else {
    // A null console: the same lines, plain, on stderr.
    std::string lines;
    for (const std::string& m : c.messages) lines += m + "\n";
    EXPECT_EQ(game.Output(), lines);
  }
  if (c.log.empty()) {
    EXPECT_TRUE(NamesLike(dir, "DRAVLEN.ERR").empty());
  } else {
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), c.log);
  }
  // Nothing of a visit was saved.
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), "");
  EXPECT_FALSE(dir.Exists("TOPTEN.ANS"));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartTest,
                         ::testing::Combine(::testing::ValuesIn(StartCases()),
                                            ::testing::Values(Console::Pty, Console::Null)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Console::Pty ? "OnThePty" : "OnStderr");
                         });

// DRAVLEN.ERR holds the last fatal error only, under the name it was found
// with: a log a DOS copy left as dravlen.err is replaced, not joined by a
// second file.
TEST(ErrorLogTest, HoldsTheLastFatalErrorOnly) {
  harness::WorkDir dir;
  dir.Write("dravlen.err", "UNEXPECTED ERROR: # 57 \r\nan older\r\nlog\r\n");
  dir.WriteLines("TEN.CFG", TenLines());
  harness::ConfigLines chain;
  chain.dropfilePath = "CHAIN.TXT";
  harness::WriteConfig(dir, chain, "CHAIN.CFG");
  std::string chainText = harness::DropfileText(harness::DropfileFormat::ChainTxt, {});
  // 19 lines: the file ends before line 20, the last one read.
  std::vector<std::string> lines;
  for (size_t at = 0, n = 0; n < 19; ++n) {
    const size_t end = chainText.find("\r\n", at);
    lines.push_back(chainText.substr(at, end - at));
    at = end + 2;
  }
  dir.WriteLines("CHAIN.TXT", lines);

  struct Run {
    const char* config;
    std::string log;
  } const runs[] = {{"TEN.CFG", ErrLog(62, ConfigLog)}, {"CHAIN.CFG", ErrLog(62, DropfileLog)}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.config);
    harness::Program game({.program = "dravlen", .args = {run.config}, .workdir = dir.Path(), .env = {}});
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    EXPECT_NE(game.ConsoleBytes().find("\r\nUNEXPECTED ERROR: # 62 \r\n"), std::string::npos) << game.Describe();
    EXPECT_EQ(NamesLike(dir, "DRAVLEN.ERR"), std::vector<std::string>{"dravlen.err"});
    EXPECT_EQ(dir.Read("dravlen.err"), run.log);
  }
  // A third, later in the start: an empty jackpot file, with a caller on the
  // line who is told nothing.
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  dir.Write("JACKPOT.DVL", "");
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(game.CallerBytes(), "");
  EXPECT_EQ(NamesLike(dir, "DRAVLEN.ERR"), std::vector<std::string>{"dravlen.err"});
  EXPECT_EQ(dir.Read("dravlen.err"), ErrLog(62, JackpotLog));
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), "");
}

// Only the whole word /L asks for local play; a configuration under a path
// holding "/l" (as /usr/local/... does) is a remote session like any other.
TEST(LocalSwitchTest, OnlyTheWholeWordSelectsLocalPlay) {
  harness::WorkDir dir;
  harness::ConfigLines lines;
  lines.dropfilePath = harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  const std::string config = harness::WriteConfig(dir, lines, "usr/local/bbs/door.cfg");
  {
    harness::RunOptions remote = SocketNode(dir);
    remote.args[0] = config;
    harness::Program game(remote);
    ASSERT_TRUE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY] to continue..."));
    EXPECT_TRUE(game.WaitForText(Side::Console, 25, 1, "JOHN DOE  (38400)"));
    game.HangUpCaller();
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
  }
  for (const char* word : {"/l", "-L"}) {
    SCOPED_TRACE(word);
    harness::RunOptions local = SocketNode(dir);
    local.args = {config, word, "-socket", "3"};
    harness::Program game(local);
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
    game.SendConsole("\r");  // no name: the program ends without a word
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    EXPECT_EQ(game.CallerBytes(), "") << "local play opened the caller's line";
  }
}

}  // namespace
}  // namespace doore2e
