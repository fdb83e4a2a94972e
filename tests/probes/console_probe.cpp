// Drives the sysop's console through the platform layer alone, so the tests can
// run it on a pseudo-terminal and look at what the sysop would see.
//
//   console_probe screen   glyphs, the status line between game text, then keys:
//                          s reports the status line again, q ends
//   console_probe scroll   a full window cleared; at a key, text scrolled through
//                          rows 1-24 under the status line
//   console_probe keys     every key as hex in brackets until q
//   console_probe line     one line read with echo, shown as LINE<...>
//   console_probe wait     waits for a stop signal, shows STOPPED, ends
//   console_probe fatal    at a key: the fatal error line, then EndProgram
//   console_probe exit     at a key: ends by exit() without EndProgram
//   console_probe abort    at a key: ends by a crash signal
//   console_probe hangup FILE   waits for the console to hang up, writes FILE
//   console_probe null TEXT     console messages with no terminal (stderr)
//   console_probe clock SECONDS time of day and date, a pause, both again
//                               (as console messages: run it without a terminal)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/wait.h"

namespace {

std::string Hex(const std::string& key) {
  std::string out = "[";
  char buffer[4];
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%02X", i ? " " : "", static_cast<unsigned char>(key[i]));
    out += buffer;
  }
  return out + "]";
}

std::string ClockLine() {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "T=%.2f D=%s", TimeOfDay(), TodayDate().c_str());
  return buffer;
}

std::string StatusFlag() { return ConsoleHasStatusLine() ? "status=1" : "status=0"; }

// Waits for the next key; ends the program on a stop signal or a hang-up.
std::string NextKey() {
  for (;;) {
    std::string key;
    if (ConsoleReadKey(key)) return key;
    if (StopSignalled() || ConsoleHungUp()) EndProgram();
    WaitForInput(-1, 5);
  }
}

void Screen() {
  ConsoleWrite(StatusFlag() + "\r\n");
  // Box corners and line, the four suits, the section sign, the house, a block.
  ConsoleWrite("\xDA\xC4\xBF\x03\x04\x05\x06\x15\x7F\xDB\r\n");
  ConsoleWrite("ABC");
  ConsoleWriteStatus(70, "\x1b[30;47mSTATUS\x1b[37;40m");
  ConsoleWrite("DEF\r\nREADY");
  for (;;) {
    std::string key = NextKey();
    if (key == "q") EndProgram();
    if (key == "s") {
      ConsoleWrite("\r\n" + StatusFlag());
      ConsoleWriteStatus(70, "STATUS2");
    }
  }
}

void Scroll() {
  for (int i = 1; i <= 24; ++i) ConsoleWrite("junk " + std::string(70, 'j') + "\r\n");
  ConsoleWriteStatus(70, "STATUS");
  ConsoleClear();
  ConsoleWrite("TOP");
  NextKey();
  ConsoleWrite("\r\n");
  for (int i = 1; i <= 30; ++i) ConsoleWrite("line " + std::to_string(i) + "\r\n");
  ConsoleWrite("END");
  EndProgram();
}

void Keys() {
  ConsoleWrite("READY\r\n");
  for (;;) {
    std::string key = NextKey();
    ConsoleWrite(Hex(key));
    if (key == "q") EndProgram();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  InstallSignalHandlers();
  if (mode == "null") {
    ConsoleOpen(false);
    ConsoleWrite("dropped");
    ConsoleMessage(argc > 2 ? argv[2] : "");
    ConsoleMessage(ConsoleIsNull() ? "null" : "terminal");
    EndProgram();
  }
  if (mode == "clock") {
    ConsoleOpen(false);
    ConsoleMessage(ClockLine());
    SleepSeconds(argc > 2 ? std::atof(argv[2]) : 1);
    ConsoleMessage(ClockLine());
    EndProgram();
  }
  ConsoleOpen(false);
  if (mode == "screen") Screen();
  if (mode == "scroll") Scroll();
  if (mode == "keys") Keys();
  if (mode == "line") {
    ConsoleWrite("READY\r\n");
    std::string line;
    bool ok = ConsoleReadLine(line);
    ConsoleWrite(std::string(ok ? "LINE<" : "NOLINE<") + line + ">\r\n");
    EndProgram();
  }
  if (mode == "wait") {
    ConsoleWrite("READY\r\n");
    while (!StopSignalled()) WaitForInput(-1, 10);
    ConsoleWrite("STOPPED\r\n");
    EndProgram();
  }
  if (mode == "fatal") {
    ConsoleWrite("READY\r\n");
    NextKey();
    ConsoleMessage("UNEXPECTED ERROR: # 62 ");
    EndProgram();
  }
  if (mode == "exit") {
    ConsoleWrite("READY\r\n");
    NextKey();
    std::exit(0);
  }
  if (mode == "abort") {
    ConsoleWrite("READY\r\n");
    NextKey();
    std::abort();
  }
  if (mode == "hangup") {
    ConsoleWrite("READY\r\n");
    while (!ConsoleHungUp() && !StopSignalled()) WaitForInput(-1, 10);
    // A terminal that went away is not a stop: a remote caller would play on.
    std::string report = std::string(ConsoleHungUp() ? "hung" : "not hung") + (ConsoleIsNull() ? " null" : " open") +
                         (StopSignalled() ? " stop" : " nostop");
    ReplaceFile(argc > 2 ? argv[2] : "hangup.txt", report);
    EndProgram();
  }
  ConsoleMessage("unknown mode");
  EndProgram();
}
