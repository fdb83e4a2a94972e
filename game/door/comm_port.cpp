// The caller's connection: which kind it is, and the CommPort procedures that
// switch on it.
//
// Whatever the kind, input arrives here as bytes, goes through libtelnet on a
// socket (negotiations and subnegotiations dropped, IAC IAC kept as 0xFF), has
// its line ends folded into one CR, and waits in Input for ReadByte. The
// caller's input is never decompressed, whatever the caller sends. The
// descriptors themselves are handled in platform/port.h.
#include "game/door/comm_port.h"

#include <cctype>
#include <cstddef>  // libtelnet.h uses size_t without declaring it

#include <libtelnet.h>

#include "common/numbers.h"
#include "common/text.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/port.h"
#include "platform/program.h"

float SerialFailurePauseSeconds = 5;

namespace {

struct CommPortState {
  PortKind Kind = PortKind::None;
  int InFd = -1;
  int OutFd = -1;
  bool InIsSocket = false;
  bool OutIsSocket = false;
  bool OwnsFd = false;       // we opened InFd (serial device, connect-back) and close it
  bool ModemLines = false;   // a serial line whose DCD can be read
  bool CarrierWatch = true;
  bool Lost = false;         // once gone, gone for the rest of the run
  bool Utf8 = false;
  bool AfterCr = false;      // the last byte in was CR: a following LF or NUL belongs to it
  telnet_t* Telnet = nullptr;
  bool AfterIac = false;     // the last byte given to libtelnet was IAC
  bool TelnetInflating = false;  // libtelnet has just switched decompression on
  std::string Input;         // normalised bytes not yet read
  std::size_t InputPos = 0;
  std::string Output;        // gathered for the caller, ready for the line, not sent yet
};

CommPortState Port;

// Type-ahead beyond this is purged at the next prompt anyway; a caller
// flooding the line must not grow it without end.
constexpr std::size_t MaxUnreadInput = 65536;

// libtelnet with no options of its own: it refuses whatever the caller's
// client proposes, but those answers are never sent (see OnTelnet).
const telnet_telopt_t NoOptions[] = {{-1, 0, 0}};

// CR, CR LF, CR NUL and a lone LF are one Enter, even when the pair is split
// between two reads or a purge falls between them.
void TakeBytes(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    char c = bytes[i];
    if (Port.AfterCr) {
      Port.AfterCr = false;
      if (c == '\n' || c == '\0') continue;
    }
    if (c == '\r') {
      Port.AfterCr = true;
    } else if (c == '\n') {
      c = '\r';
    }
    if (Port.Input.size() - Port.InputPos < MaxUnreadInput) Port.Input += c;
  }
}

// The BBS set the line up before it started us; an answer from us to a
// late or repeated proposal would undo its settings, so nothing is sent back.
// Subnegotiations are dropped whatever their option: the door agreed to none.
void OnTelnet(telnet_t*, telnet_event_t* event, void*) {
  if (event->type == TELNET_EV_DATA) {
    TakeBytes(event->data.buffer, event->data.size);
  } else if (event->type == TELNET_EV_COMPRESS && event->compress.state == 1) {
    Port.TelnetInflating = true;
  }
}

// libtelnet built with zlib inflates everything after a caller's IAC SB
// COMPRESS2 IAC SE, though the door never offered compression: a caller could
// garble its own keys or make the door inflate gigabytes. So the bytes go to
// libtelnet in pieces that end after every IAC SE; when one of them switched
// decompression on, nothing after it has been given to libtelnet yet, and the
// parser is replaced by a fresh one (in plain data state, as the old one was
// after the SE) before the next byte.
void FeedTelnet(const char* bytes, std::size_t size) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool pieceEnds = (Port.AfterIac && byte == TELNET_SE) || i + 1 == size;
    Port.AfterIac = byte == TELNET_IAC;
    if (!pieceEnds) continue;
    telnet_recv(Port.Telnet, bytes + start, i + 1 - start);
    start = i + 1;
    if (Port.TelnetInflating) {
      Port.TelnetInflating = false;
      telnet_free(Port.Telnet);
      Port.Telnet = telnet_init(NoOptions, OnTelnet, 0, nullptr);
      if (Port.Telnet == nullptr) {
        TakeBytes(bytes + start, size - start);
        return;
      }
    }
  }
}

