/*
 * Forks a program with its caller's line and its console on descriptors the test holds, and feeds
 * what comes back into two screen models. The Program constructor wires the descriptors, forks,
 * execs and enters the object in the Running() list. PumpAll polls the descriptors of every listed
 * Program together, passes the ready ones to PumpReady and then reaps ended children. The waits
 * loop over a condition and PumpAll, so screens, logs and output grow only while a wait, a Send or
 * a Freeze is pumping. The list has no lock, so Programs are to be made, pumped and destroyed on
 * one thread.
 */
#include "tests/harness/runner.h"

#include "tests/harness/cp437.h"
#include "tests/harness/faketime.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace harness {
namespace {

// Holds plain pointers and owns nothing. A Program enters at the very end of its constructor and
// its destructor takes it out, so one whose start failed is not in the list.
std::vector<Program*>& Running() {
  static std::vector<Program*> all;
  return all;
}

// The steady clock does not follow changes of the system time, so deadlines and chunk times stay
// true.
double SteadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ReadFrom reads until EAGAIN, so a descriptor left blocking would hang the whole harness there.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The first of the three that is set and not empty decides alone, as in the C library's own
// lookup: LC_ALL=C with LANG=C.UTF-8 gives false, because LANG is never reached.
bool IsUtf8Locale(const std::map<std::string, std::string>& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto it = env.find(name);
    if (it == env.end() || it->second.empty()) continue;
    std::string value = it->second;
    std::transform(value.begin(), value.end(), value.begin(), ::tolower);
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
  }
  return false;
}

// Called twice by the constructor, once to choose the console screen's encoding and once for
// execve, so the screen decodes what the child's locale calls for.
std::map<std::string, std::string> ChildEnvironment(const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    // rfind with position 0 can match only at the start, so these are prefix tests. An inherited
    // LC_ALL or LC_CTYPE would outrank the LANG set below.
    if (name == "LD_PRELOAD" || name.rfind("FAKETIME", 0) == 0 || name.rfind("DRAVLEN_", 0) == 0 ||
        name.rfind("LC_", 0) == 0) {
      continue;
    }
    env[name] = entry.substr(eq + 1);
  }
  env["LANG"] = "C.UTF-8";
  env["TZ"] = "UTC";
  env["TERM"] = "xterm";
  // The farewell's 2 s on the line would only slow the suite down; the tests
  // of that pause ask for it (an empty value gives the program's default).
  env["DRAVLEN_FAREWELL_SECONDS"] = "0";
  // Applied last, so a test can override or remove the defaults above as well as what was
  // inherited.
  for (const auto& [name, value] : options.env) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  return env;
}

// Moves `fd` out of the way of the descriptors the child is about to set up.
int Lift(int fd) {
  if (fd < 0) return fd;
  // F_DUPFD takes the lowest free number from 100 up. Without it, a dup2 could overwrite a source
  // still needed: with socketFd 3 and inherit {{5, 3}}, putting the socket on 3 would destroy the
  // descriptor meant for 5.
  return fcntl(fd, F_DUPFD, 100);
}

bool IsWaitCall(long number) {
  // The older calls are guarded because some architectures, arm64 among them, have only the newer
  // forms.
  switch (number) {
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_epoll_pwait:
      return true;
    default:
      return false;
  }
}

