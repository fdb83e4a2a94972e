// Calls the game's waits one after another through the real console, caller
// port and clock, so keys, waits and the time limit can be checked end to end
// without the rest of the game.
//
//   wait_probe SECONDS [SWITCH...] -- STEP...
//
// SECONDS is the caller's time allowed (Drop.SecondsAllowed). The switches are
// the game's own (-stdio, -socket N, -utf8, ...); with a caller switch the
// visit is remote, else local. The steps run in order:
//   getkey:SET    GetKey(SET), SET may be empty (any key)
//   waitkey       WaitKey()
//   delay:S       Delay(S)
//   tick:N        ClockTick(N) once
//   minutes       the minutes left now
//   now           the game's time of day
//   send:TEXT     SendText(TEXT)
//   hold:SIDE     wait, reading nothing, until the caller (or console) has input
//   mark:TEXT     only the log line
// In SET and TEXT: \r \n \e \0 \\ and \xNN. Each step appends one line to
// probe.log in the working directory once it returns ("getkey y",
// "getkey \x00Q", "delay 3 elapsed 3.00 from 86398.50 to 1.50", ...). When
// the script is done: "done"; then, on every way out (a watch ending the
// visit included), "end timedout=T minutes=M"; exit status 0.
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/wait.h"

namespace {

void Log(const std::string& line) {
  FILE* log = std::fopen("probe.log", "a");
  if (!log) return;
  std::fputs(line.c_str(), log);
  std::fputc('\n', log);
  std::fclose(log);
}

std::string Printed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Printable bytes as they are, anything else (the blank too) as \xNN.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 'e': out += '\x1b'; break;
      case '0': out += '\0'; break;
      case 'x':
        if (i + 2 < text.size()) {
          out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: out += c; break;
    }
  }
  return out;
}

void LogEnd() {
  Log("end timedout=" + Printed(Game.TimedOut).substr(0, 1) + " minutes=" + Printed(MinutesLeft()));
}

void HoldConsole() {
  const int fd = ConsoleInputFd();
  if (fd < 0) return;
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 1000) <= 0) {
  }
}

void HoldCaller() {
  while (!DataWaiting() && !CarrierLost()) WaitForInput(CallerInputFd(), 1.0);
}

void RunStep(const std::string& step) {
  const size_t colon = step.find(':');
  const std::string name = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (name == "getkey") {
    Log("getkey " + Shown(GetKey(Unescaped(arg))));
  } else if (name == "waitkey") {
    WaitKey();
    Log("waitkey");
  } else if (name == "delay") {
    const float from = Now();
    Delay(static_cast<float>(std::atof(arg.c_str())));
    const float to = Now();
    Log("delay " + arg + " elapsed " + Printed(Elapsed(from)) + " from " + Printed(from) + " to " + Printed(to));
  } else if (name == "tick") {
    ClockTick(std::atoi(arg.c_str()));
    Log("tick");
  } else if (name == "minutes") {
    Log("minutes " + Printed(MinutesLeft()));
  } else if (name == "now") {
    Log("now " + Printed(Now()));
  } else if (name == "send") {
    SendText(Unescaped(arg));
    Log("send");
  } else if (name == "hold") {
    if (arg == "console") {
      HoldConsole();
    } else {
      HoldCaller();
    }
    Log("hold " + arg);
  } else if (name == "mark") {
    Log("mark " + arg);
  } else {
    Log("unknown step " + step);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wait_probe SECONDS [SWITCH...] -- STEP...\n");
    return 2;
  }
  std::vector<char*> gameArgs = {argv[0], const_cast<char*>("PROBE.CFG")};
  int first = 2;
  while (first < argc && std::string(argv[first]) != "--") gameArgs.push_back(argv[first++]);
  if (first < argc) ++first;

  ResetGameState();
  InstallSignalHandlers();
  ParseCommandLine(static_cast<int>(gameArgs.size()), gameArgs.data());
  Game.CrLf = "\r\n";
  Game.Version = "2.7";
  Drop.SecondsAllowed = argv[1];
  Drop.UserName = "PROBE";
  Drop.BaudText = "38400";
  Drop.AnsiMode = "1";
  const bool caller = Switches.Stdio || Switches.SocketHandle >= 0 || !Switches.ConnectTarget.empty();
  Drop.LocalMode = caller ? "0" : "1";
  Game.StartTime = Now();
  ConsoleOpen(Switches.Stdio);
  OpenCommPort();
  AtEndProgram(LogEnd);
  Log("start seconds=" + std::string(argv[1]) + " caller=" + (caller ? "remote" : "local"));

  for (int i = first; i < argc; ++i) RunStep(argv[i]);
  Log("done");
  EndProgram();
}