bool SocketKind(PortKind kind) { return kind == PortKind::Socket || kind == PortKind::ConnectBack; }

// Reads everything there is now (up to a bound, so a flooding caller cannot
// hold a wait here) into Input.
void TakeInput() {
  if (Port.Kind == PortKind::None || Port.Lost) return;
  char chunk[4096];
  for (int round = 0; round < 256; ++round) {
    long n = PortReadNow(Port.InFd, Port.InIsSocket, chunk, sizeof chunk);
    if (n < 0) {
      Port.Lost = true;
      return;
    }
    if (n == 0) return;
    if (Port.Telnet) {
      FeedTelnet(chunk, static_cast<std::size_t>(n));
    } else {
      TakeBytes(chunk, static_cast<std::size_t>(n));
    }
  }
}

void DropReadInput() {
  if (Port.InputPos >= Port.Input.size()) {
    Port.Input.clear();
    Port.InputPos = 0;
  }
}

// Shared by every kind once its descriptors are known.
void Start(PortKind kind, int inFd, int outFd, bool ownsFd) {
  Port = CommPortState{};
  Port.Kind = kind;
  Port.InFd = inFd;
  Port.OutFd = outFd;
  Port.InIsSocket = PortIsSocket(inFd);
  Port.OutIsSocket = PortIsSocket(outFd);
  Port.OwnsFd = ownsFd;
  Port.Utf8 = Switches.Utf8;
  // A stdio door handed the BBS's telnet socket as fd 0/1 speaks telnet too.
  if (SocketKind(kind) || Port.InIsSocket) Port.Telnet = telnet_init(NoOptions, OnTelnet, 0, nullptr);
  // Sockets are read and written with per-call flags: their shared
  // description is left exactly as the BBS has it. A TCP socket sends each
  // answer at once (TCP_NODELAY) until the BBS gets it back with its own
  // setting.
  for (int fd : {inFd, outFd}) {
    if (!PortIsSocket(fd)) {
      PortRemember(fd);
      PortSetNonBlocking(fd);
    } else {
      PortSetNoDelay(fd);
    }
  }
}

void StartStdio(int inFd, int outFd) {
  // The console leaves fd 0/1 first, so what is remembered below is the
  // BBS's own setting and not the console's raw mode.
  ConsoleMakeNull();
  PortRemember(inFd);
  PortRemember(outFd);
  if (PortIsTerminal(inFd)) PortMakeRawTerminal(inFd);
  if (PortIsTerminal(outFd)) PortMakeRawTerminal(outFd);
  Start(PortKind::Stdio, inFd, outFd, false);
}

void StartSerial(int fd, bool ownsFd) {
  bool hardware = Config.HardwareFlowControl == "Y" || Config.HardwareFlowControl == "y";
  // A line on fd 0/1 (a BBS on a getty) is not the sysop's console.
  if (fd == 0 || fd == 1) ConsoleMakeNull();
  PortRemember(fd);
  PortMakeRawSerial(fd, hardware);
  Start(PortKind::Serial, fd, fd, ownsFd);
  Port.ModemLines = PortCarrierDetect(fd) >= 0;
}

void StartSocket(PortKind kind, int fd, bool ownsFd) {
  if (fd == 0 || fd == 1) ConsoleMakeNull();
  Start(kind, fd, fd, ownsFd);
}

[[noreturn]] void EndWith(const std::string& message) {
  ClosePort();
  ConsoleMessage(message);
  EndProgram();
}

// The serial failures pause as the DOS game did, so the sysop can read them.
[[noreturn]] void EndWithPause(const std::string& message) {
  ClosePort();
  ConsoleMessage(message);
  Delay(SerialFailurePauseSeconds);
  EndProgram();
}

bool SaysStdio(const std::string& setting) {
  std::string t = Trimmed(setting);
  if (t.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if (std::toupper(static_cast<unsigned char>(t[i])) != "STDIO"[i]) return false;
  }
  return true;
}

std::string SerialPath(long long index) { return "/dev/ttyS" + IntegerText(index); }

