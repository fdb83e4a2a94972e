// How the caller's connection is chosen and opened, what it does to the
// descriptors the BBS shares with the game, and how a bad choice ends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm_lines.h"
#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "platform/program.h"

namespace {

using std::string;

const char* KindName(PortKind kind) {
  switch (kind) {
    case PortKind::None: return "None";
    case PortKind::Stdio: return "Stdio";
    case PortKind::Socket: return "Socket";
    case PortKind::ConnectBack: return "ConnectBack";
    case PortKind::Serial: return "Serial";
  }
  return "?";
}

void ResetDoor() {
  Config = DoorConfig{};
  Switches = CommandLine{};
  Drop = DropInfo{};
  Drop.LocalMode = "0";
  SerialFailurePauseSeconds = 0;
}

string TempDir() {
  char pattern[] = "/tmp/dravlen-comm-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

int ListenUnix(const string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  return fd;
}

int ListenTcp(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  port = ntohs(a.sin_port);
  return fd;
}

// Descriptors every choice case may name, made before the child is forked.
struct Fixtures {
  int socket = -1;     // one end of a socketpair
  int socketPeer = -1;
  int ptyMaster = -1;
  int ptySlave = -1;
  string ptyPath;
  string dir;
  string unixPath;
  int unixListener = -1;
};

// In the child: the game's fd 0/1 become pipes, so nothing done to "stdio"
// reaches the test program's own output.
void PipesAsStdio() {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) _exit(3);
  dup2(in[0], 0);
  dup2(out[1], 1);
}

[[noreturn]] void OpenAndReportKind() {
  OpenCommPort();
  std::fprintf(stderr, "kind=%s\n", KindName(CurrentPortKind()));
  std::fflush(stderr);
  _exit(0);
}

struct ChoiceCase {
  const char* name;
  void (*setup)(const Fixtures&);
  const char* kind;
};

const ChoiceCase ChoiceCases[] = {
    {"LocalSwitchBeatsEverySwitch",
     [](const Fixtures& f) {
       Switches.Local = true;
       Drop.LocalMode = "1";
       Switches.Stdio = true;
       Switches.SocketHandle = f.socket;
     },
     "None"},
    // DOOR32.SYS comm type 0, handle -1: how Synchronet and WWIV start a door
    // on stdio.
    {"StdioSwitchBeatsDropfileLocal",
     [](const Fixtures&) {
       Drop.LocalMode = "1";
       Drop.CommType = 0;
       Drop.CommHandle = -1;
       Switches.Stdio = true;
     },
     "Stdio"},
    {"SocketSwitchBeatsDropfileLocal",
     [](const Fixtures& f) {
       Drop.LocalMode = "1";
       Drop.CommType = 0;
       Switches.SocketHandle = f.socket;
     },
     "Socket"},
    {"ConnectSwitchBeatsDropfileLocal",
     [](const Fixtures& f) {
       Drop.LocalMode = "1";
       Drop.CommType = 0;
       Switches.ConnectTarget = f.unixPath;
     },
     "ConnectBack"},
    {"DropfileLocalWithoutSwitch",
     [](const Fixtures& f) {
       Drop.LocalMode = "1";
       Drop.CommType = 2;
       Drop.CommHandle = f.socket;
       Config.PortSetting = "STDIO";
     },
     "None"},
    {"StdioSwitchBeatsSocketSwitch",
     [](const Fixtures& f) {
       Switches.Stdio = true;
       Switches.SocketHandle = f.socket;
     },
     "Stdio"},
    {"SocketSwitchBeatsConnectAndDropfile",
     [](const Fixtures& f) {
       Switches.SocketHandle = f.socket;
       Switches.ConnectTarget = "127.0.0.1:1";
       Drop.CommType = 1;
       Drop.CommHandle = f.ptySlave;
     },
     "Socket"},
    {"ConnectBeatsDropfile",
     [](const Fixtures& f) {
       Switches.ConnectTarget = f.unixPath;
       Drop.CommType = 2;
       Drop.CommHandle = f.socket;
     },
     "ConnectBack"},
    {"Door32TelnetHandle",
     [](const Fixtures& f) {
       Drop.CommType = 2;
       Drop.CommHandle = f.socket;
       Config.PortSetting = "STDIO";
     },
     "Socket"},
    {"Door32TelnetHandleZeroIsStdio",
     [](const Fixtures&) {
       Drop.CommType = 2;
       Drop.CommHandle = 0;
     },
     "Stdio"},
    {"Door32TelnetHandleMinusOneIsStdio",
     [](const Fixtures&) {
       Drop.CommType = 2;
       Drop.CommHandle = -1;
     },
     "Stdio"},
    {"Door32SerialHandle",
     [](const Fixtures& f) {
       Drop.CommType = 1;
       Drop.CommHandle = f.ptySlave;
       Config.PortSetting = "STDIO";
     },
     "Serial"},
    {"Door32LocalFallsToConfiguration",
     [](const Fixtures&) {
       Drop.CommType = 0;
       Config.PortSetting = "stdio";
     },
     "Stdio"},
    {"ConfigurationStdioAnyCase",
     [](const Fixtures&) {
       Config.PortSetting = "Stdio";
       Config.UseFossil = "Y";
     },
     "Stdio"},
    {"ConfigurationDevicePath",
     [](const Fixtures& f) {
       Config.PortSetting = f.ptyPath;
       Config.UseFossil = "Y";
     },
     "Serial"},
    {"DirectUartComZeroIsNoPort", [](const Fixtures&) { Config.PortSetting = ""; }, "None"},
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  void SetUp() override {
    ResetDoor();
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    f_.socket = pair[0];
    f_.socketPeer = pair[1];
    openpty(&f_.ptyMaster, &f_.ptySlave, nullptr, nullptr, nullptr);
    f_.ptyPath = ttyname(f_.ptySlave);
    f_.dir = TempDir();
    f_.unixPath = f_.dir + "/bbs.sock";
    f_.unixListener = ListenUnix(f_.unixPath);
  }
  void TearDown() override {
    for (int fd : {f_.socket, f_.socketPeer, f_.ptyMaster, f_.ptySlave, f_.unixListener}) close(fd);
    unlink(f_.unixPath.c_str());
    rmdir(f_.dir.c_str());
  }
  Fixtures f_;
};

TEST_P(Choice, FirstMatchWins) {
  const ChoiceCase& c = GetParam();
  EXPECT_EXIT(
      {
        PipesAsStdio();
        c.setup(f_);
        OpenAndReportKind();
      },
      ::testing::ExitedWithCode(0), string("kind=") + c.kind + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Choice, ::testing::ValuesIn(ChoiceCases),
                         [](const auto& info) { return string(info.param.name); });

// ---------------------------------------------------------------- bad choices

struct EndingCase {
  const char* name;
  void (*setup)();
  const char* message;  // a regular expression for the start-up message
};

int OpenRegularFile() {
  FILE* f = std::tmpfile();
  return f ? fileno(f) : -1;
}

const EndingCase EndingCases[] = {
    {"SocketSwitchOnAFile", [] { Switches.SocketHandle = OpenRegularFile(); },
     "The -socket handle [0-9]+ is not an open socket\\."},
    {"SocketSwitchOnAPipe",
     [] {
       int p[2];
       if (pipe(p) != 0) _exit(3);
       Switches.SocketHandle = p[0];
     },
     "is not an open socket\\."},
    {"SocketSwitchOnNothing", [] { Switches.SocketHandle = 987; },
     "The -socket handle 987 is not an open socket\\."},
    {"Door32TelnetHandleNotASocket",
     [] {
       Drop.CommType = 2;
       Drop.CommHandle = OpenRegularFile();
     },
     "The DOOR32.SYS socket handle [0-9]+ is not an open socket\\."},
    {"Door32SerialHandleNotATerminal",
     [] {
       Drop.CommType = 1;
       Drop.CommHandle = OpenRegularFile();
     },
     "The DOOR32.SYS serial handle [0-9]+ is not an open serial line\\."},
    {"ConnectRefused",
     [] {
       int port = 0;
       int fd = ListenTcp(port);
       close(fd);  // nobody listens there now
       Switches.ConnectTarget = "127.0.0.1:" + std::to_string(port);
     },
     "DRAVLEN cannot connect to 127\\.0\\.0\\.1:[0-9]+: Connection refused\\."},
    {"ConnectNoSuchSocketPath", [] { Switches.ConnectTarget = "/nonexistent/bbs.sock"; },
     "DRAVLEN cannot connect to /nonexistent/bbs\\.sock: No such file or directory\\."},
    {"ConnectNotHostAndPort", [] { Switches.ConnectTarget = "nonsense"; },
     "DRAVLEN cannot connect to nonsense: give HOST:PORT or a socket path\\."},
    {"FossilDeviceMissing",
     [] {
       Config.UseFossil = "Y";
       Config.PortSetting = "/nonexistent/ttyS9";
     },
     "^Fossil driver not present\\.\n$"},
    {"FossilDeviceNotATerminal",
     [] {
       Config.UseFossil = "y";
       Config.PortSetting = "/dev/null";
     },
     "^Fossil driver not present\\.\n$"},
    {"FossilWithoutPortNumber",
     [] {
       Config.UseFossil = "Y";
       Config.PortSetting = "";
     },
     "^Fossil driver not present\\.\n$"},
    {"UartAtAnUnknownBaseAddress", [] { Config.PortSetting = "2A8"; },
     "No serial port at base address 2A8 can be reached"},
};

class Ending : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override { ResetDoor(); }
};

TEST_P(Ending, ClearMessageAndExitZero) {
  const EndingCase& c = GetParam();
  EXPECT_EXIT(
      {
        PipesAsStdio();
        c.setup();
        OpenAndReportKind();  // must not get as far as reporting
      },
      ::testing::ExitedWithCode(0), c.message);
}

INSTANTIATE_TEST_SUITE_P(Table, Ending, ::testing::ValuesIn(EndingCases),
                         [](const auto& info) { return string(info.param.name); });

// ---------------------------------------------------------------- serial setting

struct DeviceCase {
  const char* fossil;
  const char* setting;
  const char* device;
  bool problem;
};

const DeviceCase DeviceCases[] = {
    {"Y", "1", "/dev/ttyS0", false},
    {"Y", "2", "/dev/ttyS1", false},
    {"y", "4", "/dev/ttyS3", false},
    {"Y", "/dev/ttyUSB0", "/dev/ttyUSB0", false},
    {"Y", "", "", true},
    {"Y", "0", "", true},
    {"", "1", "/dev/ttyS0", false},
    {"N", "4", "/dev/ttyS3", false},
    {"Yes", "2", "/dev/ttyS1", false},  // only "Y" is the driver
    {"", "3F8", "/dev/ttyS0", false},
    {"", "2F8", "/dev/ttyS1", false},
    {"", "3e8", "/dev/ttyS2", false},
    {"", "2E8", "/dev/ttyS3", false},
    {"", " 2 ", "/dev/ttyS1", false},
    {"", "10", "", true},  // read as hexadecimal first: base address 10h
    {"", "5", "", true},
    {"", "0", "", false},  // COM 0: no port, local output only
    {"", "", "", false},
};

TEST(SerialSetting, PortNumbersAndBaseAddressesMapToDevices) {
  for (const DeviceCase& c : DeviceCases) {
    SCOPED_TRACE(string("UseFossil=") + c.fossil + " PortSetting=" + c.setting);
    ResetDoor();
    Config.UseFossil = c.fossil;
    Config.PortSetting = c.setting;
    SerialChoice choice = ChooseSerialDevice();
    EXPECT_EQ(choice.Device, c.device);
    EXPECT_EQ(!choice.Problem.empty(), c.problem) << choice.Problem;
  }
}

// ---------------------------------------------------------------- serial line

termios SettingsOf(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A cooked 2400 baud 7E1 line, as a BBS might leave it.
termios BbsLine(int fd) {
  termios t = SettingsOf(fd);
  cfsetspeed(&t, B2400);
  t.c_cflag = (t.c_cflag & ~(CSIZE | CSTOPB | PARODD)) | CS7 | PARENB;
  t.c_lflag |= ICANON | ECHO;
  t.c_oflag |= OPOST | ONLCR;
  tcsetattr(fd, TCSANOW, &t);
  return SettingsOf(fd);
}

struct FlowCase {
  const char* hardware;
  bool crtscts;
  bool xonxoff;
};

class SerialLine : public ::testing::TestWithParam<FlowCase> {
 protected:
  void SetUp() override {
    ResetDoor();
    std::signal(SIGPIPE, SIG_IGN);
    openpty(&master_, &slave_, nullptr, nullptr, nullptr);
    path_ = ttyname(slave_);
    before_ = BbsLine(slave_);
  }
  void TearDown() override {
    ClosePort();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int master_ = -1, slave_ = -1;
  string path_;
  termios before_{};
};

TEST_P(SerialLine, ConfiguredDeviceRawWithFlowControlFramingKept) {
  Config.UseFossil = "Y";
  Config.PortSetting = path_;
  Config.HardwareFlowControl = GetParam().hardware;
  close(slave_);  // the game opens the device by its path
  slave_ = -1;
  OpenCommPort();
  ASSERT_EQ(CurrentPortKind(), PortKind::Serial);
  termios now = SettingsOf(master_);  // a pty master reads the slave's settings
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before_));
  EXPECT_EQ(cfgetispeed(&now), cfgetispeed(&before_));
  EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), before_.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB));
  EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, GetParam().crtscts);
  EXPECT_EQ((now.c_iflag & IXON) != 0, GetParam().xonxoff);
  EXPECT_EQ((now.c_iflag & IXOFF) != 0, GetParam().xonxoff);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | ISTRIP), 0u);

  SendString("OK\r\n");
  EXPECT_EQ(ReadFor(master_, 4), "OK\r\n");  // no ONLCR: CR LF stays CR LF

  ClosePort();
  EXPECT_TRUE(SameSettings(SettingsOf(master_), before_));
  // The game closed the device it opened: with no slave open, the master reads EIO.
  char byte;
  EXPECT_EQ(read(master_, &byte, 1), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_P(SerialLine, Door32HandleSetUpAndGivenBack) {
  Config.HardwareFlowControl = GetParam().hardware;
  int flags = fcntl(slave_, F_GETFL);
  Drop.CommType = 1;
  Drop.CommHandle = slave_;
  OpenCommPort();
  ASSERT_EQ(CurrentPortKind(), PortKind::Serial);
  termios now = SettingsOf(slave_);
  EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, GetParam().crtscts);
  EXPECT_EQ((now.c_iflag & IXON) != 0, GetParam().xonxoff);
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before_));
  WriteAll(master_, "Y\r\n");
  TestLine view;
  view.programIn = slave_;
  EXPECT_EQ(TakeCallerBytesUntil(view, 2), "Y\r");

  ClosePort();
  EXPECT_TRUE(SameSettings(SettingsOf(slave_), before_));
  EXPECT_EQ(fcntl(slave_, F_GETFL), flags);  // the BBS's handle, left as it was and open
}

