// The sysop's console on a POSIX terminal.
//
// Raw mode is entered in ConsoleOpen and undone by an EndProgram clean-up, an
// atexit hook and a crash-signal hook, so every way out leaves the terminal as
// it was. The console reads and writes through its own open of the terminal
// (O_NONBLOCK on that description only): the shell that started the game
// shares the descriptions of fd 0 and 1, and their flags are never changed.
//
// Output is gathered and written in one piece by ConsoleFlush, which every
// wait and the way out call: a screen costs one write, not one per text.
//
// Keys: a byte, or NUL and a PC scan code for the xterm/VT/linux-console
// sequences of the extended keys. A lone ESC is told from the start of a
// sequence by what follows within a short time: a terminal sends a whole
// sequence in one write, so the rest is nearly always in the same read.
#include "platform/console.h"

#include "platform/cp437.h"
#include "platform/program.h"
#include "platform/program_internal.h"
#include "platform/wait.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kEscapeWaitMs = 30;     // how long the rest of a key sequence may take
constexpr int kStallWaitMs = 1000;    // how long a write waits for a stalled terminal

struct ConsoleState {
  bool opened = false;
  bool terminal = false;  // false: the null console
  bool hungUp = false;
  int inFd = -1;
  int outFd = -1;
  bool ownFd = false;     // inFd == outFd is our own open of the terminal
  bool utf8 = false;
  bool statusLine = false;  // rows 1-24 are a scrolling region, row 25 the status line
  bool stalled = false;     // the last write could not finish: do not wait again
  std::string out;          // bytes for the terminal, not written yet
  std::string pending;      // bytes read from the terminal, not yet keys
};

ConsoleState C;

// What the restore needs, in plain variables a signal handler may read.
struct termios gSaved;
int gSavedFlags0 = -1;
int gSavedFlags1 = -1;
volatile sig_atomic_t gRawActive = 0;
volatile sig_atomic_t gRegionActive = 0;
volatile sig_atomic_t gOutFdForSignal = -1;
// The game's last text ended with a line end: the cursor is at column 1 of a
// fresh line already.
volatile sig_atomic_t gAtLineStart = 1;

const char kResetRegion[] = "\x1b" "7\x1b[r\x1b" "8";  // DECSTBM homes: keep the cursor
const char kResetAttributes[] = "\x1b[0m";
// Leaving: the scrolling region off and the status row cleared in plain
// colours, the cursor kept where the game's text left it.
const char kClearStatusRow[] = "\x1b" "7\x1b[0m\x1b[r\x1b[25;1H\x1b[2K\x1b" "8";
const char kFreshLine[] = "\r\n";

// What the terminal gets on the way out, so the shell's prompt comes on a
// clean line below the game's last text: no scrolling region, no status row,
// plain attributes, the cursor at column 1 of a fresh line. Async-signal-safe.
std::size_t LeavingBytes(char* out) {
  std::size_t n = 0;
  auto add = [&](const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[n++] = text[i];
  };
  if (gRegionActive) add(kClearStatusRow, sizeof kClearStatusRow - 1);
  add(kResetAttributes, sizeof kResetAttributes - 1);
  if (!gAtLineStart) add(kFreshLine, sizeof kFreshLine - 1);
  return n;
}
constexpr std::size_t kLeavingMax = sizeof kClearStatusRow + sizeof kResetAttributes + sizeof kFreshLine;

// Notes where the cursor stands after game text (status-line writes restore
// the cursor and do not count).
void NoteText(const std::string& text) {
  if (!text.empty()) gAtLineStart = text.back() == '\n' ? 1 : 0;
}

