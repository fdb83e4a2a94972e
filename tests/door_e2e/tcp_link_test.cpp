// The real program over a TCP connection, as most BBSes hand callers to a door
// today: every TCP socket the game talks to the caller through sends each
// answer at once (TCP_NODELAY) while the game runs, and a socket the BBS
// shares gets its own setting back when the game ends; a caller who stops
// reading holds the game only until the line drops.
//
// The test is the BBS: it keeps its copy of the door's end of the connection
// (handed over as inherited fd 3, as fd 0/1, or named in DOOR32.SYS), or
// listens for the game to connect back; the console is not a terminal.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_e2e/door_e2e.h"
#include "tests/play/proc_watch.h"

namespace doore2e {
namespace {

enum class Link { Socket, Door32, Stdio, ConnectBack };

int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int NoDelay(int fd) {
  int on = -1;
  socklen_t length = sizeof on;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) != 0) return -1;
  return on;
}

// The game with a caller on a TCP connection; the test holds the caller's end
// and, for an inherited socket, the BBS's copy of the door's end.
class TcpDoor {
 public:
  TcpDoor(const harness::WorkDir& dir, Link link, bool bbsNoDelay, int callerBuffer = 0) : link_(link) {
    int port = 0;
    listener_ = Listen(port);
    if (listener_ < 0) {
      ADD_FAILURE() << "listen: " << std::strerror(errno);
      return;
    }
    std::vector<std::string> args = {"DRAVLEN.CFG"};
    if (link == Link::ConnectBack) {
      args.insert(args.end(), {"-connect", "127.0.0.1:" + std::to_string(port)});
    } else {
      caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // A small window, for a caller whose side fills at once.
      if (callerBuffer > 0) setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &callerBuffer, sizeof callerBuffer);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(port));
      if (connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "connect: " << std::strerror(errno);
        return;
      }
      bbs_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int on = bbsNoDelay ? 1 : 0;
      setsockopt(bbs_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (callerBuffer > 0) setsockopt(bbs_, SOL_SOCKET, SO_SNDBUF, &callerBuffer, sizeof callerBuffer);
      bbsFlags_ = fcntl(bbs_, F_GETFL);
      if (link == Link::Socket) args.insert(args.end(), {"-socket", "3"});
      if (link == Link::Stdio) args.push_back("-stdio");
    }
    // No console: stdin is /dev/null, stdout and stderr the harness's. The
    // door's end of the connection is handed over as a BBS hands it; the
    // caller's end stays the test's to read, or to stop reading.
    harness::RunOptions options;
    options.args = args;
    options.workdir = dir.Path();
    options.console = false;
    if (link == Link::Stdio) {
      options.inherit = {{0, bbs_}, {1, bbs_}};
    } else if (bbs_ >= 0) {
      options.inherit = {{3, bbs_}};
    }
    game_ = std::make_unique<harness::Program>(options);
    if (link == Link::ConnectBack) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 10000) == 1) caller_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (caller_ < 0) ADD_FAILURE() << "the game did not connect back";
    }
    fcntl(caller_, F_SETFL, fcntl(caller_, F_GETFL) | O_NONBLOCK);
  }

  ~TcpDoor() {
    game_.reset();  // kills a game still running
    for (int fd : {caller_, bbs_, listener_}) {
      if (fd >= 0) close(fd);
    }
  }

  // Reads the caller's side until `text` has come (after everything before).
  ::testing::AssertionResult WaitFor(const std::string& text, double seconds = 10) {
    const double until = play::SteadySeconds() + seconds;
    while (received_.find(text, seen_) == std::string::npos) {
      if (play::SteadySeconds() > until)
        return ::testing::AssertionFailure() << "no \"" << text << "\" from the game; it sent " << received_.size()
                                             << " bytes";
      Read(20);
    }
    seen_ = received_.find(text, seen_) + text.size();
    return ::testing::AssertionSuccess();
  }

  // A key once the game sleeps in its wait (a key sent before is type-ahead).
  ::testing::AssertionResult Press(const std::string& key) {
    if (!game_) return ::testing::AssertionFailure() << "the game was never started";
    const double until = play::SteadySeconds() + 10;
    while (!play::AsleepInPoll(game_->Pid())) {
      if (play::SteadySeconds() > until) return ::testing::AssertionFailure() << "the game never waited";
      Read(1);
    }
    if (send(caller_, key.data(), key.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(key.size()))
      return ::testing::AssertionFailure() << "send: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
  }

  // Sends without waiting for the game (a caller typing while it is busy).
  void Type(const std::string& key) { send(caller_, key.data(), key.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

  // The caller hangs up, with unread bytes: the game's side gets a reset.
  void HangUp() {
    close(caller_);
    caller_ = -1;
  }

  ::testing::AssertionResult WaitForExit(double seconds) {
    if (!game_) return ::testing::AssertionFailure() << "the game was never started";
    const double until = play::SteadySeconds() + seconds;
    while (!game_->Exited()) {
      if (play::SteadySeconds() > until) return ::testing::AssertionFailure() << "still running";
      if (caller_ >= 0) Read(10);
      harness::PumpAll(caller_ >= 0 ? 0 : 0.01);
    }
    if (game_->ExitCode() == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "it ended badly\n" << game_->Describe();
  }

  // TCP_NODELAY of the socket the game writes to the caller through.
  int GameSideNoDelay() {
    if (link_ != Link::ConnectBack) return NoDelay(bbs_);
    if (!game_) return -1;
    // The game's own socket: borrowed from it for a look.
    const pid_t pid = game_->Pid();
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int result = -1;
    for (int fd = 0; fd < 64 && result < 0 && process >= 0; ++fd) {
      char link[64] = {};
      const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
      if (readlink(path.c_str(), link, sizeof link - 1) <= 0 || std::strncmp(link, "socket:", 7) != 0) continue;
      const int copy = static_cast<int>(syscall(SYS_pidfd_getfd, process, fd, 0));
      if (copy >= 0) {
        result = NoDelay(copy);
        close(copy);
      }
    }
    if (process >= 0) close(process);
    return result;
  }

  int Bbs() const { return bbs_; }
  int BbsFlags() const { return bbsFlags_; }

 private:
  void Read(int ms) {
    pollfd p{caller_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buffer[16384];
    for (;;) {
      const ssize_t n = recv(caller_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return;
      received_.append(buffer, static_cast<size_t>(n));
    }
  }

  Link link_;
  int listener_ = -1;
  int caller_ = -1;
  int bbs_ = -1;
  int bbsFlags_ = -1;
  std::unique_ptr<harness::Program> game_;
  std::string received_;
  size_t seen_ = 0;
};

void WriteNode(harness::WorkDir& dir, Link link) {
  harness::ConfigLines config;
  if (link == Link::Door32) config.dropfilePath = "DOOR32.SYS";
  harness::WriteConfig(dir, config);
  harness::Caller caller;
  caller.commType = 2;
  caller.commHandle = 3;
  harness::WriteDropfile(dir, link == Link::Door32 ? harness::DropfileFormat::Door32Sys
                                                   : harness::DropfileFormat::DoorSys,
                         caller);
}

struct LinkCase {
  const char* name;
  Link link;
  bool bbsNoDelay;  // the BBS's own setting of its socket
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class TcpLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(TcpLink, AnswersGoOutAtOnceAndTheBbsGetsItsSocketBackAsItWas) {
  const LinkCase& c = GetParam();
  harness::WorkDir dir;
  WriteNode(dir, c.link);
  TcpDoor door(dir, c.link, c.bbsNoDelay);
  ASSERT_TRUE(door.WaitFor("to continue..."));
  EXPECT_EQ(door.GameSideNoDelay(), 1) << "Nagle's algorithm still holds the game's answers";
  ASSERT_TRUE(door.Press("x"));
  ASSERT_TRUE(door.WaitFor("Hold/Discard"));
  ASSERT_TRUE(door.Press("q"));
  ASSERT_TRUE(door.WaitFor("(Y/N)"));
  ASSERT_TRUE(door.Press("n"));
  ASSERT_TRUE(door.WaitFor("Now returning you to Harness BBS!"));
  ASSERT_TRUE(door.WaitForExit(10));
  if (c.link != Link::ConnectBack) {
    EXPECT_EQ(NoDelay(door.Bbs()), c.bbsNoDelay ? 1 : 0) << "the BBS's socket came back changed";
    EXPECT_EQ(fcntl(door.Bbs(), F_GETFL), door.BbsFlags());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, TcpLink,
                         ::testing::Values(LinkCase{"InheritedSocket", Link::Socket, false},
                                           LinkCase{"InheritedSocketAlreadyNoDelay", Link::Socket, true},
                                           LinkCase{"Door32SysHandle", Link::Door32, false},
                                           LinkCase{"StdioOnASocket", Link::Stdio, false},
                                           LinkCase{"ConnectBack", Link::ConnectBack, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller who stops reading fills the line (small buffers on both ends) while
// redraws pile up; when the caller hangs up the game notices at once, long
// before the 30 s a stalled write may wait, and the visit is saved.
TEST(TcpLinkStall, ACallerWhoStopsReadingHoldsTheGameOnlyUntilTheHangUp) {
  harness::WorkDir dir;
  WriteNode(dir, Link::Socket);
  TcpDoor door(dir, Link::Socket, false, 4096);
  ASSERT_TRUE(door.WaitFor("to continue..."));
  ASSERT_TRUE(door.Press("x"));
  ASSERT_TRUE(door.WaitFor("Hold/Discard"));
  // From here on nothing is read: every R asks for a whole screen.
  for (int i = 0; i < 40; ++i) {
    door.Type("R");
    usleep(5000);
  }
  int unsent = 0;
  ioctl(door.Bbs(), TIOCOUTQ, &unsent);
  EXPECT_GT(unsent, 0) << "the line never filled";
  const double hungUp = play::SteadySeconds();
  door.HangUp();
  ASSERT_TRUE(door.WaitForExit(5));
  EXPECT_LT(play::SteadySeconds() - hungUp, 5.0);
  EXPECT_EQ(RecordsNamed(dir.Read("DRAVLEN.USR"), "JOHN DOE").size(), 1u) << "the visit was not saved";
}

}  // namespace
}  // namespace doore2e
