// Sleeping between the passes of a wait, in poll().
#include "platform/wait.h"

#include "platform/console.h"
#include "platform/program.h"
#include "platform/program_internal.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <poll.h>

void WaitForInput(int callerFd, double seconds) {
  if (!(seconds > 0) || StopSignalled() || ConsoleKeyPending()) return;
  // Nothing the console was given waits through a sleep.
  ConsoleFlush();
  struct pollfd fds[3];
  int count = 0;
  int consoleAt = -1;
  int stopAt = -1;
  if (ConsoleInputFd() >= 0) {
    consoleAt = count;
    fds[count++] = {ConsoleInputFd(), POLLIN, 0};
  }
  if (callerFd >= 0) fds[count++] = {callerFd, POLLIN, 0};
  if (StopSignalFd() >= 0) {
    stopAt = count;
    fds[count++] = {StopSignalFd(), POLLIN, 0};
  }
  // Whole milliseconds rounded up: a wait never wakes just before its deadline
  // only to sleep 0 ms again.
  double ms = std::ceil(seconds * 1000.0);
  int timeout = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  if (poll(fds, count, timeout) <= 0) return;
  if (stopAt >= 0 && fds[stopAt].revents != 0) {
    DrainSignalPipe();
    ConsoleHungUp();  // the terminal's own SIGHUP turns the console null
  }
  // A console that hung up stays "readable" for ever; turn it null now so the
  // next wait sleeps again.
  if (consoleAt >= 0 && (fds[consoleAt].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ConsoleHungUp();
}
