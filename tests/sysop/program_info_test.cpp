// --help, -h and --version on the three programs, through the real binaries,
// in a game directory with an old user file: the answer on stdout, exit 0,
// and not a byte of the directory read into a game, converted or created.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

// An old 72-byte record: RECSHIFT would make it 73 bytes.
std::string OldRecord() { return harness::OldRecordBytes("ANN", "01-15-1996", 200, 10, 2); }

// A game directory a sysop might ask in.
void FillGameDirectory(const harness::WorkDir& dir) {
  dir.Write("DRAVLEN.USR", OldRecord());
  dir.Write("JACKPOT.DVL", " 12345 \r\n");
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
}

enum class Answer { Usage, Version };

struct QuestionCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  Answer answer;
  std::vector<std::string> mentions;  // texts the usage must hold
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kDravlenUsage = {
    "Usage: dravlen CONFIG [switches]", "/L", "-D PATH", "-stdio", "-socket N", "-handle N",
    "-connect HOST:PORT", "-connect PATH", "-utf8", "--version", "CHAIN.TXT", "DOOR.SYS", "DOOR32.SYS",
    "DORINFOx.DEF", "CALLINFO.BBS", "INFO.BBS", "SFDOOR.DAT", "PCBOARD.SYS", "DRAVLEN.USR", "JACKPOT.DVL",
    "PLAYER.DOC", "DRAVLEN.ERR", "working directory"};
const std::vector<std::string> kRecshiftUsage = {"Usage: recshift", "DRAVLEN.USR", "DRAVLEN.TMP",
                                                 "72-byte", "73-byte", "changes nothing", "--version"};
const std::vector<std::string> kOddsUsage = {"Usage: dravlen-odds", "--jackpot N", "--threads N", "--json",
                                             "--version", "Exit status"};

const QuestionCase kQuestions[] = {
    {"DravlenHelp", "dravlen", {"--help"}, Answer::Usage, kDravlenUsage},
    {"DravlenH", "dravlen", {"-h"}, Answer::Usage, kDravlenUsage},
    {"DravlenVersion", "dravlen", {"--version"}, Answer::Version, {}},
    // The first word decides: what follows is not a game's command line.
    {"DravlenHelpBeforeAConfiguration", "dravlen", {"--help", "DRAVLEN.CFG", "-stdio"}, Answer::Usage,
     kDravlenUsage},
    {"RecshiftHelp", "recshift", {"--help"}, Answer::Usage, kRecshiftUsage},
    {"RecshiftH", "recshift", {"-h"}, Answer::Usage, kRecshiftUsage},
    {"RecshiftVersion", "recshift", {"--version"}, Answer::Version, {}},
    // RECSHIFT takes no arguments: any at all converts nothing.
    {"RecshiftAnyArgument", "recshift", {"DRAVLEN.USR"}, Answer::Usage, kRecshiftUsage},
    {"RecshiftUnknownSwitch", "recshift", {"-x"}, Answer::Usage, kRecshiftUsage},
    {"OddsHelp", "dravlen-odds", {"--help"}, Answer::Usage, kOddsUsage},
    {"OddsH", "dravlen-odds", {"-h"}, Answer::Usage, kOddsUsage},
    {"OddsVersion", "dravlen-odds", {"--version"}, Answer::Version, {}},
    {"OddsVersionBeforeBadInput", "dravlen-odds", {"--version", "Z"}, Answer::Version, {}},
    // After good options the odds tool still answers, as most tools do.
    {"OddsHelpAfterOptions", "dravlen-odds", {"A", "--jackpot", "5000", "--help"}, Answer::Usage, kOddsUsage},
    {"OddsVersionAfterAMachine", "dravlen-odds", {"AB", "--version"}, Answer::Version, {}},
};

class ProgramQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ProgramQuestion, AnswersOnStdoutExitsZeroAndTouchesNothing) {
  const QuestionCase& c = GetParam();
  harness::WorkDir dir;
  FillGameDirectory(dir);
  const auto before = FilesUnder(dir.Path());

  std::vector<std::string> argv = {harness::BuildProgram(c.program)};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const CommandResult run = RunCommand(argv, dir.Path());

  EXPECT_EQ(run.code, 0) << Describe(run);
  EXPECT_EQ(run.err, "") << Describe(run);
  if (c.answer == Answer::Version) {
    EXPECT_EQ(FirstLine(run.out), std::string(c.program) + " " + DravlenVersion);
  } else {
    for (const std::string& text : c.mentions) EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(FilesUnder(dir.Path()), before) << "the working directory changed";
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramQuestion, ::testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

// The version comes from project() in CMakeLists.txt through the generated
// header: a broken generation would show as an empty or odd version.
TEST(ProgramVersion, IsTheProjectsDottedVersion) {
  EXPECT_TRUE(std::regex_match(DravlenVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << DravlenVersion;
}

// Every usage line fits an 80-column terminal.
TEST(ProgramUsage, EveryLineFitsEightyColumns) {
  for (const char* program : {"dravlen", "recshift", "dravlen-odds"}) {
    const CommandResult run = RunCommand({harness::BuildProgram(program), "--help"});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << program << ": " << line;
  }
}

}  // namespace
}  // namespace sysop