// Gives an empty string when the file cannot be opened, as when the process is gone; the callers
// take that as "not known".
std::string ReadProc(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

char ProcState(pid_t pid) {
  const std::string stat = ReadProc(pid, "stat");
  // The line reads "42 (name) S ...", and the name may itself hold spaces and parentheses, so only
  // the last ')' marks its end. The state letter is two characters further on.
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return '?';
  return stat[paren + 2];
}

// Asleep in poll/select with a timeout that is not zero. Where the kernel
// does not show the system call (ptrace restrictions), being asleep must do.
bool InWaitCall(pid_t pid) {
  std::istringstream in(ReadProc(pid, "syscall"));
  std::string first;
  in >> first;
  if (first.empty()) return true;
  // The kernel writes "running" in place of a call number for a process that is not blocked.
  if (first == "running") return false;
  const long number = std::strtol(first.c_str(), nullptr, 10);
  if (!IsWaitCall(number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) {
    std::string a0, a1, a2;
    in >> a0 >> a1 >> a2;
    // The third argument of poll is the timeout itself, shown in hex: 0x0 is a mere check and does
    // not count, while 0xffffffff (-1, wait for ever) does.
    return std::strtoull(a2.c_str(), nullptr, 16) != 0;
  }
#endif
  return true;
}

}  // namespace

std::string BuildProgram(const std::string& name) { return std::string(DRAVLEN_BINARY_DIR) + "/" + name; }

// A failure on the way is reported to the test and ends the constructor early with pid_ not above
// 0, so Started() is false. The caller's screen is 25x80 whatever rows and cols say; those size
// the console.
Program::Program(RunOptions options)
    : options_(std::move(options)),
      caller_(ScreenOptions{25, 80, options_.callerUtf8 ? ScreenInput::Utf8 : ScreenInput::Cp437, false}),
      console_(ScreenOptions{options_.rows, options_.cols,
                             IsUtf8Locale(ChildEnvironment(options_)) ? ScreenInput::Utf8 : ScreenInput::Cp437,
                             false}) {
  const std::string path =
      options_.program.find('/') == std::string::npos ? BuildProgram(options_.program) : options_.program;
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv;
  // The pointers refer into argStrings, which must not change from here until execve. Both arrays
  // are built before the fork, so the child finds them ready.
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : ChildEnvironment(options_)) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const bool callerPty = options_.caller == CallerKind::Pty;
  const bool usePty = options_.console && options_.caller != CallerKind::Stdio && !callerPty;
  const bool pairedCaller = options_.caller == CallerKind::Stdio || options_.caller == CallerKind::Socket;
  int sv[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other programs the test starts, where a stray copy would
  // hold back the end of file. The dup2 copies made in the child do not carry the flag.
  if (pairedCaller && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return;
  }
  int out[2] = {-1, -1};
  // Needed for a caller on stdio too, since the child's stderr goes into this pipe there.
  if (!usePty && !callerPty && pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  const bool errorApart = options_.stderrApart && !usePty && !callerPty && options_.caller != CallerKind::Stdio;
  int err[2] = {-1, -1};
  if (errorApart && pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }

  startedAt_ = SteadyNow();
  if (usePty) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(options_.rows);
    ws.ws_col = static_cast<unsigned short>(options_.cols);
    struct termios raw {};
    cfmakeraw(&raw);
    char name[256] = {};
    const termios* settings = options_.consoleSettings ? &*options_.consoleSettings
                              : options_.rawConsole  ? &raw
                                                     : nullptr;
    // forkpty makes the slave the child's controlling terminal and its fd 0, 1 and 2. The slave's
    // name is kept for ConsoleInputPending.
    pid_ = forkpty(&master_, name, settings, &ws);
    slaveName_ = name;
  } else if (callerPty) {
    // The caller's terminal: 80x25 and cooked, as a BBS's pty starts.
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&callerFd_, nullptr, nullptr, &ws);
    callerIsPty_ = true;
  } else {
    pid_ = fork();
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // Every source is lifted before the first dup2 below, so no target number can fall on one.
    int socket = Lift(sv[1]);
    int outWrite = Lift(out[1]);
    int errWrite = Lift(err[1]);
    std::vector<std::pair<int, int>> inherited;
    for (const auto& [childFd, fd] : options_.inherit) inherited.push_back({childFd, Lift(fd)});
    if (!usePty && !callerPty) {
      if (options_.caller == CallerKind::Stdio) {
        dup2(socket, 0);
        dup2(socket, 1);
      } else {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(outWrite, 1);
      }
      dup2(errorApart ? errWrite : outWrite, 2);
    }
    if (options_.caller == CallerKind::Socket) dup2(socket, options_.socketFd);
    for (const auto& [childFd, lifted] : inherited) dup2(lifted, childFd);
    const int keep = options_.caller == CallerKind::Socket ? options_.socketFd : -1;
    // Also closes the lifted copies and the harness's ends of other running Programs, which the
    // fork copied. Only the caller's socket and the inherited numbers stay open.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep && options_.inherit.count(fd) == 0) close(fd);
    }
    // Before giving up root, which may own what an earlier child left.
    ClearFakeTimeSegments(getpid());
    // A blocked signal stays blocked and an ignored one stays ignored across execve, so both are
    // reset here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
    // The order matters: once setuid has given up root, setgroups and setgid would be refused.
    if (options_.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    // Comes after the change of user, so that user must be able to enter the folder. A relative
    // program path with a slash in it is then looked up from here.
    if (!options_.workdir.empty() && chdir(options_.workdir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    const char* message = "harness: cannot start the program\n";
    ssize_t ignored = write(2, message, std::strlen(message));
    (void)ignored;
    // _exit skips the test's exit handlers and does not flush the stdio buffers copied by the
    // fork, which would print them twice.
    _exit(127);
  }
  // While the parent held the child's ends open, reading ours would never come to an end of file.
  if (sv[1] >= 0) close(sv[1]);
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  // With the caller on a pty, forkpty has already set callerFd_; otherwise sv[0] is the socket, or
  // -1 without one.
  if (!callerPty) callerFd_ = sv[0];
  outputFd_ = out[0];
  errorFd_ = err[0];
  // Only borrowed: the Listener keeps ownership, and nothing in Program closes it.
  if (options_.caller == CallerKind::ConnectBack) listenFd_ = options_.listenFd;
  for (int fd : {master_, callerFd_, outputFd_, errorFd_}) {
    if (fd < 0) continue;
    SetCloseOnExec(fd);
    SetNonBlocking(fd);
  }
  // With no caller to come, the line counts as ended from the start, or WaitForExit would wait for
  // it in vain.
  if (callerFd_ < 0 && listenFd_ < 0) callerEof_ = true;
  Running().push_back(this);
}

Program::~Program() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
    waitpid(pid_, &status, 0);
    exited_ = true;
    ClearFakeTimeSegments(pid_);
  }
  for (int* fd : {&master_, &callerFd_, &outputFd_, &errorFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  auto& all = Running();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

double Program::Since() const { return SteadyNow() - startedAt_; }

long Program::VoluntarySwitches() const {
  const std::string status = ReadProc(pid_, "status");
  const size_t at = status.find("\nvoluntary_ctxt_switches:");
  if (at == std::string::npos) return -1;
  // The 25 skips the newline and the 24 characters of the label. The newline in the search keeps
  // it from matching inside "nonvoluntary_ctxt_switches:".
  return std::strtol(status.c_str() + at + 25, nullptr, 10);
}

WriteCount Program::Writes() const {
  WriteCount count;
  std::istringstream in(ReadProc(pid_, "io"));
  std::string name;
  long value = 0;
  while (in >> name >> value) {
    if (name == "syscw:") count.calls = value;
    if (name == "wchar:") count.bytes = value;
  }
  return count;
}

// Each descriptor pushed needs its owner pushed too, as PumpAll pairs the two lists by index.
void Program::CollectFds(std::vector<struct pollfd>& fds, std::vector<Program*>& owners) {
  if (master_ >= 0) {
    fds.push_back({master_, POLLIN, 0});
    owners.push_back(this);
  }
  // A line at its end stays readable for ever; polling it would make each poll return at once and
  // the waits spin.
  if (callerFd_ >= 0 && !callerEof_) {
    fds.push_back({callerFd_, POLLIN, 0});
    owners.push_back(this);
  }
  if (listenFd_ >= 0 && callerFd_ < 0) {
    fds.push_back({listenFd_, POLLIN, 0});
    owners.push_back(this);
  }
  if (outputFd_ >= 0) {
    fds.push_back({outputFd_, POLLIN, 0});
    owners.push_back(this);
  }
  if (errorFd_ >= 0) {
    fds.push_back({errorFd_, POLLIN, 0});
    owners.push_back(this);
  }
}

// Drains the descriptor until nothing is left for now. It must be called with the member itself,
// not a copy: the member is compared to find the destination and set to -1 at the end.
void Program::ReadFrom(int& fd, Side side) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<size_t>(n));
      // The two pipes are sorted out before `side` is looked at, so the Side::Console that
      // PumpReady passes for them does not reach the console's screen.
      if (fd == outputFd_) {
        output_.append(bytes);
      } else if (fd == errorFd_) {
        errorOutput_.append(bytes);
      } else if (side == Side::Caller) {
        callerBytes_.append(bytes);
        callerLog_.push_back({Since(), std::string(bytes)});
        caller_.Feed(bytes);
      } else {
        consoleBytes_.append(bytes);
        consoleLog_.push_back({Since(), std::string(bytes)});
        console_.Feed(bytes);
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of output: EOF, or EIO on the pty master once the child is gone.
    if (fd == callerFd_) {
      // The caller's descriptor stays open, since the child may have shut down only its sending
      // half and can still be sent to.
      callerEof_ = true;
      return;
    }
    // The settings must be read before the close; ConsoleSettings returns this copy afterwards.
    if (fd == master_) tcgetattr(master_, &consoleAtEnd_);
    close(fd);
    fd = -1;
    return;
  }
}

// The child's connection to the listener becomes the caller's line.
void Program::AcceptCaller() {
  if (listenFd_ < 0 || callerFd_ >= 0) return;
  // The listener from Listener is non-blocking, so with no connection waiting this returns -1 at
  // once.
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  callerFd_ = fd;
  listenFd_ = -1;
}

void Program::PumpReady(short revents, int fd) {
  // poll reports POLLHUP and POLLERR unasked. They lead to a read as well, because only the read
  // finds the end of file.
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  if (fd == listenFd_ && callerFd_ < 0) {
    AcceptCaller();
  } else if (fd == master_) {
    ReadFrom(master_, Side::Console);
  } else if (fd == callerFd_) {
    ReadFrom(callerFd_, Side::Caller);
  } else if (fd == outputFd_) {
    ReadFrom(outputFd_, Side::Console);
  } else if (fd == errorFd_) {
    ReadFrom(errorFd_, Side::Console);
  }
}

void Program::Reap() {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  // WNOHANG gives 0 while the child still runs.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return;
  exited_ = true;
  ClearFakeTimeSegments(pid_);
  // A connect-back child that ended without connecting has no line to read.
  AcceptCaller();
  // A connection may still be in the listener's backlog when its child has ended, so the line is
  // given up only after that last try to accept it.
  if (callerFd_ < 0) {
    listenFd_ = -1;
    callerEof_ = true;
  }
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
}

void PumpAll(double seconds) {
  std::vector<struct pollfd> fds;
  std::vector<Program*> owners;
  for (Program* p : Running()) p->CollectFds(fds, owners);
  // Rounds down: 0.0004 s becomes 0 and the poll only checks.
  const int ms = static_cast<int>(seconds * 1000);
  if (fds.empty()) {
    // With nothing to poll, no event can cut the sleep short, so it is held to 10 ms and an exit
    // is soon noticed.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
  } else if (poll(fds.data(), fds.size(), ms) > 0) {
    for (size_t k = 0; k < fds.size(); ++k) owners[k]->PumpReady(fds[k].revents, fds[k].fd);
  }
  for (Program* p : Running()) p->Reap();
}

void Program::Send(Side side, std::string_view bytes) {
  int fd = side == Side::Caller ? callerFd_ : master_;
  if (fd < 0) {
    ADD_FAILURE() << "no " << (side == Side::Caller ? "caller" : "console") << " to send to";
    return;
  }
  // The moment before the bytes land, for WaitUntilWaiting.
  if (!exited_) {
    // Take the mark while the child sleeps in its wait: marked while it is
    // awake (for its clock, say), its next sleep would pass for having taken
    // the key in before the key has even landed.
    const double until = SteadyNow() + 0.05;
    while ((ProcState(pid_) != 'S' || !InWaitCall(pid_)) && SteadyNow() < until) PumpAll(0.001);
    // WaitUntilWaiting compares against this count to tell a new sleep from the one the child was
    // in before the bytes came.
    switchesAtSend_ = VoluntarySwitches();
  }
  const double deadline = SteadyNow() + 10;
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed line into an EPIPE error instead of a SIGPIPE that would kill
    // the test. send works on sockets only, so a pty takes write.
    ssize_t n = side == Side::Caller && !callerIsPty_
                    ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                    : write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && SteadyNow() < deadline) {
      // A full buffer may mean that the child is itself stuck writing to us; reading its output
      // lets both sides go on.
      PumpAll(0.01);
      continue;
    }
    ADD_FAILURE() << "sending to the " << (side == Side::Caller ? "caller" : "console")
                  << " side failed: " << std::strerror(errno);
    return;
  }
}

