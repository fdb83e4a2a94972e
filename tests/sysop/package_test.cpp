// ./scripts/package as a sysop runs it: a fresh Debian package in build/,
// holding what `cmake --install` installs, under /usr, with the Depends
// dpkg-shlibdeps found, and programs that run from an unpacked root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

std::string Field(const std::string& deb, const std::string& name) {
  const CommandResult run = RunCommand({"dpkg-deb", "--field", deb, name});
  std::string value = run.out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(DebianPackage, ScriptLeavesAFreshPackageThatInstallsAndRuns) {
  const std::string source = DRAVLEN_SOURCE_DIR;
  const CommandResult arch = RunCommand({"dpkg", "--print-architecture"});
  ASSERT_EQ(arch.code, 0) << Describe(arch);
  const std::string deb =
      source + "/build/dravlen_" + DravlenVersion + "_" + FirstLine(arch.out) + ".deb";
  unlink(deb.c_str());
  // The script builds in a tree of its own: build/ keeps its options (the
  // tests on, the build type), byte for byte.
  const std::string cache = source + "/build/CMakeCache.txt";
  const std::string cacheBefore = ReadFile(cache);

  const CommandResult package = RunCommand({source + "/scripts/package"}, source);
  ASSERT_EQ(package.code, 0) << Describe(package);
  EXPECT_TRUE(ReadFile(cache) == cacheBefore) << cache << " changed";
  struct stat st {};
  ASSERT_EQ(stat(deb.c_str(), &st), 0) << deb << " was not made\n" << Describe(package);

  EXPECT_EQ(Field(deb, "Package"), "dravlen");
  EXPECT_EQ(Field(deb, "Version"), DravlenVersion);
  EXPECT_EQ(Field(deb, "Architecture"), FirstLine(arch.out));
  const std::string depends = Field(deb, "Depends");
  for (const char* library : {"libc6", "libstdc++6", "libtelnet"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from Depends: " << depends;

  // Its contents are exactly what the install rules install, under /usr.
  harness::WorkDir root, prefix;
  const CommandResult unpacked = RunCommand({"dpkg", "-x", deb, root.Path()});
  ASSERT_EQ(unpacked.code, 0) << Describe(unpacked);
  const CommandResult installed = RunCommand({"cmake", "--install", DRAVLEN_BINARY_DIR, "--prefix", prefix.Path()});
  ASSERT_EQ(installed.code, 0) << Describe(installed);
  const auto inPackage = FilesUnder(root.Path());
  const auto inPrefix = FilesUnder(prefix.Path());
  for (const auto& [name, bytes] : inPrefix) EXPECT_EQ(inPackage.count("usr/" + name), 1u) << name;
  EXPECT_EQ(inPackage.size(), inPrefix.size());
  const CommandResult listed = RunCommand({"dpkg-deb", "--contents", deb});
  EXPECT_NE(listed.out.find("./usr/bin/dravlen\n"), std::string::npos) << listed.out;

  for (const char* program : {"dravlen", "recshift", "dravlen-odds"}) {
    const CommandResult version = RunCommand({root.Path() + "/usr/bin/" + program, "--version"});
    EXPECT_EQ(version.code, 0) << Describe(version);
    EXPECT_EQ(FirstLine(version.out), std::string(program) + " " + DravlenVersion);
  }
}

}  // namespace
}  // namespace sysop
