// The one exit of a visit that got past the money rule.
#pragma once

// Merges the jackpot, writes the player's record, then the farewell. Entered a
// second time (a watch firing during the farewell) it only ends the wait.
void SaveAndLeave();
// The save without the farewell, for an error ending after the visit started
// (PLAYER.DOC missing): jackpot merge and record under the saving guard.
void SaveVisit();
