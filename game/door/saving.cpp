// Saving the visit: the jackpot merge, then the player's record. Only the
// door's files are touched; the farewell is the driver's (SaveAndLeave).
#include "game/door/saving.h"

#include "common/numbers.h"
#include "common/text.h"
#include "game/door/dropfile.h"
#include "game/door/error_guard.h"
#include "game/door/jackpot.h"
#include "game/door/user_file.h"
#include "platform/clock.h"
#include "platform/errors.h"

void SaveVisit() {
  if (Game.Phase == VisitPhase::Leaving) return;
  const VisitPhase reached = Game.Phase;
  Game.Phase = VisitPhase::Leaving;
  ErrorGuard guard(GuardKind::Saving);
  WriteJackpot();
  WritePlayerRecord(VisitRecord(reached));
}

UserRecord VisitRecord(VisitPhase reached) {
  UserRecord record;
  record.Name = WithoutTrailingBlanks(Drop.UserName);
  // The counters as they stand now are what gets written. Leaving from the
  // title, before the money rule: no hand was played today.
  record.HandsToday = Game.Player.HandsToday;
  record.TotalHands = Game.Player.TotalHands;
  if (reached != VisitPhase::MoneyRuleDone && Game.Player.LastPlayed != TodayDate()) record.HandsToday = 0;
  // Credits is single precision: above 2147483520 it holds 2^31, one past
  // what the record holds, and winnings can take it further. The game's own
  // arithmetic stops at the largest value the record holds.
  double credits = static_cast<double>(Game.Credits);
  if (credits > LargestInt32) credits = static_cast<double>(LargestInt32);
  if (!FitsInt32(credits)) GuardError(ErrOverflow);
  record.Money = static_cast<int32_t>(RoundToWhole(credits));
  record.LastPlayed = TodayDate();
  record.Deleted = 'N';
  return record;
}