void WriteRaw(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put <= 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Async-signal-safe: termios and flags back, scrolling region off.
void RestoreFromSignal() {
  if (!gRawActive) return;
  int fd = gOutFdForSignal;
  if (fd >= 0) {
    char leaving[kLeavingMax];
    WriteRaw(fd, leaving, LeavingBytes(leaving));
  }
  tcsetattr(0, TCSANOW, &gSaved);
  if (gSavedFlags0 >= 0) fcntl(0, F_SETFL, gSavedFlags0);
  if (gSavedFlags1 >= 0) fcntl(1, F_SETFL, gSavedFlags1);
  gRawActive = 0;
}

// Drops to the null console, closing our own descriptor.
void BecomeNull() {
  if (C.ownFd && C.inFd >= 0) close(C.inFd);
  C.inFd = C.outFd = -1;
  C.ownFd = false;
  C.terminal = false;
  C.statusLine = false;
  C.out.clear();
  C.pending.clear();
  gOutFdForSignal = -1;
  gRegionActive = 0;
  SetConsoleOwnsHangUp(false);
}

void MarkHungUp() {
  if (!C.terminal) return;
  C.hungUp = true;
  // Nothing can be written to a terminal that is gone; the settings are put
  // back all the same in case it was only this descriptor that failed.
  gRegionActive = 0;
  gOutFdForSignal = -1;
  RestoreFromSignal();
  BecomeNull();
}

// Gathers bytes for the terminal, in order; FlushOut writes them.
void WriteOut(const std::string& bytes) {
  if (C.terminal) C.out += bytes;
}

// Writes all that is gathered, waiting a while for a stalled terminal; a
// terminal that stays stalled loses output rather than stopping the game.
void FlushOut() {
  if (C.out.empty()) return;
  std::string bytes;
  bytes.swap(C.out);
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0 && C.terminal) {
    ssize_t put = write(C.outFd, data, size);
    if (put > 0) {
      data += put;
      size -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (C.stalled) return;
      struct pollfd fd = {C.outFd, POLLOUT, 0};
      int ready = poll(&fd, 1, kStallWaitMs);
      if (ready == 0) {
        C.stalled = true;
        return;
      }
      if (ready > 0 && (fd.revents & (POLLHUP | POLLERR)) != 0) {
        MarkHungUp();
        return;
      }
      continue;
    }
    MarkHungUp();  // EIO, EPIPE: the terminal is gone
    return;
  }
  if (size == 0) C.stalled = false;
}

std::string ForTerminal(const std::string& text) { return C.utf8 ? Cp437ToUtf8(text) : text; }

bool WindowWantsStatusLine() {
  struct winsize ws;
  if (ioctl(C.outFd, TIOCGWINSZ, &ws) != 0) return false;
  // A terminal that does not know its size gets no status line: row 24 of the
  // game must never be overwritten.
  return ws.ws_row >= 25 && ws.ws_col >= 80;
}

// Sets up (or, after a resize, redoes) the text window of rows 1-24.
void UpdateWindow(bool starting) {
  bool want = WindowWantsStatusLine();
  if (starting) {
    // The game takes the screen: cleared, rows 1-24 scroll, the cursor homed.
    if (want) WriteOut("\x1b[H\x1b[2J\x1b[1;24r\x1b[H");
  } else if (want && !C.statusLine) {
    WriteOut("\x1b" "7\x1b[0m\x1b[25;1H\x1b[2K\x1b[1;24r\x1b" "8");
  } else if (!want && C.statusLine) {
    WriteOut(kResetRegion);
  }
  if (!C.terminal) return;
  C.statusLine = want;
  gRegionActive = want ? 1 : 0;
}

void CheckResize() {
  if (C.terminal && WindowSizeChanged()) UpdateWindow(false);
}

// Reads what the terminal has for us without waiting.
void Fill() {
  if (!C.terminal) return;
  struct pollfd fd = {C.inFd, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return;
  if ((fd.revents & POLLIN) == 0) {
    if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) MarkHungUp();
    return;
  }
  char buffer[256];
  ssize_t got = read(C.inFd, buffer, sizeof buffer);
  if (got > 0) {
    C.pending.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    MarkHungUp();
  }
}

bool WaitForMoreInput(int ms) {
  if (!C.terminal || ms <= 0) return false;
  FlushOut();
  struct pollfd fd = {C.inFd, POLLIN, 0};
  if (poll(&fd, 1, ms) <= 0) return false;
  std::size_t before = C.pending.size();
  Fill();
  return C.pending.size() > before;
}

enum class Parse { Key, NoKey, Incomplete };

// PC scan codes.
constexpr char kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
               kPgDn = 81, kIns = 82, kDel = 83, kF1 = 59;

std::string Extended(char scan) { return std::string{'\0', scan}; }

// The key of a CSI sequence ("ESC [" params final), or empty for one the game
// has no key for.
std::string CsiKey(const std::string& params, char final) {
  switch (final) {
    case 'A': return Extended(kUp);
    case 'B': return Extended(kDown);
    case 'C': return Extended(kRight);
    case 'D': return Extended(kLeft);
    case 'H': return Extended(kHome);
    case 'F': return Extended(kEnd);
    case 'P': case 'Q': case 'R': case 'S': return Extended(static_cast<char>(kF1 + (final - 'P')));
    case '~': break;
    default: return "";
  }
  int n = std::atoi(params.c_str());  // modifiers after ';' do not change the key
  switch (n) {
    case 1: case 7: return Extended(kHome);
    case 2: return Extended(kIns);
    case 3: return Extended(kDel);
    case 4: case 8: return Extended(kEnd);
    case 5: return Extended(kPgUp);
    case 6: return Extended(kPgDn);
    case 11: case 12: case 13: case 14: case 15: return Extended(static_cast<char>(kF1 + (n - 11)));
    case 17: case 18: case 19: case 20: case 21: return Extended(static_cast<char>(kF1 + 5 + (n - 17)));
    default: return "";
  }
}

