// Saving a visit: the jackpot merge and the player's record.
#pragma once
#include "common/user_record.h"
#include "game/driver/game_state.h"

// Merges this visit's jackpot growth into JACKPOT.DVL and writes the
// player's record, under the saving guard. It marks the visit as leaving
// first, so a watch or an error inside it never saves again; entered once
// the visit is leaving, it does nothing. The farewell follows it on every
// way out (SaveAndLeave), except an error ending after the visit started
// (PLAYER.DOC missing), which saves without the farewell.
void SaveVisit();

// The record the visit leaves in DRAVLEN.USR, assembled in this one place:
// the caller's name (Drop.UserName without trailing blanks), today's date,
// Credits to the nearest dollar (stopping at the largest the record holds;
// error 6 under the guard in force should it still not fit), the hand
// counters of Game.Player, and 'N'. `reached` is the phase the visit had
// reached before leaving: before the money rule, a visit on another day than
// its LastPlayed played no hand today.
UserRecord VisitRecord(VisitPhase reached);
