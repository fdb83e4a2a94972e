// The game's error numbers (platform/error_numbers.h) and the one table that
// maps errno onto them.
#pragma once
#include <string>

#include "platform/error_numbers.h"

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