void Program::HangUpCaller() {
  if (callerFd_ >= 0) close(callerFd_);
  callerFd_ = -1;
  callerEof_ = true;
}

void Program::EndCallerInput() {
  // A pty has no half to close, so there this does nothing.
  if (callerFd_ >= 0 && !callerIsPty_) shutdown(callerFd_, SHUT_WR);
}

void Program::HangUpConsole() {
  if (master_ >= 0) {
    tcgetattr(master_, &consoleAtEnd_);
    close(master_);
  }
  master_ = -1;
}

termios Program::ConsoleSettings() const {
  termios now = consoleAtEnd_;
  if (master_ >= 0) tcgetattr(master_, &now);
  return now;
}

void Program::Signal(int sig) {
  // Once the child is reaped its pid may belong to another process, hence the check of exited_.
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void Program::Freeze() {
  // The signal takes effect a little later, so the loop below waits up to 5 s for a stopped state:
  // 'T', or 't' under a tracer.
  Signal(SIGSTOP);
  const double until = SteadyNow() + 5;
  while (!exited_ && ProcState(pid_) != 'T' && ProcState(pid_) != 't' && SteadyNow() < until) PumpAll(0.001);
}

void Program::Thaw() { Signal(SIGCONT); }

int Program::ConsoleInputPending() const {
  if (slaveName_.empty() || master_ < 0) return 0;
  // O_NOCTTY keeps the slave from becoming the test's own controlling terminal. It is closed again
  // at once, because a slave held open here would hide the child's end from the master.
  const int fd = open(slaveName_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  int pending = 0;
  if (ioctl(fd, FIONREAD, &pending) != 0) pending = 0;
  close(fd);
  return pending;
}

::testing::AssertionResult Program::WaitFor(const std::function<bool()>& done, const std::string& what,
                                            double seconds) {
  const double deadline = SteadyNow() + seconds;
  for (;;) {
    // Checked before the time, so even a wait of 0 seconds looks once, and what the last pump
    // brought in still counts.
    if (done()) return ::testing::AssertionSuccess();
    const double left = deadline - SteadyNow();
    if (left <= 0) break;
    // Slices of 50 ms at most, since a condition may rest on /proc state that wakes no descriptor.
    PumpAll(std::min(left, 0.05));
  }
  return ::testing::AssertionFailure() << "timed out after " << seconds << " s waiting for " << what << "\n"
                                       << Describe();
}

::testing::AssertionResult Program::WaitForText(Side side, int row, int col, std::string_view utf8,
                                                double seconds) {
  Screen& screen = ScreenOf(side);
  // Counted after decoding, as one character may take several bytes of UTF-8.
  const int length = static_cast<int>(DecodeUtf8(utf8).size());
  std::ostringstream what;
  what << "\"" << utf8 << "\" at row " << row << " col " << col << " of the "
       << (side == Side::Caller ? "caller's" : "console's") << " screen";
  return WaitFor([&] { return screen.Text(row, col, length) == utf8; }, what.str(), seconds);
}

::testing::AssertionResult Program::WaitForTextAnywhere(Side side, std::string_view utf8, double seconds) {
  Screen& screen = ScreenOf(side);
  std::ostringstream what;
  what << "\"" << utf8 << "\" on the " << (side == Side::Caller ? "caller's" : "console's") << " screen";
  return WaitFor([&] { return screen.Find(utf8).has_value(); }, what.str(), seconds);
}

::testing::AssertionResult Program::WaitForCell(Side side, int row, int col,
                                                const std::function<bool(const Cell&)>& match,
                                                double seconds) {
  Screen& screen = ScreenOf(side);
  std::ostringstream what;
  what << "the cell at row " << row << " col " << col << " of the "
       << (side == Side::Caller ? "caller's" : "console's") << " screen";
  return WaitFor([&] { return match(screen.At(row, col)); }, what.str(), seconds);
}

::testing::AssertionResult Program::WaitUntilWaiting(double seconds) {
  const auto waiting = [&] {
    // An ended child stops the wait early; the result is turned into a failure below.
    if (exited_) return true;
    if (ProcState(pid_) != 'S' || !InWaitCall(pid_)) return false;
    // With a mark of 40, a count of 40 means the same sleep as before the key; 41 means the child
    // woke and went to sleep again.
    if (switchesAtSend_ >= 0 && VoluntarySwitches() <= switchesAtSend_) return false;
    return ConsoleInputPending() == 0;
  };
  auto result = WaitFor(waiting, "the program to wait for input", seconds);
  if (result && exited_) return ::testing::AssertionFailure() << "the program ended\n" << Describe();
  // The mark is spent: without a new Send, the next call must not ask for yet another wake-up.
  if (result) switchesAtSend_ = -1;
  return result;
}

::testing::AssertionResult Program::WaitForExit(double seconds) {
  // The exit alone is not enough, since output may still lie unread in a pty, pipe or socket after
  // the process is gone.
  return WaitFor([&] { return exited_ && master_ < 0 && callerEof_ && outputFd_ < 0 && errorFd_ < 0; },
                 "the program to end", seconds);
}

std::string Program::Describe() const {
  std::ostringstream out;
  out << "--- caller's screen ---\n" << caller_.Dump() << "\n";
  if (options_.console && options_.caller != CallerKind::Stdio && options_.caller != CallerKind::Pty) {
    out << "--- console's screen ---\n" << console_.Dump() << "\n";
  }
  if (!output_.empty()) {
    // Keeps the last 2000 bytes: of 2500, the first 500 are dropped.
    out << "--- output ---\n" << (output_.size() > 2000 ? output_.substr(output_.size() - 2000) : output_) << "\n";
  }
  if (!errorOutput_.empty()) {
    out << "--- stderr ---\n"
        << (errorOutput_.size() > 2000 ? errorOutput_.substr(errorOutput_.size() - 2000) : errorOutput_) << "\n";
  }
  if (exited_) {
    if (termSignal_) {
      out << "ended by signal " << termSignal_;
    } else {
      out << "exited with " << exitCode_;
    }
  } else {
    out << "still running (pid " << pid_ << ")";
  }
  return out.str();
}

Finished RunToEnd(RunOptions options, double seconds) {
  options.console = false;
  options.stderrApart = true;
  Program run(std::move(options));
  Finished finished;
  // A program that did not start gives code -1 and empty output.
  if (!run.Started()) return finished;
  EXPECT_TRUE(run.WaitForExit(seconds));
  // After a timeout the child is still running here; the destructor of `run` kills it on return.
  finished.code = run.Exited() ? run.ExitCode() : -1;
  finished.out = run.Output();
  finished.err = run.ErrorOutput();
  return finished;
}

Listener::Listener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is left at 0, so bind has the kernel pick a free one and getsockname reads it back
  // into `address`. The chain stops at the first failure, whose errno is the one reported.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "listening on 127.0.0.1: " << std::strerror(errno);
    return;
  }
  target_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

Listener::Listener(const std::string& path) : target_(path), path_(path) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal length is already too long, because the copy below takes the closing zero byte as
  // well.
  if (path.size() >= sizeof address.sun_path) {
    ADD_FAILURE() << "socket path too long: " << path;
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind fails on a path that exists, even when it is only a socket file left by an earlier run.
  unlink(path.c_str());
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0) {
    ADD_FAILURE() << "listening on " << path << ": " << std::strerror(errno);
  }
}

Listener::~Listener() {
  if (fd_ >= 0) close(fd_);
  // Closing a Unix socket leaves its file behind. path_ is empty for the TCP kind, which has no
  // file.
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace harness