// Only a connected stream socket carries a caller: a listening or UDP
// socket handed over by mistake is named and the program ends.
void OpenInheritedSocket(long handle, const std::string& named) {
  int fd = handle >= 0 && handle <= 0x7FFFFFFF ? static_cast<int>(handle) : -1;
  const std::string it = named + " " + IntegerText(handle);
  switch (PortSocketUse(fd)) {
    case SocketUse::NotSocket:
      EndWith(it + " is not an open socket.");
    case SocketUse::Listening:
      EndWith(it + " is a listening socket, not a caller's connection.");
    case SocketUse::Datagram:
      EndWith(it + " is a datagram (UDP) socket, not a caller's connection.");
    case SocketUse::OtherType:
      EndWith(it + " is not a stream socket, so not a caller's connection.");
    case SocketUse::NotConnected:
      EndWith(it + " is a socket not connected to a caller.");
    case SocketUse::Caller:
      break;
  }
  StartSocket(PortKind::Socket, fd, false);
}

// DOOR32.SYS line 2 must be a whole number before it can name a descriptor.
void CheckDoor32Handle(const std::string& named) {
  if (Drop.CommHandleWhole) return;
  EndWith(named + " \"" + StripControlCharacters(Drop.CommHandleText) + "\" is not a whole number.");
}

void OpenConnectBack(const std::string& target) {
  std::string problem;
  int fd = PortConnect(target, problem);
  if (fd < 0) EndWith("DRAVLEN cannot connect to " + target + ": " + problem + ".");
  StartSocket(PortKind::ConnectBack, fd, true);
}

void OpenInheritedSerial(long handle) {
  int fd = handle >= 0 && handle <= 0x7FFFFFFF ? static_cast<int>(handle) : -1;
  if (!PortIsTerminal(fd)) {
    EndWith("The DOOR32.SYS serial handle " + IntegerText(handle) + " is not an open serial line.");
  }
  StartSerial(fd, false);
}

void OpenConfiguredSerial() {
  SerialChoice choice = ChooseSerialDevice();
  if (!choice.Problem.empty()) EndWithPause(choice.Problem);
  if (choice.Device.empty()) return;  // COM 0: local output only
  int fd = PortOpenSerial(choice.Device);
  if (fd < 0) {
    EndWithPause(choice.Fossil ? "Fossil driver not present."
                               : "The serial port " + choice.Device + " cannot be opened.");
  }
  StartSerial(fd, true);
}

}  // namespace

SerialChoice ChooseSerialDevice() {
  SerialChoice choice;
  const std::string setting = Trimmed(Config.PortSetting);
  if (Config.UseFossil == "Y" || Config.UseFossil == "y") {
    choice.Fossil = true;
    if (setting.find('/') != std::string::npos) {
      choice.Device = setting;
      return choice;
    }
    long long port = RoundToWhole(TextToNumber(setting));
    if (port < 1) {
      // The driver is never reached without a port number.
      choice.Problem = "Fossil driver not present.";
      return choice;
    }
    choice.Device = SerialPath(port - 1);
    return choice;
  }
  // Direct UART: hexadecimal above 4 is a base address, else a COM number.
  // The IRQ of configuration line 7 belongs to the kernel's driver.
  long long base = RoundToWhole(TextToNumber("&H" + setting));
  if (base > 4) {
    static const long long Bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (int i = 0; i < 4; ++i) {
      if (base == Bases[i]) {
        choice.Device = SerialPath(i);
        return choice;
      }
    }
    choice.Problem = "No serial port at base address " + setting +
                     " can be reached: give COM 1-4, 3F8, 2F8, 3E8 or 2E8.";
    return choice;
  }
  long long com = RoundToWhole(TextToNumber(setting));
  if (com == 0) return choice;
  if (com < 1 || com > 4) {
    choice.Problem = "COM" + IntegerText(com) + " cannot be reached: give COM 1-4.";
    return choice;
  }
  choice.Device = SerialPath(com - 1);
  return choice;
}

