// The manual pages: groff formats each without a single warning, and each
// has the sections a sysop looks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

struct PageCase {
  // Becomes the tail of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  const char* file;  // under man/ of the source tree
  std::vector<std::string> sections;
};

// GoogleTest finds this by argument-dependent lookup and prints the page's name in failures, not
// the bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// Stays above kPages: With() copies it while kPages is being initialized, and globals of one file
// are built in order of definition.
const std::vector<std::string> kEveryPage = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                             "EXAMPLES", "SEE ALSO"};

std::vector<std::string> With(std::vector<std::string> more) {
  std::vector<std::string> all = kEveryPage;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const PageCase kPages[] = {
    {"Dravlen", "man6/dravlen.6", With({"CONFIGURATION", "DROPFILES", "FILES", "ENVIRONMENT"})},
    {"DravlenOdds", "man6/dravlen-odds.6", With({"FILES"})},
    {"Recshift", "man8/recshift.8", With({"FILES", "ENVIRONMENT"})},
};

class ManualPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ManualPage, FormatsWithoutWarnings) {
  const std::string path = std::string(DRAVLEN_SOURCE_DIR) + "/man/" + GetParam().file;
  // -ww turns on all of groff's warnings and -z drops the formatted page, leaving the diagnostics.
  const CommandResult run = RunCommand({"groff", "-man", "-Tutf8", "-ww", "-z", path});
  EXPECT_EQ(run.code, 0) << Describe(run);
  // groff can exit 0 after a warning, so the empty stderr is what proves the page clean.
  EXPECT_EQ(run.err, "") << Describe(run);
}

TEST_P(ManualPage, HasItsSections) {
  const std::string page = ReadFile(std::string(DRAVLEN_SOURCE_DIR) + "/man/" + GetParam().file);
  for (const std::string& section : GetParam().sections) {
    // The newlines on both sides make the whole line match: "FILES" is not found in a longer
    // heading. A heading of two words may be quoted or bare.
    const bool found = page.find("\n.SH " + section + "\n") != std::string::npos ||
                       page.find("\n.SH \"" + section + "\"\n") != std::string::npos;
    EXPECT_TRUE(found) << section;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sysop
