// Settling a win and the win display: the lamp on the cabinet and the winning
// line of the pay-table panel.
#include "game/poker/win.h"

#include <cmath>
#include <string>

#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"

// The result is left in Game: WinLine and WinAmount are set here, and ShowWin takes the line to
// light from WinLine, so settling comes first. A jackpot line goes through AwardJackpot, which
// also restarts the jackpot.
void SettleWin(int line) {
  Game.WinLine = static_cast<float>(line);
  Game.WinAmount = 0;
  const PayTable* table = PayTableFor(Game.Variant);
  if (line == 0 || table == nullptr || line > table->Lines) return;
  int coins = static_cast<int>(std::lround(Game.CoinsPlayed));
  if (WinsJackpot(Game.Variant, line, coins)) {
    AwardJackpot(Game.Jackpot);
    return;
  }
  Game.WinAmount = static_cast<int>(LineAmount(Game.Variant, line, coins, Game.Jackpot));
}

void AwardJackpot(int amount) {
  Game.WinAmount = amount;
  // `amount` is a copy, so this reset cannot change the award although SettleWin passes
  // Game.Jackpot itself.
  Game.Jackpot = StartingJackpot;
  Game.JackpotDelta = -StartingJackpot;
}

void ShowWin(int flag) {
  int line = static_cast<int>(Game.WinLine);
  if (line == 0) return;
  const PayTable* table = PayTableFor(Game.Variant);
  if (table == nullptr || line < 1 || line > table->Lines) return;
  if (flag == 0) {
    SendText("\033[2;26H\033[0m   ");
    SendText("\033[0;1;32m");
  } else {
    SendText("\033[2;26H\033[0;5;31;40m\xDB\033[30;41m\xDB\033[31;40m\xDB");
    SendText("\033[0;1;32;41m");
  }
  SendText("\033[" + std::to_string(line + 13) + ";8H" + table->Line[line - 1].Label);
  ClockTick(1);
}