void OpenCommPort() {
  static bool closeRegistered = false;
  if (!closeRegistered) {
    AtEndProgram(ClosePort);
    closeRegistered = true;
  }
  ClosePort();
  if (LocalModeRequested()) {
    SetCarrierWatch(0);
    return;
  }
  // A connection named on the command line beats the dropfile's "local":
  // Synchronet and WWIV write DOOR32.SYS comm type 0 for a door on stdio.
  if (Switches.Stdio) return StartStdio(0, 1);
  if (Switches.SocketHandle >= 0) return OpenInheritedSocket(Switches.SocketHandle, "The -socket handle");
  if (!Switches.ConnectTarget.empty()) return OpenConnectBack(Switches.ConnectTarget);
  if (Drop.LocalMode == "1") {
    SetCarrierWatch(0);
    return;
  }
  if (Drop.CommType == 2) {
    CheckDoor32Handle("The DOOR32.SYS socket handle");
    if (Drop.CommHandle <= 0) return StartStdio(0, 1);
    return OpenInheritedSocket(Drop.CommHandle, "The DOOR32.SYS socket handle");
  }
  if (Drop.CommType == 1) {
    CheckDoor32Handle("The DOOR32.SYS serial handle");
    return OpenInheritedSerial(Drop.CommHandle);
  }
  if (SaysStdio(Config.PortSetting)) return StartStdio(0, 1);
  OpenConfiguredSerial();
}

void UseCallerDescriptors(PortKind kind, int inFd, int outFd) {
  ClosePort();
  switch (kind) {
    case PortKind::None:
      return;
    case PortKind::Stdio:
      return StartStdio(inFd, outFd);
    case PortKind::Serial:
      return StartSerial(inFd, false);
    case PortKind::Socket:
    case PortKind::ConnectBack:
      Start(kind, inFd, outFd, false);
      return;
  }
}

PortKind CurrentPortKind() { return Port.Kind; }

void ClosePort() {
  FlushPort();
  if (Port.Telnet) telnet_free(Port.Telnet);
  Port.Telnet = nullptr;
  PortRestoreAll();
  if (Port.OwnsFd) PortClose(Port.InFd);
  bool watch = Port.CarrierWatch;
  Port = CommPortState{};
  Port.CarrierWatch = watch;
}

void PurgeInput() {
  TakeInput();
  Port.Input.clear();
  Port.InputPos = 0;
}

bool DataWaiting() {
  if (Port.Kind == PortKind::None) return false;
  if (Port.InputPos >= Port.Input.size()) {
    DropReadInput();
    TakeInput();
  }
  if (Port.Lost && Port.CarrierWatch) return false;
  return Port.InputPos < Port.Input.size();
}

char ReadByte() {
  if (Port.InputPos >= Port.Input.size()) {
    DropReadInput();
    TakeInput();
  }
  if (Port.InputPos >= Port.Input.size()) return '\0';
  char c = Port.Input[Port.InputPos++];
  DropReadInput();
  return c;
}

void SendString(const std::string& text) {
  GatherString(text);
  FlushPort();
}

void GatherString(const std::string& text) {
  if (Port.Kind == PortKind::None || text.empty()) return;
  if (Port.Lost && Port.CarrierWatch) return;
  std::string bytes = text;
  // 0xFF is a blank in CP437 but IAC on a telnet line.
  if (SocketKind(Port.Kind) || Port.OutIsSocket) {
    for (char& c : bytes) {
      if (static_cast<unsigned char>(c) == 0xFF) c = ' ';
    }
  }
  if (Port.Utf8) bytes = Cp437ToUtf8(bytes);
  Port.Output += bytes;
}

void FlushPort() {
  if (Port.Output.empty()) return;
  std::string bytes;
  bytes.swap(Port.Output);
  if (Port.Kind == PortKind::None || (Port.Lost && Port.CarrierWatch)) return;
  PortWriteResult result = PortWriteAll(Port.OutFd, Port.OutIsSocket, bytes.data(), bytes.size(),
                                        Port.ModemLines && Port.CarrierWatch);
  if (result == PortWriteResult::HungUp) Port.Lost = true;
}

bool CarrierLost() {
  if (Port.Kind == PortKind::None) return false;
  if (Port.Lost) return true;
  if (PortHungUp(Port.InFd) || (Port.OutFd != Port.InFd && PortHungUp(Port.OutFd))) {
    Port.Lost = true;
  } else if (Port.ModemLines && PortCarrierDetect(Port.InFd) == 0) {
    Port.Lost = true;
  } else {
    // EOF, EIO and ECONNRESET show only when read.
    TakeInput();
  }
  return Port.Lost;
}

void SetCarrierWatch(int mode) { Port.CarrierWatch = mode != 0; }

int CallerInputFd() {
  if (Port.Kind == PortKind::None || Port.Lost) return -1;
  return Port.InFd;
}
