// The shared user file DRAVLEN.USR at start-up and at the end of a visit.
#pragma once
#include "common/user_record.h"

// The name prompt of local mode; fills Drop or ends the program.
void LocalLogin();
// Takes the lock named after the caller (Drop.UserName) for the rest of the
// run; when another node holds it, tells the caller and the sysop and ends
// the program. Runs before LoadPlayer reads the player's record.
void LockPlayer();
// Purges long-absent players, then finds or creates the caller's record:
// sets Game.Player and Game.Credits.
void LoadPlayer();
// End of a visit: writes `record` (VisitRecord) over the player's own record,
// found by its name (the stored name and Deleted byte stay, the visit's
// fields are written), else into the first deleted slot, else after the last
// whole record. Runs under the guard in force (the saving guard).
void WritePlayerRecord(const UserRecord& record);
