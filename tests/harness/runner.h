// Starting a program as a BBS starts a door, and watching both sides of it.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/screen.h"

namespace harness {

enum class Side { Caller, Console };

enum class CallerKind {
  None,    // local play: no caller at all
  Stdio,   // the caller's socket is the child's fd 0 and 1; no console (no pty)
  Socket,  // the caller's socket is inherited as fd RunOptions::socketFd
  // The caller on a pty that is the child's fd 0, 1 and 2, as Synchronet,
  // ENiGMA and WWIV run a stdio door; no console. The pty starts cooked.
  Pty,
  // The child connects to RunOptions::listenFd, a Listener's socket; the
  // first connection accepted is the caller.
  ConnectBack,
};

// Every member has a default initialiser, so a test names only what it
// changes ({.program = "recshift", .workdir = dir.Path()}) and the compiler
// does not take the rest for forgotten.
struct RunOptions {
  // A path; a bare name is taken from the build folder (DRAVLEN_BINARY_DIR).
  std::string program = "dravlen";
  std::vector<std::string> args{};  // argv[1...]
  std::string workdir{};            // the child's working directory ("" = the test's)
  CallerKind caller = CallerKind::None;
  int socketFd = 3;
  int listenFd = -1;  // ConnectBack: the listening socket (Listener::Fd())
  // A forkpty console for the sysop. Without one (and always with a caller on
  // stdio) stdin is /dev/null and stdout/stderr are captured as Output().
  bool console = true;
  int rows = 25;
  int cols = 80;
  // Hand the console over already raw (the game is meant to do it itself).
  bool rawConsole = false;
  // The console's settings at the start, as a sysop's own terminal has them
  // (none: a new pty's, cooked, or raw with rawConsole).
  std::optional<termios> consoleSettings{};
  // Without a console, stderr is captured apart as ErrorOutput() and Output()
  // holds stdout alone.
  bool stderrApart = false;
  // The caller's terminal takes UTF-8 instead of CP437 (-utf8 callers).
  bool callerUtf8 = false;
  // Run the child as nobody (uid and gid 65534, no other groups) when the test
  // runs as root, as a BBS runs doors under a user of their own. The work dir
  // and the program must be reachable for that user (a WorkDir is 0700).
  bool unprivileged = false;
  // The child's environment is the test's, without LD_PRELOAD, FAKETIME*,
  // DRAVLEN_* and LC_*, plus LANG=C.UTF-8, TZ=UTC, TERM=xterm and
  // DRAVLEN_FAREWELL_SECONDS=0 (no pause before the program ends), then these
  // (an empty value removes a variable).
  std::map<std::string, std::string> env{};
  // More descriptors of the test handed to the child, by the number they get
  // there: {{5, listener}} (a listening or UDP socket a BBS passes by mistake).
  std::map<int, int> inherit{};
};

// One received chunk, with the time it was read (seconds since the start).
struct Chunk {
  double at = 0;
  std::string bytes;
};

// What a child has handed to write(2) and its kin so far (/proc/PID/io):
// writes to its terminals, pipes and files, never its send()s on a socket.
// Both are -1 where the kernel keeps no such count.
struct WriteCount {
  long calls = -1;
  long bytes = -1;
};

// A running child. Its outputs are read only inside the harness's waits
// (every Wait* and PumpAll), for every running Program at once, so many
// copies can run side by side. The destructor kills a child still running.
class Program {
 public:
  explicit Program(RunOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const RunOptions& Options() const { return options_; }

  Screen& CallerScreen() { return caller_; }
  Screen& ConsoleScreen() { return console_; }
  Screen& ScreenOf(Side side) { return side == Side::Caller ? caller_ : console_; }
  // Everything received so far.
  const std::string& CallerBytes() const { return callerBytes_; }
  const std::string& ConsoleBytes() const { return consoleBytes_; }
  // Each side's chunks as they were read, with their arrival times.
  const std::vector<Chunk>& CallerLog() const { return callerLog_; }
  const std::vector<Chunk>& ConsoleLog() const { return consoleLog_; }
  // Read while the child sleeps in a wait, the count tells one write from two
  // however the other end happened to read them.
  WriteCount Writes() const;
  // stdout and stderr when there is no console (stdout alone with
  // stderrApart); stderr alone with a caller on stdio.
  const std::string& Output() const { return output_; }
  // stderr, with stderrApart.
  const std::string& ErrorOutput() const { return errorOutput_; }
  // The console's terminal settings now, or as they were when the last of the
  // child's processes let go of it.
  termios ConsoleSettings() const;

  // Keys: bytes typed by the caller or at the sysop's keyboard.
  void Send(Side side, std::string_view bytes);
  void SendCaller(std::string_view bytes) { Send(Side::Caller, bytes); }
  void SendConsole(std::string_view bytes) { Send(Side::Console, bytes); }
  // The caller hangs up (our end of the socket is closed).
  void HangUpCaller();
  // The caller stops sending but goes on reading (shutdown(SHUT_WR) of our
  // end), as a caller whose own input ended does.
  void EndCallerInput();
  // The sysop's terminal goes away (the pty master is closed).
  void HangUpConsole();
  void Signal(int sig);
  // Stops and continues the child (SIGSTOP/SIGCONT), for keys that must all be
  // there before its next pass.
  void Freeze();
  void Thaw();
  // Bytes typed at the console that the child has not read yet.
  int ConsoleInputPending() const;

  // Reads outputs until `done` holds or `seconds` pass; the failure message
  // names `what` and shows both screens.
  ::testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                     double seconds = DefaultTimeout);
  ::testing::AssertionResult WaitForText(Side side, int row, int col, std::string_view utf8,
                                         double seconds = DefaultTimeout);
  ::testing::AssertionResult WaitForTextAnywhere(Side side, std::string_view utf8,
                                                 double seconds = DefaultTimeout);
  ::testing::AssertionResult WaitForCell(Side side, int row, int col,
                                         const std::function<bool(const Cell&)>& match,
                                         double seconds = DefaultTimeout);
  // The child asleep in a wait (poll or select) after taking in every key sent
  // so far: the moment to send a key that must not be purged as type-ahead.
  ::testing::AssertionResult WaitUntilWaiting(double seconds = DefaultTimeout);
  // The child ended and all its output was read.
  ::testing::AssertionResult WaitForExit(double seconds = DefaultTimeout);
  bool Exited() const { return exited_; }
  // The exit code, or -1 when a signal ended it.
  int ExitCode() const { return exitCode_; }
  int TermSignal() const { return termSignal_; }