INSTANTIATE_TEST_SUITE_P(Flow, SerialLine,
                         ::testing::Values(FlowCase{"Y", true, false}, FlowCase{"y", true, false},
                                           FlowCase{"N", false, true}, FlowCase{"", false, true}),
                         [](const auto& info) {
                           return string(info.param.crtscts ? "Hardware" : "XonXoff") +
                                  (info.param.hardware[0] ? info.param.hardware : "Empty");
                         });

// ---------------------------------------------------------------- connect back

struct ConnectCase {
  const char* name;
  bool tcp;
};

class ConnectBack : public ::testing::TestWithParam<ConnectCase> {
 protected:
  void SetUp() override {
    ResetDoor();
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = TempDir();
    if (GetParam().tcp) {
      int port = 0;
      listener_ = ListenTcp(port);
      Switches.ConnectTarget = "127.0.0.1:" + std::to_string(port);
    } else {
      Switches.ConnectTarget = dir_ + "/node1.sock";
      listener_ = ListenUnix(Switches.ConnectTarget);
    }
  }
  void TearDown() override {
    ClosePort();
    if (bbs_ >= 0) close(bbs_);
    close(listener_);
    unlink((dir_ + "/node1.sock").c_str());
    rmdir(dir_.c_str());
  }
  string dir_;
  int listener_ = -1;
  int bbs_ = -1;
};

