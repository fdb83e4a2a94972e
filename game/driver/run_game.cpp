// The start-up order of the game, from the configuration to the machine.
#include <string>

#include "common/numbers.h"
#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/door/jackpot.h"
#include "game/door/user_file.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/play.h"
#include "game/driver/terminal.h"
#include "game/poker/cards.h"
#include "game/screens/screens.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/random.h"

void RunGame(int argc, char** argv) {
  ResetGameState();
  InstallSignalHandlers();
  ParseCommandLine(argc, argv);
  Game.Phase = VisitPhase::StartingUp;

  Game.CrLf = "\r\n";
  Game.Version = "2.7";
  Game.StartTime = Now();
  Game.Variant = 'A';
  Game.CoinsPlayed = 0;
  Game.Deck = StandardDeck;

  // The local text window (rows 1-24) comes with the console.
  ConsoleOpen(Switches.Stdio);

  ReadConfig();
  SeedRandom(Now());
  ReadDropfile();
  // One node at a time per player: held before the record is read.
  LockPlayer();
  LoadPlayer();
  if (TextToNumber(Drop.SecondsAllowed) > 3600) Drop.SecondsAllowed = "3600";
  OpenCommPort();
  AnsiCheck();
  ReadJackpot();

  // A stop signal during start-up ends it without a visit to save.
  if (StopSignalled()) EndProgram();
  // From the title on the watches run and every way out saves the visit.
  Game.Phase = VisitPhase::Visit;
  ShowTitleScreen();
  CheckMoney();

  DrawMachineScreen();
  DrawPayTable();
  const char* opening[] = {"AS", "KS", "QS", "JS", "TS"};
  for (int pos = 1; pos <= 5; ++pos) {
    Game.Hand[pos] = opening[pos - 1];
    ShowCard(pos, Game.Hand[pos]);
  }
  ShowGameState(0);
  ShowCredits();
  ShowHandsPlayed();
  ShowJackpot();
  ShowWinnings(Game.WinAmount);
  MainLoop();
  EndProgram();
}
