// What the door takes for a caller's line: only a connected stream socket.
// A listening or UDP socket handed over by mistake, or a DOOR32.SYS handle
// line that is no whole number, ends the program with a message before
// anything is saved.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

constexpr long kJackpot = 12345;
const std::string kOther = RecordBytes("OTHER PLAYER", TodayUtc(), 900, 9, 9);
const std::string kJohn = RecordBytes("JOHN DOE", TodayUtc(), 450, 30, 3);

// --- Descriptors a BBS might hand over by mistake ---------------------------

enum class Handed { Nothing, ListeningTcp, ListeningUnix, Udp, ConnectedUdp, UnconnectedStream };

// The test's descriptor for `kind` (closed by the caller), -1 for Nothing.
int MakeDescriptor(Handed kind, const harness::WorkDir& dir) {
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  switch (kind) {
    case Handed::Nothing:
      return -1;
    case Handed::ListeningTcp: {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 || listen(fd, 4) != 0) return -1;
      return fd;
    }
    case Handed::ListeningUnix: {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = dir.PathOf("bbs.sock");
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) return -1;
      return fd;
    }
    case Handed::Udp: {
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0) return -1;
      return fd;
    }
    case Handed::ConnectedUdp: {
      // Connected to a second UDP socket that then goes away: a peer address
      // that would take the game's datagrams.
      const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in peerAddress = loopback;
      socklen_t length = sizeof peerAddress;
      bind(peer, reinterpret_cast<sockaddr*>(&peerAddress), sizeof peerAddress);
      getsockname(peer, reinterpret_cast<sockaddr*>(&peerAddress), &length);
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const int connected = connect(fd, reinterpret_cast<sockaddr*>(&peerAddress), sizeof peerAddress);
      close(peer);
      return connected == 0 ? fd : -1;
    }
    case Handed::UnconnectedStream:
      return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  return -1;
}

struct RefusedLine {
  const char* name;
  Handed handed;                            // given to the child as fd 5
  std::vector<std::string> switches;        // after the configuration's path
  std::optional<std::string> door32Handle;  // a DOOR32.SYS (comm type 2) with this line 2, else DOOR.SYS
  std::string message;                      // on the sysop's screen
};

void PrintTo(const RefusedLine& c, std::ostream* os) { *os << c.name; }

const std::string kListening = " is a listening socket, not a caller's connection.";
const std::string kDatagram = " is a datagram (UDP) socket, not a caller's connection.";

const RefusedLine kRefusedLines[] = {
    {"ListeningTcpSocket", Handed::ListeningTcp, {"-socket", "5"}, {}, "The -socket handle 5" + kListening},
    {"ListeningUnixSocketAsHandle", Handed::ListeningUnix, {"-handle", "5"}, {}, "The -socket handle 5" + kListening},
    {"UdpSocket", Handed::Udp, {"-socket", "5"}, {}, "The -socket handle 5" + kDatagram},
    {"ConnectedUdpSocket", Handed::ConnectedUdp, {"-socket", "5"}, {}, "The -socket handle 5" + kDatagram},
    {"StreamSocketWithNoPeer",
     Handed::UnconnectedStream,
     {"-socket", "5"},
     {},
     "The -socket handle 5 is a socket not connected to a caller."},
    {"Door32HandleOfAListeningSocket", Handed::ListeningTcp, {}, "5", "The DOOR32.SYS socket handle 5" + kListening},
    {"Door32HandleOfAUdpSocket", Handed::Udp, {}, "5", "The DOOR32.SYS socket handle 5" + kDatagram},
    {"Door32HandleAbc", Handed::Nothing, {}, "abc", "The DOOR32.SYS socket handle \"abc\" is not a whole number."},
    {"Door32HandleBlank", Handed::Nothing, {}, "", "The DOOR32.SYS socket handle \"\" is not a whole number."},
    {"Door32HandleHex", Handed::Nothing, {}, "0x5", "The DOOR32.SYS socket handle \"0x5\" is not a whole number."},
    // 2^32 + 5: cut to 32 bits it would name descriptor 5.
    {"Door32HandleBeyond32Bits",
     Handed::Udp,
     {},
     "4294967301",
     "The DOOR32.SYS socket handle \"4294967301\" is not a whole number."},
    {"Door32HandleWithEscape",
     Handed::Nothing,
     {},
     "\x1b[2J7",
     "The DOOR32.SYS socket handle \"[2J7\" is not a whole number."},
};

class RefusedLineTest : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(RefusedLineTest, EndsWithAMessageAndSavesNothing) {
  const RefusedLine& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  std::vector<std::string> args = {"DRAVLEN.CFG"};
  if (c.door32Handle) {
    harness::WriteDropfile(dir, harness::DropfileFormat::Door32Sys, {});
    std::vector<std::string> lines = dir.Lines("DOOR32.SYS");
    lines[1] = *c.door32Handle;
    dir.WriteLines("DOOR32.SYS", lines);
    args.insert(args.end(), {"-D", "DOOR32.SYS"});
  } else {
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  }
  args.insert(args.end(), c.switches.begin(), c.switches.end());
  const std::string users = kOther + kJohn;
  dir.Write("DRAVLEN.USR", users);
  dir.Write("JACKPOT.DVL", JackpotFile(kJackpot));
  const int handed = MakeDescriptor(c.handed, dir);
  if (c.handed != Handed::Nothing) {
    ASSERT_GE(handed, 0) << "cannot make the descriptor";
  }
  const std::set<std::string> before = FilesIn(dir.Path());
  harness::RunOptions options;
  options.args = args;
  options.workdir = dir.Path();
  if (handed >= 0) options.inherit = {{5, handed}};
  harness::Program game(options);
  if (handed >= 0) close(handed);
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.TermSignal(), 0);
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_NE(game.ConsoleBytes().find(c.message + "\r\n"), std::string::npos) << game.Describe();
  EXPECT_EQ(game.ConsoleBytes().find("Press [ANY KEY]"), std::string::npos) << "the title was shown";

  EXPECT_EQ(dir.Read("DRAVLEN.USR"), users);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot));
  EXPECT_EQ(FilesIn(dir.Path()), before) << "a file was written (a bulletin, DRAVLEN.ERR)";
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLineTest, ::testing::ValuesIn(kRefusedLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
