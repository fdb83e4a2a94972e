// CPU used by a door that waits at a key: wait_probe sits in GetKey for a
// while, as a BBS runs it, and its CPU time over that stretch is reported as a
// share of one core. Target under 0.5%, aim under 0.05%.
//
//   idle_bench [SECONDS]     (default 20)
//
// Two set-ups: a sysop console (a pty whose status line the door keeps
// redrawing) with a caller on an inherited socket, and a caller on stdio with
// no console. The CPU time comes from /proc/<pid>/schedstat (nanoseconds the
// scheduler ran the process) between the moment the probe sleeps in its wait
// and the end of the stretch; its wake-ups from the voluntary context switches.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string ReadProc(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long long CpuNanoseconds(pid_t pid) { return std::atoll(ReadProc(pid, "schedstat").c_str()); }

long VoluntarySwitches(pid_t pid) {
  const std::string status = ReadProc(pid, "status");
  const size_t at = status.find("\nvoluntary_ctxt_switches:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 25);
}

bool AsleepInWait(pid_t pid) {
  const std::string stat = ReadProc(pid, "stat");
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S') return false;
  const long call = std::atol(ReadProc(pid, "syscall").c_str());
  return call == 7 || call == 271 || call == 23 || call == 270;  // poll, ppoll, select, pselect6
}

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

// Reads and drops whatever the door wrote, for up to `seconds`.
void Drain(const std::vector<int>& fds, double seconds) {
  std::vector<pollfd> polls;
  for (int fd : fds) {
    if (fd >= 0) polls.push_back({fd, POLLIN, 0});
  }
  const int ms = static_cast<int>(seconds * 1000);
  if (polls.empty()) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  if (poll(polls.data(), polls.size(), ms) <= 0) return;
  char buffer[4096];
  for (const auto& p : polls) {
    if (p.revents) {
      ssize_t ignored = read(p.fd, buffer, sizeof buffer);
      (void)ignored;
    }
  }
}

struct Result {
  bool ok = false;
  double seconds = 0;
  long long cpuNs = 0;
  long wakeups = 0;
  double totalCpu = 0;  // user + system of the whole run, from wait4
};

Result Measure(bool console, double stretch) {
  Result result;
  char dir[] = "/tmp/dravlen-idle-XXXXXX";
  if (!mkdtemp(dir)) return result;
  const std::string probe = ProgramDir() + "/wait_probe";
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return result;
  int master = -1;
  pid_t pid;
  if (console) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid = forkpty(&master, nullptr, nullptr, &ws);
  } else {
    pid = fork();
  }
  if (pid < 0) return result;
  if (pid == 0) {
    if (chdir(dir) != 0) _exit(126);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    if (console) {
      dup2(sv[1], 3);
      execl(probe.c_str(), probe.c_str(), "3600", "-socket", "3", "--", "getkey:", nullptr);
    } else {
      dup2(sv[1], 0);
      dup2(sv[1], 1);
      execl(probe.c_str(), probe.c_str(), "3600", "-stdio", "--", "getkey:", nullptr);
    }
    _exit(127);
  }
  close(sv[1]);
  const int caller = sv[0];
  const std::vector<int> outputs = {master, caller};

  // Until the probe has started and sleeps in its key wait.
  const std::string log = std::string(dir) + "/probe.log";
  const double deadline = Now() + 10;
  while (Now() < deadline && !(access(log.c_str(), R_OK) == 0 && AsleepInWait(pid))) Drain(outputs, 0.01);
  if (Now() < deadline) {
    const long long cpu0 = CpuNanoseconds(pid);
    const long wake0 = VoluntarySwitches(pid);
    const double t0 = Now();
    while (Now() - t0 < stretch) Drain(outputs, 0.2);
    result.cpuNs = CpuNanoseconds(pid) - cpu0;
    result.wakeups = VoluntarySwitches(pid) - wake0;
    result.seconds = Now() - t0;
    result.ok = true;
  }
  ssize_t ignored = send(caller, "k", 1, MSG_NOSIGNAL);
  (void)ignored;
  int status = 0;
  struct rusage usage {};
  const double end = Now() + 5;
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Now() > end) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.ok = false;
      break;
    }
    Drain(outputs, 0.01);
  }
  result.totalCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                    usage.ru_stime.tv_usec / 1e6;
  close(caller);
  if (master >= 0) close(master);
  unlink(log.c_str());
  rmdir(dir);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const double stretch = argc > 1 ? std::atof(argv[1]) : 20;
  std::printf("wait_probe waiting in GetKey for %.0f s, 3600 s allowed\n", stretch);
  bool allOk = true;
  for (bool console : {true, false}) {
    const Result r = Measure(console, stretch);
    const char* name = console ? "console pty + socket caller" : "stdio caller, null console";
    if (!r.ok) {
      std::printf("%-28s  FAILED (the probe did not start or did not end)\n", name);
      allOk = false;
      continue;
    }
    const double share = 100.0 * (r.cpuNs / 1e9) / r.seconds;
    std::printf("%-28s  CPU %.3f ms in %.1f s = %.4f%% of one core, %.1f wake-ups/s (whole run %.1f ms)\n",
                name, r.cpuNs / 1e6, r.seconds, share, r.wakeups / r.seconds, r.totalCpu * 1000);
    if (share >= 0.5) allOk = false;
  }
  return allOk ? 0 : 1;
}
