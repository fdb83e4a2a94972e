// A stand-in door for the harness's own tests: it sleeps in poll() on the
// console (stdin, put into raw mode when it is a terminal) and on an optional
// caller descriptor, and after every wake appends what it read to echo.log in
// its working directory before sleeping again. It ends when every input is
// gone or on a "q" from the console.
//
//   harness_echo [CALLER_FD]
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Log(const char* side, const char* bytes, ssize_t n) {
  FILE* log = std::fopen("echo.log", "a");
  if (!log) return;
  std::fprintf(log, "%s:", side);
  for (ssize_t k = 0; k < n; ++k) std::fprintf(log, "%02X", static_cast<unsigned char>(bytes[k]));
  std::fprintf(log, "\n");
  std::fclose(log);
}

}  // namespace

int main(int argc, char** argv) {
  const int caller = argc > 1 ? std::atoi(argv[1]) : -1;
  struct termios saved {};
  const bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
  if (tty) {
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  const char ready[] = "ready\r\n";
  if (write(1, ready, sizeof ready - 1) < 0) return 1;
  if (caller >= 0 && write(caller, ready, sizeof ready - 1) < 0) return 1;
  bool consoleOpen = true;
  bool callerOpen = caller >= 0;
  bool quit = false;
  while ((consoleOpen || callerOpen) && !quit) {
    struct pollfd fds[2] = {{consoleOpen ? 0 : -1, POLLIN, 0}, {callerOpen ? caller : -1, POLLIN, 0}};
    if (poll(fds, 2, 1000) <= 0) continue;
    char buffer[512];
    if (fds[0].revents) {
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        consoleOpen = false;
      } else {
        Log("console", buffer, n);
        if (buffer[0] == 'q') quit = true;
      }
    }
    if (fds[1].revents) {
      const ssize_t n = read(caller, buffer, sizeof buffer);
      if (n <= 0) {
        callerOpen = false;
      } else {
        Log("caller", buffer, n);
      }
    }
  }
  if (tty) tcsetattr(0, TCSANOW, &saved);
  return 0;
}
