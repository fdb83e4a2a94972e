// The game process as /proc shows it: asleep in poll() (a wait with a
// timeout that is not zero), how often it has slept, how much CPU it used.
// Shared by the play tests and the benchmarks; no test framework here.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace play {

inline std::string ReadProcFile(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline long VoluntarySwitches(pid_t pid) {
  const std::string status = ReadProcFile(pid, "status");
  const size_t at = status.find("\nvoluntary_ctxt_switches:");
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + 25, nullptr, 10);
}

inline bool AsleepInPoll(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S') return false;
  std::istringstream in(ReadProcFile(pid, "syscall"));
  long number = -1;
  std::string a0, a1, a2;
  if (!(in >> number >> a0 >> a1 >> a2)) return false;
#ifdef __x86_64__
  constexpr long PollCall = 7, PpollCall = 271, SelectCall = 23, Pselect6Call = 270;
  if (number == PollCall) return std::strtoull(a2.c_str(), nullptr, 16) != 0;
  return number == PpollCall || number == SelectCall || number == Pselect6Call;
#else
  constexpr long PpollCall = 73, Pselect6Call = 72;
  return number == PpollCall || number == Pselect6Call;
#endif
}

inline double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// CPU time the process has used, in seconds (scheduler nanoseconds when the
// kernel keeps them, else clock ticks).
inline double CpuSeconds(pid_t pid) {
  std::istringstream sched(ReadProcFile(pid, "schedstat"));
  unsigned long long ns = 0;
  if (sched >> ns) return static_cast<double>(ns) / 1e9;
  const std::string stat = ReadProcFile(pid, "stat");
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (k == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace play
