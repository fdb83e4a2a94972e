// The game's error numbers, by name, and the test for a sharing conflict;
// nothing that calls the system: the pure rules (dravlen_rules) name their
// errors with it without using the platform, and platform/errors.h, which
// maps errno onto them, includes it.
#pragma once

enum ErrorNumber {
  ErrNone = 0,
  ErrIllegalFunction = 5,   // a text operation with a bad count, a text that is not a date
  ErrOverflow = 6,          // a value too large for its integer type
  ErrBadFileNumber = 52,
  ErrFileNotFound = 53,
  ErrFileAlreadyOpen = 55,
  ErrDeviceIO = 57,
  ErrDiskFull = 61,
  ErrPastEnd = 62,          // input past end of file
  ErrBadFileName = 64,
  ErrTooManyFiles = 67,
  ErrPermissionDenied = 70, // locked by another program or write-protected
  ErrDiskNotReady = 71,
  ErrDiskMedia = 72,
  ErrPathAccess = 75,
  ErrPathNotFound = 76,
};

// The sharing conflicts: a file another program holds, or is replacing. The
// file steps wait them out (the error guards' lists of repeated errors start
// from them, and RECSHIFT's open of the user file waits for them).
inline constexpr int SharingConflicts[] = {ErrPermissionDenied, ErrFileAlreadyOpen, ErrPathAccess};
inline constexpr bool IsSharingConflict(int error) {
  for (int conflict : SharingConflicts)
    if (error == conflict) return true;
  return false;
}