TEST_P(ConnectBack, PlaysOverTheConnectionAndClosesIt) {
  OpenCommPort();
  ASSERT_EQ(CurrentPortKind(), PortKind::ConnectBack);
  bbs_ = accept(listener_, nullptr, nullptr);
  ASSERT_GE(bbs_, 0);
  WriteAll(bbs_, "\xFF\xFD\x01Y\r\n");
  TestLine view;
  view.programIn = CallerInputFd();
  EXPECT_EQ(TakeCallerBytesUntil(view, 2), "Y\r");
  SendString("OK\xFF");
  EXPECT_EQ(ReadFor(bbs_, 3), "OK ");
  EXPECT_FALSE(CarrierLost());
  ClosePort();
  // Our own socket is closed at the end: the BBS reads end of file.
  char byte;
  EXPECT_EQ(read(bbs_, &byte, 1), 0);
}

TEST_P(ConnectBack, BbsDropsTheLine) {
  OpenCommPort();
  bbs_ = accept(listener_, nullptr, nullptr);
  ASSERT_GE(bbs_, 0);
  if (GetParam().tcp) {
    linger hard{1, 0};  // a reset, not an orderly close
    setsockopt(bbs_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(bbs_);
  bbs_ = -1;
  double end = MonoNow() + 2;
  while (!CarrierLost() && MonoNow() < end) usleep(10000);
  EXPECT_TRUE(CarrierLost());
  EXPECT_FALSE(DataWaiting());
}

INSTANTIATE_TEST_SUITE_P(Targets, ConnectBack,
                         ::testing::Values(ConnectCase{"TcpPort", true}, ConnectCase{"UnixPath", false}),
                         [](const auto& info) { return string(info.param.name); });

// ---------------------------------------------------------------- stdio on a terminal

struct StdioCase {
  const char* name;
  bool separateDescriptions;  // fd 0 and fd 1 opened apart (else one, dup'ed)
  bool endProgram;            // leave through EndProgram instead of ClosePort
};

class StdioTerminal : public ::testing::TestWithParam<StdioCase> {};

// The BBS's pty on fd 0/1 is raw and non-blocking while the game plays and
// gets back exactly its settings and descriptor flags afterwards.
TEST_P(StdioTerminal, RawWhilePlayingRestoredExactly) {
  const StdioCase& c = GetParam();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int in = slave;
  int out = c.separateDescriptions ? open(ttyname(slave), O_RDWR | O_NOCTTY) : slave;
  ASSERT_GE(out, 0);
  // Flags the game must leave alone; fd 1's description is already non-blocking.
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_APPEND);
  if (c.separateDescriptions) fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  const termios before = BbsLine(in);
  const int inFlags = fcntl(in, F_GETFL);
  const int outFlags = fcntl(out, F_GETFL);
  int report[2];
  ASSERT_EQ(pipe(report), 0);

  pid_t child = fork();
  if (child == 0) {
    close(master);
    close(report[0]);
    dup2(in, 0);
    dup2(out, 1);
    ResetDoor();
    Switches.Stdio = true;
    OpenCommPort();
    termios during{};
    tcgetattr(0, &during);
    char line[128];
    int n = std::snprintf(line, sizeof line, "kind=%s raw=%d nonblock0=%d nonblock1=%d\n",
                          KindName(CurrentPortKind()),
                          (during.c_lflag & (ICANON | ECHO)) == 0 && (during.c_oflag & OPOST) == 0,
                          (fcntl(0, F_GETFL) & O_NONBLOCK) != 0, (fcntl(1, F_GETFL) & O_NONBLOCK) != 0);
    if (write(report[1], line, n) != n) _exit(3);
    SendString("A\xFF" "B\r\n");
    if (c.endProgram) EndProgram();
    ClosePort();
    _exit(0);
  }
  close(report[1]);
  EXPECT_EQ(ReadFor(report[0], 48), "kind=Stdio raw=1 nonblock0=1 nonblock1=1\n");
  EXPECT_EQ(ReadFor(master, 5), "A\xFF" "B\r\n");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameSettings(SettingsOf(in), before));
  EXPECT_EQ(fcntl(in, F_GETFL), inFlags);
  EXPECT_EQ(fcntl(out, F_GETFL), outFlags);
  close(report[0]);
  if (out != in) close(out);
  close(in);
  close(master);
}

INSTANTIATE_TEST_SUITE_P(Ways, StdioTerminal,
                         ::testing::Values(StdioCase{"OneDescriptionClosePort", false, false},
                                           StdioCase{"TwoDescriptionsClosePort", true, false},
                                           StdioCase{"OneDescriptionEndProgram", false, true},
                                           StdioCase{"TwoDescriptionsEndProgram", true, true}),
                         [](const auto& info) { return string(info.param.name); });

}  // namespace