std::string Ss3Key(char final) {
  switch (final) {
    case 'A': return Extended(kUp);
    case 'B': return Extended(kDown);
    case 'C': return Extended(kRight);
    case 'D': return Extended(kLeft);
    case 'H': return Extended(kHome);
    case 'F': return Extended(kEnd);
    case 'P': case 'Q': case 'R': case 'S': return Extended(static_cast<char>(kF1 + (final - 'P')));
    case 'M': return "\r";  // keypad Enter in application mode
    default: return "";
  }
}

Parse ParseEscape(const std::string& in, std::string& key, std::size_t& used) {
  if (in.size() < 2) return Parse::Incomplete;
  char second = in[1];
  if (second == 'O') {
    if (in.size() < 3) return Parse::Incomplete;
    used = 3;
    key = Ss3Key(in[2]);
    return key.empty() ? Parse::NoKey : Parse::Key;
  }
  if (second != '[') {
    used = 1;  // ESC followed by an ordinary key: two keys
    key = "\x1b";
    return Parse::Key;
  }
  if (in.size() < 3) return Parse::Incomplete;
  if (in[2] == '[') {  // the linux console's F1-F5: ESC [ [ A..E
    if (in.size() < 4) return Parse::Incomplete;
    used = 4;
    if (in[3] >= 'A' && in[3] <= 'E') {
      key = Extended(static_cast<char>(kF1 + (in[3] - 'A')));
      return Parse::Key;
    }
    return Parse::NoKey;
  }
  std::size_t i = 2;
  while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 && static_cast<unsigned char>(in[i]) <= 0x3F) ++i;
  if (i == in.size()) return Parse::Incomplete;
  unsigned char final = static_cast<unsigned char>(in[i]);
  if (final < 0x40 || final > 0x7E) {
    used = 1;  // not a sequence after all: the ESC is a key
    key = "\x1b";
    return Parse::Key;
  }
  used = i + 1;
  key = CsiKey(in.substr(2, i - 2), static_cast<char>(final));
  return key.empty() ? Parse::NoKey : Parse::Key;
}

// A UTF-8 character typed at a UTF-8 terminal, as the CP437 byte it shows.
Parse ParseUtf8(const std::string& in, std::string& key, std::size_t& used) {
  unsigned char lead = static_cast<unsigned char>(in[0]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  used = 1;
  if (length == 1) return Parse::NoKey;  // a stray continuation byte
  if (in.size() < length) return Parse::Incomplete;
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if ((b & 0xC0) != 0x80) return Parse::NoKey;
    cp = (cp << 6) | (b & 0x3F);
  }
  used = length;
  int byte = Cp437FromCodePoint(cp);
  if (byte < 0) return Parse::NoKey;
  key = std::string(1, static_cast<char>(byte));
  return Parse::Key;
}

Parse ParseKey(const std::string& in, std::string& key, std::size_t& used) {
  unsigned char b = static_cast<unsigned char>(in[0]);
  if (b == 0x1B) return ParseEscape(in, key, used);
  if (C.utf8 && b >= 0x80) return ParseUtf8(in, key, used);
  used = 1;
  key = std::string(1, b == 0x7F ? '\b' : static_cast<char>(b));  // Backspace as the PC keyboard gives it
  return Parse::Key;
}

// Strips ANSI sequences: the door log wants the words.
std::string PlainText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return out;
}

void RestoreAtExit() { ConsoleRestore(); }

