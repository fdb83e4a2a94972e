// The clock on POSIX: the local time of day once, then CLOCK_MONOTONIC.
//
// Everything goes through libc's clock_gettime (never a raw system call), so
// the tests can run the program under libfaketime.
#include "platform/clock.h"

#include "platform/program.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <poll.h>

namespace {

bool gStarted = false;
double gStartOfDay = 0;    // local seconds after midnight at the start
double gStartMonotonic = 0;

double Seconds(const timespec& ts) { return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9; }

double MonotonicNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Seconds(ts);
}

void Start() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  gStartMonotonic = MonotonicNow();
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  gStartOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  gStarted = true;
}

}  // namespace

double TimeOfDay() {
  if (!gStarted) Start();
  double t = std::fmod(gStartOfDay + (MonotonicNow() - gStartMonotonic), 86400.0);
  return t < 0 ? 0 : t;
}

std::string TodayDate() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

void SleepSeconds(double seconds) {
  if (!(seconds > 0)) return;
  // poll() on the stop-signal pipe, so a stop signal cuts the pause short;
  // whole milliseconds, rounded up, so a pause never ends before its time.
  const double until = MonotonicNow() + seconds;
  for (;;) {
    double left = until - MonotonicNow();
    if (left <= 0 || StopSignalled()) return;
    int ms = static_cast<int>(std::ceil(left * 1000.0));
    struct pollfd fd = {StopSignalFd(), POLLIN, 0};
    if (poll(&fd, fd.fd >= 0 ? 1 : 0, ms) < 0 && errno != EINTR) return;
    if (fd.revents != 0 && StopSignalled()) return;
  }
}
