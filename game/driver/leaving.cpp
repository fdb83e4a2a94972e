// Saving the visit and leaving: the jackpot merge, the player's record, then
// the farewell. A second entry never saves again.
#include "game/driver/leaving.h"

#include "game/door/error_guard.h"
#include "game/door/jackpot.h"
#include "game/door/user_file.h"
#include "game/driver/game_state.h"
#include "game/screens/screens.h"
#include "platform/clock.h"

void SaveVisit() {
  if (Game.Leaving) return;
  Game.Leaving = true;
  ErrorGuard guard(GuardKind::Saving);
  WriteJackpot();
  // The counters as they stand now are what gets written.
  int handsToday = Game.Player.HandsToday;
  const int totalHands = Game.Player.TotalHands;
  // Leaving from the title, before the money rule: no hand was played today.
  if (!Game.MoneyRuleDone && Game.Player.LastPlayed != TodayDate()) handsToday = 0;
  WritePlayerRecord(handsToday, totalHands);
}

void SaveAndLeave() {
  if (Game.Leaving) {
    Game.WaitEnded = true;
    return;
  }
  SaveVisit();
  Farewell();
}