// Our own open of the terminal at fd 0, when fd 1 is the same terminal.
int OwnTerminalFd() {
  struct stat in, out;
  if (fstat(0, &in) != 0 || fstat(1, &out) != 0 || in.st_rdev != out.st_rdev) return -1;
  const char* name = ttyname(0);
  if (name == nullptr) return -1;
  int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat mine;
  if (fstat(fd, &mine) != 0 || mine.st_rdev != in.st_rdev) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void ConsoleOpen(bool callerOnStdio) {
  if (C.opened) return;
  C.opened = true;
  if (callerOnStdio || !isatty(0) || !isatty(1)) return;
  if (tcgetattr(0, &gSaved) != 0) return;

  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  C.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  gSavedFlags0 = fcntl(0, F_GETFL);
  gSavedFlags1 = fcntl(1, F_GETFL);
  int own = OwnTerminalFd();
  if (own >= 0) {
    C.inFd = C.outFd = own;
    C.ownFd = true;
  } else {
    C.inFd = 0;  // polled before every read, so blocking reads never wait
    C.outFd = 1;
  }

  struct termios raw = gSaved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The restore is registered before the change, so no way out can miss it.
  AtEndProgram(ConsoleRestore);
  static bool atExitRegistered = false;
  if (!atExitRegistered) std::atexit(RestoreAtExit);
  atExitRegistered = true;
  AtFatalSignal(RestoreFromSignal);
  gOutFdForSignal = C.outFd;
  gRawActive = 1;
  if (tcsetattr(0, TCSANOW, &raw) != 0) {
    gRawActive = 0;
    BecomeNull();
    return;
  }
  C.terminal = true;
  SetConsoleOwnsHangUp(true);
  UpdateWindow(true);
}

void ConsoleMakeNull() { ConsoleRestore(); }

bool ConsoleIsNull() { return !C.terminal; }

void ConsoleRestore() {
  if (C.terminal) {
    char leaving[kLeavingMax];
    WriteOut(std::string(leaving, LeavingBytes(leaving)));
    FlushOut();
  }
  gRegionActive = 0;
  gOutFdForSignal = -1;
  RestoreFromSignal();
  if (C.terminal) BecomeNull();
}

void ConsoleFlush() { FlushOut(); }

void ConsoleWrite(const std::string& text) {
  if (!C.terminal) return;
  CheckResize();
  WriteOut(ForTerminal(text));
  NoteText(text);
}

void ConsoleMessage(const std::string& text) {
  if (C.terminal) {
    ConsoleWrite(text + "\r\n");
    return;
  }
  std::string line = PlainText(text) + "\n";
  WriteRaw(2, line.data(), line.size());
}

void ConsoleClear() {
  if (!C.terminal) return;
  CheckResize();
  // Erase row 24 whole, then everything above it; row 25 is never touched.
  WriteOut("\x1b[24;1H\x1b[2K\x1b[1J\x1b[H");
  gAtLineStart = 1;  // home, on an empty screen
}

void ConsoleWriteStatus(int column, const std::string& text) {
  if (!C.terminal) return;
  CheckResize();
  if (!C.statusLine) return;
  WriteOut("\x1b" "7\x1b[25;" + std::to_string(column) + "H" + ForTerminal(text) + "\x1b" "8");
}

bool ConsoleHasStatusLine() {
  CheckResize();
  return C.terminal && C.statusLine;
}

bool ConsoleReadKey(std::string& key) {
  if (!C.terminal) return false;
  if (C.pending.empty()) Fill();
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (C.terminal && !C.pending.empty()) {
    std::size_t used = 0;
    Parse result = ParseKey(C.pending, key, used);
    if (result == Parse::Incomplete) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (WaitForMoreInput(kEscapeWaitMs - static_cast<int>(waited))) continue;
      if (!C.terminal) return false;
      // Nothing more came: a lone ESC is a key, a cut-off character is dropped.
      used = 1;
      if (C.pending[0] == '\x1b') {
        key = "\x1b";
        result = Parse::Key;
      } else {
        result = Parse::NoKey;
      }
    }
    C.pending.erase(0, used);
    if (result == Parse::Key) return true;
    if (C.pending.empty()) Fill();
  }
  return false;
}

bool ConsoleReadLine(std::string& line) {
  line.clear();
  for (;;) {
    if (!C.terminal || StopSignalled() || ConsoleHungUp()) return false;
    std::string key;
    if (!ConsoleReadKey(key)) {
      WaitForInput(-1, 1.0);
      continue;
    }
    if (key.size() != 1) continue;  // extended keys mean nothing here
    char c = key[0];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && !C.pending.empty() && C.pending[0] == '\n') C.pending.erase(0, 1);
      ConsoleWrite("\r\n");
      return true;
    }
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b");
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) continue;
    line += c;
    ConsoleWrite(std::string(1, c));
  }
}

bool ConsoleHungUp() {
  if (C.hungUp) return true;
  if (!C.terminal) return false;
  if (ConsoleHangUpSignalled()) {
    MarkHungUp();
    return true;
  }
  struct pollfd fd = {C.inFd, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) MarkHungUp();
  return C.hungUp;
}

int ConsoleInputFd() { return C.terminal ? C.inFd : -1; }

bool ConsoleKeyPending() { return C.terminal && !C.pending.empty(); }

bool StderrIsTerminal() { return isatty(2) == 1; }
