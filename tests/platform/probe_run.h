// Running the console probe without a terminal: stdin from /dev/null, stdout
// and stderr captured.
#pragma once
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace probe {

inline const std::string& Path() {
  static const std::string path = std::string(DRAVLEN_BINARY_DIR) + "/console_probe";
  return path;
}

struct Captured {
  int status = -1;
  std::string out, err;
};

// `env` entries are NAME=value, added to the probe's environment.
inline Captured RunWithoutTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  int out[2], err[2];
  Captured c;
  if (pipe(out) != 0 || pipe(err) != 0) return c;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(Path().c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(Path().c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char buffer[512];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) c.out.append(buffer, static_cast<std::size_t>(got));
  while ((got = read(err[0], buffer, sizeof buffer)) > 0) c.err.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  close(err[0]);
  waitpid(pid, &c.status, 0);
  return c;
}

}  // namespace probe
