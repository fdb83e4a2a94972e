// The game's error numbers and the one table that maps errno onto them.
#pragma once
#include <string>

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

// errno -> error number (ENOENT 53, ENOTDIR 76, EACCES/EPERM/EROFS and a held
// lock EAGAIN 70, ENOSPC/EDQUOT/EFBIG 61, EIO/ESTALE/ENOLCK 57, EMFILE/ENFILE 67,
// ENAMETOOLONG/ELOOP 64, EISDIR/EBUSY/ETXTBSY 75, EBADF 52, ...; anything not in
// the table 57, never 0). `path` lets ENOENT tell a missing directory (76) from
// a missing file (53).
int ErrorFromErrno(int err, const char* path = nullptr);

// True for a refusal by permissions (EACCES, EPERM, EROFS): waiting does not
// make it pass.
bool IsPermissionRefusal(int err);
// The system's own words for errno `err` ("Permission denied").
std::string SystemReason(int err);
