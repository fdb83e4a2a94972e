// errno onto the game's error numbers, from one table.
//
// The game only ever reports its own numbers; every file call of the platform
// layer funnels its errno through ErrorFromErrno so that the error guards see
// the same number for the same cause everywhere.
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

struct ErrnoMapping {
  int err;
  int error;
};

// ENOENT is special-cased below (a missing directory is 76). A lock that is
// held elsewhere (EAGAIN/EWOULDBLOCK, EDEADLK) is a sharing conflict, 70, so
// the guards repeat the step.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, ErrFileNotFound},
    {ENOTDIR, ErrPathNotFound},
    {EACCES, ErrPermissionDenied},
    {EPERM, ErrPermissionDenied},
    {EROFS, ErrPermissionDenied},
    {EAGAIN, ErrPermissionDenied},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, ErrPermissionDenied},
#endif
    {EDEADLK, ErrPermissionDenied},
    {ENOSPC, ErrDiskFull},
    {EDQUOT, ErrDiskFull},
    {EFBIG, ErrDiskFull},
    {EIO, ErrDeviceIO},
    {ESTALE, ErrDeviceIO},
    {ENOLCK, ErrDeviceIO},
    {EMFILE, ErrTooManyFiles},
    {ENFILE, ErrTooManyFiles},
    {ENAMETOOLONG, ErrBadFileName},
    {ELOOP, ErrBadFileName},
    {EISDIR, ErrPathAccess},
    {EBUSY, ErrPathAccess},
    {ETXTBSY, ErrPathAccess},
    {EEXIST, ErrPathAccess},
    {EBADF, ErrBadFileNumber},
    {ENXIO, ErrDiskNotReady},
    {ENODEV, ErrDiskNotReady},
    {ENOMEDIUM, ErrDiskNotReady},
    {EMEDIUMTYPE, ErrDiskMedia},
    {EINVAL, ErrIllegalFunction},
};

// The directory part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool DirectoryMissing(const char* path) {
  if (path == nullptr) return false;
  struct stat st;
  if (stat(DirectoryOf(path).c_str(), &st) != 0) return true;
  return !S_ISDIR(st.st_mode);
}

}  // namespace

int ErrorFromErrno(int err, const char* path) {
  if (err == 0) return ErrNone;
  if (err == ENOENT && DirectoryMissing(path)) return ErrPathNotFound;
  for (const ErrnoMapping& m : kErrnoTable)
    if (m.err == err) return m.error;
  return ErrDeviceIO;  // anything unforeseen is a device fault, never a silent 0
}

bool IsPermissionRefusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

std::string SystemReason(int err) { return std::strerror(err); }
