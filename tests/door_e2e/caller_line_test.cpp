// What the door takes for a caller's line: only a connected stream socket,
// and from it only plain input. A listening or UDP socket handed over by
// mistake, or a DOOR32.SYS handle line that is no whole number, ends the
// program with a message before anything is saved; a caller sending
// COMPRESS2 never makes the door decompress what follows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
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

// --- COMPRESS2 from the caller ----------------------------------------------

#define IAC "\xFF"
const std::string kCompress2 = IAC "\xFA\x56" IAC "\xF0";  // IAC SB COMPRESS2 IAC SE
#undef IAC

// A zlib stream that inflates to `mebibytes` MiB of zeros in about a
// thousandth of that: 4 MiB of zeros deflated and flushed to a byte boundary
// give the same bytes every time once the window is all zeros, so the stream
// is its first such piece and copies of the second.
std::string ZlibBomb(size_t mebibytes) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<unsigned char> zeros(4u << 20, 0), out(1u << 20);
  auto piece = [&] {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    std::string bytes;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_SYNC_FLUSH);
      bytes.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return bytes;
  };
  const std::string first = piece(), second = piece(), third = piece();
  deflateEnd(&z);
  EXPECT_EQ(second, third) << "zlib no longer repeats itself: the bomb needs another recipe";
  std::string bomb = first;
  for (size_t i = 1; i < mebibytes / 4; ++i) bomb += second;
  return bomb;
}

// The bytes inflated from the first `count` bytes of a zlib stream.
size_t InflatedSize(const std::string& stream, size_t count) {
  z_stream z{};
  inflateInit(&z);
  std::vector<unsigned char> out(1u << 20);
  z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(count);
  size_t total = 0;
  int result = Z_OK;
  while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    result = inflate(&z, Z_SYNC_FLUSH);
    total += out.size() - z.avail_out;
  }
  inflateEnd(&z);
  return total;
}

class Compression : public ::testing::Test {
 protected:
  Compression() {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
    dir.Write("DRAVLEN.USR", kOther + kJohn);
    dir.Write("JACKPOT.DVL", JackpotFile(kJackpot));
  }
  // The visit saved: JOHN DOE's record after the other player's, which is
  // byte for byte as it was, and the jackpot grown by the hands played.
  void ExpectSaved() {
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR")) << dir.Read("DRAVLEN.ERR");
    const std::string users = dir.Read("DRAVLEN.USR");
    ASSERT_EQ(users.size(), 2u * 73);
    EXPECT_EQ(users.substr(0, 73), kOther);
    const auto mine = Records(users.substr(73));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].Trimmed(), "JOHN DOE");
    EXPECT_EQ(mine[0].lastPlayed, TodayUtc());
    EXPECT_GE(mine[0].totalHands, 30);
    EXPECT_EQ(mine[0].totalHands - 30, mine[0].handsToday - 3);
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot + mine[0].totalHands - 30));
  }
  harness::WorkDir dir;
};

// The key in the same packet as the marker, and a key after it: both play.
TEST_F(Compression, APlainKeyAfterCompress2IsAnswered) {
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  ASSERT_EQ(CreditsShown(game), "450");
  ASSERT_TRUE(Press(game, kCompress2 + " "));
  ASSERT_TRUE(game.WaitFor([&] { return CreditsShown(game) == "449"; }, "the coin of the key after COMPRESS2"));
  ASSERT_TRUE(Press(game, " "));
  ASSERT_TRUE(game.WaitFor([&] { return CreditsShown(game) == "448"; }, "the coin of the next key"));
  ASSERT_TRUE(Press(game, "\r"));
  ASSERT_TRUE(Press(game, "\r"));
  ASSERT_TRUE(ShowsHandsToday(game, 4));
  ASSERT_TRUE(Press(game, "q"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  ExpectSaved();
  EXPECT_EQ(Records(dir.Read("DRAVLEN.USR"))[1].totalHands, 31);
}

// 2 MB that would inflate to 2 GiB, then the caller hangs up: the door reads
// them as the plain bytes they are and is gone within 2 s. (The test's side
// of the line holds little, so the door has read nearly all of it by the
// hang-up: the time counts from the first byte sent.)
TEST_F(Compression, AZlibBombAfterCompress2CostsNothing) {
  const std::string bomb = ZlibBomb(2048);
  ASSERT_LT(bomb.size(), 2200000u);
  ASSERT_GE(InflatedSize(bomb, 12000), 8u << 20) << "not the bomb it claims to be";
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  const auto sent = std::chrono::steady_clock::now();
  game.SendCaller(kCompress2 + bomb);
  game.HangUpCaller();
  ASSERT_TRUE(game.WaitForExit(15));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_LT(seconds, 2.0) << "the door was busy with the bomb";
  EXPECT_EQ(game.ExitCode(), 0);
  ExpectSaved();
}

}  // namespace
}  // namespace doore2e
