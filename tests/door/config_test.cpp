// The command line and the configuration file, in-process and through the
// real program started as a BBS starts it.
#include <sys/stat.h>

#include "common/numbers.h"
#include "game/door/error_guard.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::ConfigLinesOfLog;
using doortest::DoorTest;
using doortest::ErrLog;

// --- The command line -----------------------------------------------------

struct CommandCase {
  // Becomes the last part of the gtest test name, so it must be unique in the table and hold just
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;  // argv[1...]
  // The test compares the whole record, so a field the case leaves at its default also proves that
  // no other switch was set by mistake.
  CommandLine expected;
};

// Starts from a default CommandLine, sets the path and lets fill change the rest. The parameter is
// a plain function pointer, so the lambdas in the table cannot capture anything; null means that
// the path is the sole difference from the defaults.
CommandLine Expect(std::string path, void (*fill)(CommandLine&) = nullptr) {
  CommandLine c;
  c.ConfigPath = std::move(path);
  if (fill) fill(c);
  return c;
}

// When a switch lacks a usable value, BadSwitch holds the switch and not the value: "-socket", "x"
// gives "-socket". With two bad words the first one stays, so "extra", "-x" gives "extra".
// Switches match in either case, but BadSwitch keeps the spelling as typed.
const CommandCase CommandCases[] = {
    {"NoArguments", {}, Expect("")},
    {"PathAlone", {"door.cfg"}, Expect("door.cfg")},
    {"PathWithBlanksAsGiven", {"/srv/my bbs/Door.Cfg"}, Expect("/srv/my bbs/Door.Cfg")},
    {"PathEndsAtCarriageReturn", {"door.cfg\rjunk"}, Expect("door.cfg")},
    {"SlashL", {"door.cfg", "/L"}, Expect("door.cfg", [](CommandLine& c) { c.Local = true; })},
    {"DashLowerL", {"door.cfg", "-l"}, Expect("door.cfg", [](CommandLine& c) { c.Local = true; })},
    {"PathHoldingSlashLIsNoSwitch", {"/usr/local/bbs/door.cfg"}, Expect("/usr/local/bbs/door.cfg")},
    {"LongerWordIsNoL", {"door.cfg", "/Local"},
     Expect("door.cfg", [](CommandLine& c) { c.BadSwitch = "/Local"; })},
    {"DropfileOverride", {"door.cfg", "-D", "/bbs/node3/DOOR.SYS"},
     Expect("door.cfg", [](CommandLine& c) { c.DropfileOverride = "/bbs/node3/DOOR.SYS"; })},
    {"DropfileOverrideWithoutPath", {"door.cfg", "/d"},
     Expect("door.cfg", [](CommandLine& c) { c.BadSwitch = "/d"; })},
    {"StdioAndUtf8AnyCase", {"door.cfg", "-STDIO", "/UtF8"},
     Expect("door.cfg", [](CommandLine& c) { c.Stdio = c.Utf8 = true; })},
    {"Socket", {"door.cfg", "-socket", "5"}, Expect("door.cfg", [](CommandLine& c) { c.SocketHandle = 5; })},
    {"HandleIsSocket", {"door.cfg", "/HANDLE", "7", "/l"},
     Expect("door.cfg", [](CommandLine& c) { c.SocketHandle = 7; c.Local = true; })},
    {"SocketWithoutNumber", {"door.cfg", "-socket", "x"},
     Expect("door.cfg", [](CommandLine& c) { c.BadSwitch = "-socket"; })},
    {"Connect", {"door.cfg", "-connect", "bbs.example:2323"},
     Expect("door.cfg", [](CommandLine& c) { c.ConnectTarget = "bbs.example:2323"; })},
    {"StrayWord", {"door.cfg", "extra", "-x"}, Expect("door.cfg", [](CommandLine& c) { c.BadSwitch = "extra"; })},
    {"LoneDash", {"door.cfg", "-"}, Expect("door.cfg", [](CommandLine& c) { c.BadSwitch = "-"; })},
};

