// `cmake --install` of the build tree into a scratch prefix: the programs in
// bin/, the manual pages under share/man, the examples among the
// documentation, and nothing of the tests.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

TEST(Install, PutsProgramsPagesAndExamplesWhereTheyBelong) {
  harness::WorkDir prefix;
  const CommandResult run = RunCommand({"cmake", "--install", DRAVLEN_BINARY_DIR, "--prefix", prefix.Path()});
  ASSERT_EQ(run.code, 0) << Describe(run);
  const auto installed = FilesUnder(prefix.Path());

  for (const std::string& file : InstalledFiles()) EXPECT_EQ(installed.count(file), 1u) << file;
  // Beyond them only documentation: no test program, probe or benchmark.
  std::set<std::string> expected(InstalledFiles().begin(), InstalledFiles().end());
  for (const auto& [name, bytes] : installed) {
    if (expected.count(name) == 0) {
      EXPECT_EQ(name.rfind("share/doc/dravlen/", 0), 0u) << name;
    }
  }

  for (const char* program : {"dravlen", "recshift", "dravlen-odds"}) {
    const std::string path = prefix.Path() + "/bin/" + program;
    EXPECT_TRUE(Executable(path)) << path;
    EXPECT_EQ(FirstLine(RunCommand({path, "--version"}).out), std::string(program) + " " + DravlenVersion);
  }
  // The examples as shipped, byte for byte, and the pages as written.
  const auto examples = FilesUnder(std::string(DRAVLEN_SOURCE_DIR) + "/examples");
  EXPECT_EQ(FilesUnder(prefix.Path() + "/share/doc/dravlen/examples"), examples);
  for (const char* wrapper : {"wwiv.sh", "magicka.sh"}) {
    EXPECT_TRUE(Executable(prefix.Path() + "/share/doc/dravlen/examples/bbs/" + wrapper)) << wrapper;
  }
  EXPECT_EQ(installed.at("share/man/man6/dravlen.6"),
            ReadFile(std::string(DRAVLEN_SOURCE_DIR) + "/man/man6/dravlen.6"));
}

}  // namespace
}  // namespace sysop
