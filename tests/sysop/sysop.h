// What a sysop does with DRAVLEN outside a game: asks the programs about
// themselves, reads the manual pages, installs it, builds and unpacks its
// Debian package. Programs run here as a shell runs them: a working
// directory, stdin from /dev/null, stdout and stderr kept apart.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dravlen_version.h"
#include "tests/harness/harness.h"

namespace sysop {

struct CommandResult {
  int code = -1;  // the exit code, -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs argv[0] (a path, or a name looked up in PATH) in `workdir`, waiting
// for it to end.
inline CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workdir = "") {
  CommandResult run;
  int out[2], err[2];
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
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
