// Saving a visit: the jackpot merge and the player's record.
#pragma once

// Merges this visit's jackpot growth into JACKPOT.DVL and writes the
// player's record, under the saving guard. It marks the visit as leaving
// first, so a watch or an error inside it never saves again; entered once
// the visit is leaving, it does nothing. The farewell follows it on every
// way out (SaveAndLeave) but an error ending after the visit started
// (PLAYER.DOC missing), which saves without the farewell.
void SaveVisit();