  // Both screens, the output and the exit status, for failure messages.
  std::string Describe() const;

  static constexpr double DefaultTimeout = 20;

  // The harness's reading, for PumpAll.
  void PumpReady(short revents, int fd);
  void CollectFds(std::vector<pollfd>& fds, std::vector<Program*>& owners);
  void Reap();

 private:
  void ReadFrom(int& fd, Side side);
  void AcceptCaller();
  double Since() const;
  long VoluntarySwitches() const;

  RunOptions options_;
  pid_t pid_ = -1;
  int master_ = -1;   // the console's pty master
  int callerFd_ = -1; // our end of the caller's socket
  int outputFd_ = -1; // stdout/stderr pipe without a console
  int errorFd_ = -1;  // the stderr pipe with stderrApart
  int listenFd_ = -1; // ConnectBack: the test's listener, until the child connects
  bool callerIsPty_ = false;
  bool callerEof_ = false;
  bool exited_ = false;
  int exitCode_ = -1;
  int termSignal_ = 0;
  long switchesAtSend_ = -1;
  std::string slaveName_;
  double startedAt_ = 0;
  Screen caller_;
  Screen console_;
  std::string callerBytes_;
  std::string consoleBytes_;
  std::string output_;
  std::string errorOutput_;
  std::vector<Chunk> callerLog_;
  std::vector<Chunk> consoleLog_;
  termios consoleAtEnd_{};
};

// A BBS's end of a connect-back door: a socket listening on 127.0.0.1 at a
// port of the kernel's choosing, or on a Unix socket at `path`.
class Listener {
 public:
  Listener();
  explicit Listener(const std::string& path);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int Fd() const { return fd_; }
  // What -connect takes: "127.0.0.1:PORT" or the path.
  const std::string& Target() const { return target_; }

 private:
  int fd_ = -1;
  std::string target_;
  std::string path_;
};

// Reads whatever every running Program has sent, waiting up to `seconds` for
// the first byte.
void PumpAll(double seconds);

// What a program run to its end left.
struct Finished {
  int code = -1;  // the exit code; -1 when a signal ended it or it did not end in time
  std::string out;
  std::string err;
};

// Runs a program as a shell runs a command: no console, stdin from /dev/null,
// stdout and stderr captured apart. Waits up to `seconds` for its end (a
// failure of the test when it does not end).
Finished RunToEnd(RunOptions options, double seconds = Program::DefaultTimeout);

// A program of the build folder: DRAVLEN_BINARY_DIR/name.
std::string BuildProgram(const std::string& name);

}  // namespace harness
