// Runs one screen procedure that waits for keys at a real local console, and
// optionally with a caller on an inherited socket (fd 3), so a test can watch
// both screens and type at them.
//
//   screens_probe SCENARIO [caller=socket] [name=TEXT] [baud=TEXT] [bbs=TEXT]
//                 [ansi=PATH] [plain=PATH] [timedout=1] [minutes=N]
//
// SCENARIO: title, instructions or farewell. After title and instructions the
// probe writes "RETURNED" on row 24 and ends; the farewell ends by itself.
#include <cstdlib>
#include <string>

#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screens.h"
#include "platform/console.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string scenario = argv[1];
  bool socketCaller = false;
  ResetGameState();
  InstallSignalHandlers();
  Drop.UserName = "PROBE PLAYER";
  Drop.BaudText = "LOCAL";
  Drop.SecondsAllowed = "3600";
  Config.BbsName = "Harness BBS";
  Config.AnsiBulletinPath = "TOPTEN.ANS";
  Config.PlainBulletinPath = "TOPTEN.ASC";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (key == "caller") socketCaller = value == "socket";
    if (key == "name") Drop.UserName = value;
    if (key == "baud") Drop.BaudText = value;
    if (key == "bbs") Config.BbsName = value;
    if (key == "ansi") Config.AnsiBulletinPath = value;
    if (key == "plain") Config.PlainBulletinPath = value;
    if (key == "timedout") Game.TimedOut = static_cast<float>(std::atof(value.c_str()));
    if (key == "minutes") Drop.SecondsAllowed = std::to_string(std::atoi(value.c_str()) * 60);
  }
  Game.StartTime = Now();
  Game.Version = "2.7";
  Game.CrLf = "\r\n";
  ConsoleOpen(false);
  Drop.LocalMode = socketCaller ? "0" : "1";
  if (socketCaller) Switches.SocketHandle = 3;
  OpenCommPort();
  Game.Phase = VisitPhase::Visit;

  if (scenario == "title") {
    ShowTitleScreen();
  } else if (scenario == "instructions") {
    ShowInstructions();
  } else if (scenario == "farewell") {
    // Farewell comes after the visit was saved.
    Game.Phase = VisitPhase::Leaving;
    Farewell();
  } else {
    return 2;
  }
  SendText("\x1b[24;1H\x1b[0mRETURNED");
  ClosePort();
  EndProgram();
}