// Does not derive from DoorTest, so nothing resets Switches between cases; the test relies on
// ParseCommandLine to do that.
class CommandLineTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTable, TakesTheWordsApart) {
  const CommandCase& c = GetParam();
  // Stands for argv[0]. The words of the case follow from index 1, as they would in main.
  std::vector<std::string> words = {"dravlen"};
  words.insert(words.end(), c.args.begin(), c.args.end());
  // Holds pointers into the strings of words, so words must not grow or change once this is
  // filled.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // Ends the array as main's argv ends. It is not counted in the argc passed below, which is
  // words.size().
  argv.push_back(nullptr);
  Switches.Local = true;  // left over from nothing: every parse starts afresh
  ParseCommandLine(static_cast<int>(words.size()), argv.data());
  const CommandLine& e = c.expected;
  EXPECT_EQ(Switches.ConfigPath, e.ConfigPath);
  EXPECT_EQ(Switches.Local, e.Local);
  EXPECT_EQ(LocalModeRequested(), e.Local);
  EXPECT_EQ(Switches.Stdio, e.Stdio);
  EXPECT_EQ(Switches.SocketHandle, e.SocketHandle);
  EXPECT_EQ(Switches.ConnectTarget, e.ConnectTarget);
  EXPECT_EQ(Switches.DropfileOverride, e.DropfileOverride);
  EXPECT_EQ(Switches.Utf8, e.Utf8);
  EXPECT_EQ(Switches.BadSwitch, e.BadSwitch);
}

INSTANTIATE_TEST_SUITE_P(Words, CommandLineTable, ::testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Reading the file -----------------------------------------------------

const std::vector<std::string> ElevenLines = {
    "Harness BBS", "unused", "/bbs/node1/DOOR.SYS", "TOPTEN.ANS", "TOPTEN.TXT", "  3F8 ", "4", "y", "Yes", "", "30",
};

// Adds nothing to DoorTest but a suite name. Each test gets its own directory, and Config and
// Switches at their defaults.
class ConfigFile : public DoorTest {};

// Reads the same eleven lines with CR LF, LF and CR alone. A reader that took CR LF for two line
// ends would find an empty second line and fail at Line2.
TEST_F(ConfigFile, ElevenLinesAsTheyAreWithAnyLineEnd) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const std::string& line : ElevenLines) text += line + end;
    text += std::string("this twelfth line is never read\x1a") + end;
    // The blank in the file name checks that the path is opened as one piece.
    Switches.ConfigPath = dir.Write("door cfg.txt", text);
    ReadConfig();
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    EXPECT_EQ(Config.BbsName, "Harness BBS");
    EXPECT_EQ(Config.Line2, "unused");
    EXPECT_EQ(Config.DropfilePath, "/bbs/node1/DOOR.SYS");
    EXPECT_EQ(Config.AnsiBulletinPath, "TOPTEN.ANS");
    EXPECT_EQ(Config.PlainBulletinPath, "TOPTEN.TXT");
    // The blanks around the port stay. Reading does not trim the line; whoever uses the setting
    // has to allow for them.
    EXPECT_EQ(Config.PortSetting, "  3F8 ");
    EXPECT_EQ(Config.IrqSetting, "4");
    EXPECT_EQ(Config.UseFossil, "y");
    EXPECT_EQ(Config.HardwareFlowControl, "Yes");
    EXPECT_EQ(Config.Line10, "");
    EXPECT_EQ(Config.PurgeDays, 30);
  }
}

TEST_F(ConfigFile, LastLineNeedsNoLineEndAndBinaryBytesPass) {
  std::string text;
  // The number first: as paths, the lines end at their NUL, and bulletins
  // that name the dropfile are refused.
  for (int i = 1; i <= 10; ++i) text += "line" + std::to_string(i) + std::string("\x00\xDB\x1b", 3) + "\r\n";
  text += "7";  // line 11 without a line end
  Switches.ConfigPath = dir.Write("binary.cfg", text);
  ReadConfig();
  // The length has to be given, since a literal with a NUL in it would otherwise stop there: 5
  // bytes of "line1" plus 3 binary bytes make 8.
  EXPECT_EQ(Config.BbsName, std::string("line1\x00\xDB\x1b", 8));
  EXPECT_EQ(Config.PurgeDays, 7);
}

