// Saving the visit: the jackpot merge, then the player's record. Only the
// door's files are touched; the farewell is the driver's (SaveAndLeave).
#include "game/door/saving.h"

#include "game/door/error_guard.h"
#include "game/door/jackpot.h"
#include "game/door/user_file.h"
#include "game/driver/game_state.h"
#include "platform/clock.h"

void SaveVisit() {
  if (Game.Phase == VisitPhase::Leaving) return;
  // Leaving from the title, before the money rule: no hand was played today.
  const bool countersCurrent = Game.Phase == VisitPhase::MoneyRuleDone;
  Game.Phase = VisitPhase::Leaving;
  ErrorGuard guard(GuardKind::Saving);
  WriteJackpot();
  // The counters as they stand now are what gets written.
  int handsToday = Game.Player.HandsToday;
  const int totalHands = Game.Player.TotalHands;
  if (!countersCurrent && Game.Player.LastPlayed != TodayDate()) handsToday = 0;
  WritePlayerRecord(handsToday, totalHands);
}
