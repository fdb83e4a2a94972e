// Signals and the end of the program on POSIX.
//
// Handlers only set flags and write a byte to a self-pipe, so a wait sleeping
// in poll() wakes at once; everything else happens at the next pass of the
// game's loop. The end of the program is one list of clean-ups.
#include "platform/program.h"

#include "platform/program_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gWinch = 0;
volatile sig_atomic_t gConsoleOwnsHup = 0;
volatile sig_atomic_t gConsoleHup = 0;
int gPipe[2] = {-1, -1};
void (*volatile gFatalRestore)() = nullptr;

std::vector<void (*)()>& Cleanups() {
  static std::vector<void (*)()> list;
  return list;
}

void Wake() {
  int saved = errno;
  if (gPipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(gPipe[1], &byte, 1);  // a full pipe is awake already
    (void)ignored;
  }
  errno = saved;
}

void OnStop(int sig, siginfo_t* info, void*) {
  if (sig == SIGHUP && gConsoleOwnsHup && info != nullptr && info->si_code == SI_KERNEL) {
    gConsoleHup = 1;
  } else {
    gStop = 1;
  }
  Wake();
}

void OnWinch(int) { gWinch = 1; }

void OnCrash(int sig) {
  void (*restore)() = gFatalRestore;
  if (restore != nullptr) restore();
  // SA_RESETHAND put the default action back: this ends the process as the
  // signal would have (core dump included).
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;

  struct sigaction sa = {};
  sa.sa_sigaction = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);

  Install(SIGPIPE, SIG_IGN, 0);
  Install(SIGWINCH, OnWinch, SA_RESTART);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
}

bool StopSignalled() { return gStop != 0; }

int StopSignalFd() { return gPipe[0]; }

void AtEndProgram(void (*cleanup)()) { Cleanups().push_back(cleanup); }

void EndProgram() {
  // Each clean-up leaves the list before it runs: one that ends the program
  // again (a failing close reaching the fatal error path) neither runs twice
  // nor keeps the others from running.
  std::vector<void (*)()>& list = Cleanups();
  while (!list.empty()) {
    void (*cleanup)() = list.back();
    list.pop_back();
    cleanup();
  }
  std::fflush(nullptr);
  std::exit(0);
}

void AtFatalSignal(void (*restore)()) { gFatalRestore = restore; }

bool WindowSizeChanged() {
  if (gWinch == 0) return false;
  gWinch = 0;
  return true;
}

void SetConsoleOwnsHangUp(bool owns) { gConsoleOwnsHup = owns ? 1 : 0; }

bool ConsoleHangUpSignalled() { return gConsoleHup != 0; }

void DrainSignalPipe() {
  if (gPipe[0] < 0) return;
  char buffer[64];
  while (read(gPipe[0], buffer, sizeof buffer) > 0) {
  }
}
