// The first word that asks a program for its usage or version, and the
// version line all three programs print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_question.h"
#include "dravlen_version.h"

namespace {

struct QuestionCase {
  const char* name;
  std::vector<const char*> words;  // after the program's name
  ProgramQuestion question;
};

const QuestionCase QuestionCases[] = {
    {"NoWords", {}, ProgramQuestion::None},
    {"Help", {"--help"}, ProgramQuestion::Usage},
    {"H", {"-h"}, ProgramQuestion::Usage},
    {"Version", {"--version"}, ProgramQuestion::Version},
    {"HelpBeforeMore", {"--help", "DRAVLEN.CFG", "-stdio"}, ProgramQuestion::Usage},
    {"VersionBeforeBadInput", {"--version", "Z"}, ProgramQuestion::Version},
    // Only the first word asks: a configuration path may be anything.
    {"HelpAfterAConfiguration", {"DRAVLEN.CFG", "--help"}, ProgramQuestion::None},
    {"VersionAfterAMachine", {"A", "--version"}, ProgramQuestion::None},
    // Whole words, in their own case: a file named -help or --HELP is not a
    // question.
    {"UpperCaseHelp", {"--HELP"}, ProgramQuestion::None},
    {"UpperCaseH", {"-H"}, ProgramQuestion::None},
    {"SingleDashHelp", {"-help"}, ProgramQuestion::None},
    {"ShortV", {"-v"}, ProgramQuestion::None},
    {"HelpWithAValue", {"--help=all"}, ProgramQuestion::None},
    {"EmptyWord", {""}, ProgramQuestion::None},
};

class FirstWord : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(FirstWord, AsksTheQuestionItNames) {
  const QuestionCase& c = GetParam();
  std::vector<const char*> argv = {"program"};
  argv.insert(argv.end(), c.words.begin(), c.words.end());
  argv.push_back(nullptr);
  EXPECT_EQ(ProgramQuestionOf(static_cast<int>(argv.size()) - 1, argv.data()), c.question);
}

INSTANTIATE_TEST_SUITE_P(Words, FirstWord, ::testing::ValuesIn(QuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionLine, IsTheProgramTheVersionAndALineEnd) {
  EXPECT_EQ(VersionLine("recshift"), std::string("recshift ") + DravlenVersion + "\n");
  EXPECT_EQ(VersionLine("dravlen-odds"), std::string("dravlen-odds ") + DravlenVersion + "\n");
}

}  // namespace
