// The door started for a benchmark as a BBS starts it: a pty for the sysop's
// console, a socket for the caller (-socket 3), the files of a node in a fresh
// folder. Every chunk the caller receives is kept with the moment it was read.
// No test framework: the benchmarks are plain programs.
//
// Before Start: UseProgram names another dravlen binary (another version);
// UseTcp makes the caller a TCP loopback connection whose door end is handed
// over as accept() gives it (Nagle's algorithm on), and the answer to a key
// then counts as complete only once the door's socket has sent everything;
// TraceWrites counts the door's write calls per side under ptrace (slow: for
// counting, not timing).
#pragma once
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <climits>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/user_file.h"
#include "tests/play/proc_watch.h"

namespace play {

// Figures of repeated runs, for the benchmarks' medians and percentiles.
struct Stats {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Quantile(double q) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    const size_t k = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(k, values.size() - 1)];
  }
  double Mean() const {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

struct CallerChunk {
  double at;    // seconds, steady clock
  size_t end;   // offset just past the chunk in BenchDoor::caller
};

// Write calls (write, writev, send, sendto, sendmsg) the traced door made.
struct WriteCounts {
  long caller = 0;   // to its socket
  long console = 0;  // to the pty of the sysop's console
  long other = 0;    // files and anything else
};

class BenchDoor {
 public:
  ~BenchDoor() { Stop(); }

  void UseProgram(const std::string& path) { program_ = path; }
  void UseTcp() { tcp_ = true; }
  void TraceWrites() { trace_ = true; }
  const WriteCounts& Writes() const { return writes_; }

  // `money`: the stored player's dollars (the player plays as JOHN DOE).
  bool Start(const std::string& seed, int32_t money) {
    char folder[] = "/tmp/dravlen-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    dir_ = folder;
    Write("DRAVLEN.CFG", "Bench BBS\r\nSysop\r\nDOOR.SYS\r\nTOPTEN.ANS\r\nTOPTEN.ASC\r\nSTDIO\r\n0\r\nN\r\nN\r\n\r\n30\r\n");
    Write("DOOR.SYS",
          "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nY\r\nY\r\nY\r\nJOHN DOE\r\nSpringfield\r\n555-0100\r\n555-0101\r\n\r\n"
          "100\r\n12\r\n01-01-26\r\n3600\r\n60\r\nGR\r\n25\r\nN\r\n1\r\n1\r\n12-31-99\r\n1\r\nZ\r\n0\r\n0\r\n0\r\n"
          "9999\r\n");
    Write("PLAYER.DOC", "Benchmark\r\n");
    Write("DRAVLEN.USR", harness::RecordBytes("JOHN DOE", TodayDate(), money));  // today: no purge, no new day

    const std::string program = program_.empty() ? ProgramPath() : program_;
    int sv[2];
    if (tcp_ ? !TcpPair(sv) : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    if (trace_) {
      // Stops of the traced door wake the pump at once.
      sigset_t child;
      sigemptyset(&child);
      sigaddset(&child, SIGCHLD);
      sigprocmask(SIG_BLOCK, &child, nullptr);
      child_fd_ = signalfd(-1, &child, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (trace_) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
      }
      dup2(sv[1], 3);
      for (int fd = 4; fd < 1024; ++fd) close(fd);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("LANG", "C.UTF-8", 1);
      setenv("TZ", "UTC", 1);
      setenv("TERM", "xterm", 1);
      setenv("DRAVLEN_SEED", seed.c_str(), 1);
      unsetenv("LD_PRELOAD");
      execl(program.c_str(), program.c_str(), "DRAVLEN.CFG", "-socket", "3", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (trace_ && !StartTracing()) return false;
    // The door's end of a TCP link stays open here too, to read its send queue.
    if (tcp_) {
      door_fd_ = sv[1];
    } else {
      close(sv[1]);
    }
    caller_fd_ = sv[0];
    fcntl(caller_fd_, F_SETFL, fcntl(caller_fd_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  pid_t Pid() const { return pid_; }
  const std::string& Caller() const { return caller_; }
  const std::vector<CallerChunk>& Log() const { return log_; }
  size_t ConsoleBytes() const { return console_; }

  // Reads both sides, waiting up to `seconds` for the first byte.
  void Pump(double seconds) {
    struct pollfd fds[3] = {{caller_fd_, POLLIN, 0}, {master_, POLLIN, 0}, {child_fd_, POLLIN, 0}};
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000 + 0.5);
    if (trace_) ServiceTrace();
    if (poll(fds, trace_ ? 3 : 2, ms) <= 0) return;
    if (trace_) ServiceTrace();
    char buffer[16384];
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      for (;;) {
        const ssize_t n = read(caller_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        const double at = SteadySeconds();
        caller_.append(buffer, static_cast<size_t>(n));
        log_.push_back({at, caller_.size()});
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        console_ += static_cast<size_t>(n);
      }
    }
  }

  bool WaitForText(const std::string& text, size_t from, double seconds) {
    const double deadline = SteadySeconds() + seconds;
    while (caller_.find(text, from) == std::string::npos) {
      if (SteadySeconds() > deadline) return false;
      Pump(0.01);
    }
    return true;
  }

  // Asleep in a wait again, having slept since `mark`, and (on TCP) every
  // byte written on its way: nothing left unsent in the door's socket, nothing
  // unread in ours.
  bool WaitIdle(long mark, double seconds = 20) {
    const double deadline = SteadySeconds() + seconds;
    for (;;) {
      Pump(0.001);
      if (AsleepInPoll(pid_) && (mark < 0 || VoluntarySwitches(pid_) > mark) && AllDelivered()) break;
      if (SteadySeconds() > deadline) return false;
    }
    Pump(0);
    return true;
  }

  // Sends a key while the game waits; returns the moment it was sent.
  double Key(const std::string& bytes) {
    // The mark is taken while the game sleeps: awake for its clock, it could
    // fall asleep again before the key lands and pass for done.
    long mark = -1;
    const double deadline = SteadySeconds() + 20;
    while (mark < 0) {
      if (SteadySeconds() > deadline) return -1;
      if (AsleepInPoll(pid_)) {
        mark = VoluntarySwitches(pid_);
        if (!AsleepInPoll(pid_) || VoluntarySwitches(pid_) != mark) mark = -1;
      }
      if (mark < 0) Pump(0.001);
    }
    const double at = SteadySeconds();
    if (send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) return -1;
    if (!WaitIdle(mark)) return -1;
    return at;
  }

  // When the caller had received everything up to offset `end`.
  double ReceivedAt(size_t end) const {
    for (const CallerChunk& c : log_) {
      if (c.end >= end) return c.at;
    }
    return -1;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (caller_fd_ >= 0) close(caller_fd_);
    if (master_ >= 0) close(master_);
    if (door_fd_ >= 0) close(door_fd_);
    if (child_fd_ >= 0) close(child_fd_);
    caller_fd_ = master_ = door_fd_ = child_fd_ = -1;
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

 private:
  static std::string TodayDate() {
    const time_t now = time(nullptr);
    struct tm tm {};
    gmtime_r(&now, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
  }

  // A TCP loopback connection: [0] the caller's end, [1] the door's, as
  // accept() returns it.
  static bool TcpPair(int sv[2]) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    sv[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sv[0] < 0 || connect(sv[0], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    sv[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return sv[1] >= 0;
  }

  bool AllDelivered() const {
    if (door_fd_ < 0) return true;
    int unsent = 0, unread = 0;
    if (ioctl(door_fd_, SIOCOUTQNSD, &unsent) != 0 || ioctl(caller_fd_, FIONREAD, &unread) != 0) return false;
    return unsent == 0 && unread == 0;
  }

  // The door stopped itself before exec; from here on every system call
  // stops it twice, entry and exit.
  bool StartTracing() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) return false;
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
    if (ptrace(PTRACE_SETOPTIONS, pid_, nullptr, options) != 0) return false;
    return ptrace(PTRACE_SYSCALL, pid_, nullptr, nullptr) == 0;
  }

  // Counts the write calls at their entry and lets the door go on.
  void ServiceTrace() {
    struct signalfd_siginfo info;
    while (read(child_fd_, &info, sizeof info) > 0) {
    }
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, WNOHANG | __WALL);
      if (got != pid_) return;
      if (!WIFSTOPPED(status)) {
        trace_ = false;  // gone
        return;
      }
      int deliver = 0;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        CountCall();
      } else if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP) {
        deliver = WSTOPSIG(status);  // a real signal for the door
      }
      ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
  }

  void CountCall() {
    struct __ptrace_syscall_info call {};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof call), &call) <= 0) return;
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY) return;
    const long nr = static_cast<long>(call.entry.nr);
    if (nr != SYS_write && nr != SYS_writev && nr != SYS_sendto && nr != SYS_sendmsg) return;
    const int fd = static_cast<int>(call.entry.args[0]);
    auto known = kinds_.find(fd);
    if (known == kinds_.end()) {
      char link[256] = {};
      const std::string path = "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd);
      const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
      const std::string target = n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
      const char kind = target.rfind("socket:", 0) == 0 ? 's' : target.rfind("/dev/pts/", 0) == 0 ? 't' : 'o';
      known = kinds_.emplace(fd, kind).first;
    }
    if (known->second == 's') ++writes_.caller;
    if (known->second == 't') ++writes_.console;
    if (known->second == 'o') ++writes_.other;
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << bytes;
  }

  // dravlen sits beside the benchmark in the build folder.
  static std::string ProgramPath() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    return path.substr(0, path.rfind('/') + 1) + "dravlen";
  }

  std::string dir_;
  std::string program_;
  bool tcp_ = false;
  bool trace_ = false;
  pid_t pid_ = -1;
  int master_ = -1;
  int caller_fd_ = -1;
  int door_fd_ = -1;   // the door's end of a TCP link
  int child_fd_ = -1;  // SIGCHLD while tracing
  std::map<int, char> kinds_;  // the traced door's descriptors: socket, tty, other
  WriteCounts writes_;
  std::string caller_;
  std::vector<CallerChunk> log_;
  size_t console_ = 0;
};

// From start-up through the title to the machine waiting for its first key.
inline bool ReachMachine(BenchDoor& door) {
  if (!door.WaitForText("to continue...", 0, 20)) return false;
  if (!door.WaitIdle(-1)) return false;
  const size_t from = door.Caller().size();
  if (door.Key("x") < 0) return false;
  return door.WaitForText("Hold/Discard", from, 20) && door.WaitIdle(-1);
}

}  // namespace play