// Lines far beyond a usual fixed buffer must neither be cut nor spill into the next line.
// PurgeDays, which comes after the 300 KiB line, shows that the line count still holds.
TEST_F(ConfigFile, HugeLinesAreReadWhole) {
  const std::string big(100 * 1024, 'B');
  std::vector<std::string> lines = ElevenLines;
  lines[0] = big;
  lines[9] = std::string(300 * 1024, 'x');
  Switches.ConfigPath = dir.WriteLines("big.cfg", lines, "\r\n");
  ReadConfig();
  EXPECT_EQ(Config.BbsName, big);
  EXPECT_EQ(Config.Line10.size(), 300u * 1024);
  EXPECT_EQ(Config.PurgeDays, 30);
}

// A leading number counts and the text after it is dropped, so "  45 days" gives 45. Text without
// a number gives 0 and not an error, a minus sign is kept, and &H starts a hexadecimal number, so
// &H10 is 16.
TEST_F(ConfigFile, PurgeDaysIsTheNumberAtTheStartOfLine11) {
  struct {
    const char* line;
    double days;
  } const cases[] = {{"30", 30}, {"no digits", 0}, {"", 0}, {"  45 days", 45}, {"-3", -3}, {"&H10", 16}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = ElevenLines;
    lines[10] = c.line;
    Switches.ConfigPath = dir.WriteLines("door.cfg", lines);
    ReadConfig();
    EXPECT_EQ(Config.PurgeDays, c.days) << c.line;
  }
}

// 3000000000 would still fit 32 bits without a sign, so the limit tested here is the signed one,
// 2147483647.
TEST_F(ConfigFile, PurgeDaysBeyond32BitsIsOverflow) {
  std::vector<std::string> lines = ElevenLines;
  lines[10] = "3000000000";
  Switches.ConfigPath = dir.WriteLines("door.cfg", lines);
  // EXPECT_EXIT runs ReadConfig in a child process, since it ends the program. The exit code is 0
  // even for an error, so the message on stderr is what tells the failure apart.
  EXPECT_EXIT(ReadConfig(), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 6 ");
  // The child wrote the log into the working directory it shares with this process, which is why
  // it can be read here.
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(6, ConfigLinesOfLog));
}

// A refusal by permissions is no lock to wait for: error 70 at once, the
// file and the reason after the guard's lines.
TEST_F(ConfigFile, UnreadableFileIsError70AtOnceNamingIt) {
  // Replaces the fixture's 0.3 so that a wait would be plainly noticeable. TearDown removes the
  // variable again.
  setenv("DRAVLEN_RETRY_SECONDS", "30", 1);
  const std::string path = dir.WriteLines("door.cfg", ElevenLines);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Opens the directory to other users, because the child may have become one and must still
  // create DRAVLEN.ERR there.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  Switches.ConfigPath = path;
  // The change of user happens in the child and leaves the test process as it was. If it fails,
  // the child exits with 3, which the expected code 0 turns into a test failure.
  EXPECT_EXIT(
      {
        // root reads anything: become nobody to see what a sysop's node sees
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
        ReadConfig();
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 70 \n+.*door.cfg: Permission denied");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, ConfigLinesOfLog) + path + ": Permission denied\r\n");
}

// --- The program started as a BBS starts it --------------------------------

struct DoorRun {
  // 0 for the error endings tested here too, so a test has to look at the output or the log to
  // tell how the run went.
  int exitCode;
  std::string output;  // stdout and stderr: the messages of a null console
};

// Runs the program to its end without a console. It uses EXPECT_TRUE because the ASSERT macros
// need a function that returns void; after a timeout it therefore still returns whatever was
// gathered.
DoorRun RunDoor(const harness::WorkDir& dir, const std::vector<std::string>& args) {
  harness::Program game({.program = "dravlen", .args = args, .workdir = dir.Path(), .console = false});
  EXPECT_TRUE(game.WaitForExit());
  return {game.ExitCode(), game.Output()};
}

TEST(ConfigProgram, MessagesBeforeAnyFileIsRead) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  // Makes folder.cfg a directory by putting a file in it.
  dir.Write("folder.cfg/x", "");
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string output;
  } const cases[] = {
      {"no argument", {}, "You must specify a configuration file!\n"},
      {"missing file", {"NOSUCH.CFG"}, "Your configuration file does not exist!\n"},
      {"a directory", {"folder.cfg"}, "Your configuration file does not exist!\n"},
      {"/L first names a file /L", {"/L", "DRAVLEN.CFG"}, "Your configuration file does not exist!\n"},
      {"unknown switch", {"DRAVLEN.CFG", "-fast"},
       "Unknown switch on the command line: -fast\n"
       "Switches: /L  -D <dropfile>  -stdio  -socket <n>  -handle <n>\n"
       "          -connect <target>  -utf8\n"},
  };
  // The cases share one directory, and none may leave a log in it. The word after the program name
  // is taken as the path even when it looks like a switch, hence the "/L" case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorRun run = RunDoor(dir, c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
  }
}

