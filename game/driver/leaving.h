// The one exit of a visit that got past the money rule.
#pragma once

// Saves the visit (SaveVisit: the jackpot merge and the player's record),
// then the farewell. Entered a second time (a watch firing during the
// farewell) it only ends the wait.
void SaveAndLeave();
