// What a sysop does with DRAVLEN outside a game: asks the programs about
// themselves, reads the manual pages, installs it, builds and unpacks its
// Debian package. Programs run here as a shell runs them: a working
// directory, stdin from /dev/null, stdout and stderr kept apart (the
// harness's runner, tests/harness/runner.h).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dravlen_version.h"
#include "tests/harness/harness.h"

namespace sysop {

// The exit code (-1 when a signal ended it), stdout and stderr.
using CommandResult = harness::Finished;

// A command's path: `name` itself when it holds a slash, else the first
// executable of that name in PATH (as a shell finds it).
inline std::string OnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

// Packaging and installing take a while; a command that hangs is the test's
// timeout to end.
inline constexpr double CommandSeconds = 600;

// Runs argv[0] (a path, or a name looked up in PATH) in `workdir`, waiting
// for it to end.
inline CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workdir = "") {
  if (argv.empty()) return {};
  return harness::RunToEnd(
      {.program = OnPath(argv[0]), .args = {argv.begin() + 1, argv.end()}, .workdir = workdir}, CommandSeconds);
}

inline std::string Describe(const CommandResult& run) {
  return "exit " + std::to_string(run.code) + "\n--- stdout ---\n" + run.out.substr(0, 4000) +
         "\n--- stderr ---\n" + run.err.substr(0, 4000);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every file under `root` (relative names, folders left out) with its bytes.
inline std::map<std::string, std::string> FilesUnder(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_directory()) continue;
    files[fs::relative(it->path(), root).string()] = ReadFile(it->path().string());
  }
  return files;
}

inline bool Executable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// What `cmake --install` must put where, under the prefix: the programs, the
// manual pages, and the examples among the documentation.
inline const std::vector<std::string>& InstalledFiles() {
  static const std::vector<std::string> files = {
      "bin/dravlen",
      "bin/dravlen-odds",
      "bin/recshift",
      "share/man/man6/dravlen.6",
      "share/man/man6/dravlen-odds.6",
      "share/man/man8/recshift.8",
      "share/doc/dravlen/README.md",
      "share/doc/dravlen/examples/door.cfg",
      "share/doc/dravlen/examples/PLAYER.DOC",
      "share/doc/dravlen/examples/dropfiles/CHAIN.TXT",
      "share/doc/dravlen/examples/dropfiles/DOOR.SYS",
      "share/doc/dravlen/examples/dropfiles/DOOR32.SYS",
      "share/doc/dravlen/examples/dropfiles/DORINFO1.DEF",
      "share/doc/dravlen/examples/dropfiles/CALLINFO.BBS",
      "share/doc/dravlen/examples/dropfiles/INFO.BBS",
      "share/doc/dravlen/examples/dropfiles/SFDOORS.DAT",
      "share/doc/dravlen/examples/dropfiles/PCBOARD.SYS",
  };
  return files;
}

}  // namespace sysop