TEST(ConfigProgram, TenLinesEndWithError62AndTheLogHoldsOnlyTheLastError) {
  harness::WorkDir dir;
  std::vector<std::string> lines = harness::ConfigLines{}.Lines();
  lines.resize(10);
  dir.WriteLines("TEN.CFG", lines);
  std::vector<std::string> overflowing = harness::ConfigLines{}.Lines();
  // Exponents are understood: 1E12 is 1000000000000, beyond 32 bits, hence error 6 and not the
  // number 1.
  overflowing[10] = "1E12";
  dir.WriteLines("BIG.CFG", overflowing);
  dir.Write("EMPTY.CFG", "");
  // A log left by a DOS copy of the game, under a lower-case name.
  dir.Write("dravlen.err", "UNEXPECTED ERROR: # 57 \r\nold\r\nlines\r\nhere\r\n");

  DoorRun run = RunDoor(dir, {"TEN.CFG"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "\nUNEXPECTED ERROR: # 62 \n");
  EXPECT_EQ(dir.Read("dravlen.err"), ErrLog(62, ConfigLinesOfLog));
  // The existing lower-case log is reused, so no second one may appear under the upper-case name.
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));

  // Runs in the same directory as before. The log must now hold error 6 alone, with nothing left
  // of error 62, and the EMPTY.CFG run below turns it back to 62.
  run = RunDoor(dir, {"BIG.CFG"});
  EXPECT_EQ(run.output, "\nUNEXPECTED ERROR: # 6 \n");
  EXPECT_EQ(dir.Read("dravlen.err"), ErrLog(6, ConfigLinesOfLog));

  run = RunDoor(dir, {"EMPTY.CFG"});
  EXPECT_EQ(dir.Read("dravlen.err"), ErrLog(62, ConfigLinesOfLog));
}

TEST(ConfigProgram, LocalModeOnlyFromTheWholeWord) {
  harness::WorkDir dir;
  // A configuration under a path holding "/L" once upper-cased: a remote
  // session, which looks for its dropfile (there is none).
  harness::ConfigLines config;
  // Names a file that does not exist. The message about the missing dropfile is then the sign that
  // the session was taken as remote.
  config.dropfilePath = "NODE1.DROP/DOOR.SYS";
  const std::string path = harness::WriteConfig(dir, config, "usr/local/bbs/door.cfg");
  DoorRun run = RunDoor(dir, {path});
  EXPECT_EQ(run.output, "Your BBS dropfile is missing\n");

  // The same configuration with /l asks the sysop for a name.
  harness::Program local({.program = "dravlen", .args = {path, "/l"}, .workdir = dir.Path()});
  // The same missing dropfile does not matter in local mode, so the prompt for a name proves that
  // /l was seen. Unlike RunDoor, this run keeps its console, where the prompt appears.
  ASSERT_TRUE(local.WaitForTextAnywhere(harness::Side::Console, "Enter Your Name:"));
  local.SendConsole("\r");  // no name: the program ends without a word
  ASSERT_TRUE(local.WaitForExit());
  EXPECT_EQ(local.ExitCode(), 0);
}

}  // namespace
