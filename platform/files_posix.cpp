// Files on POSIX: share modes as open-file-description locks, whole-file
// replacement by rename, and the countdown fault injector of the tests.
//
// OFD locks (F_OFD_SETLK) belong to the open file description, so closing some
// other descriptor of the same file never drops them (process-owned POSIX
// locks would). They never wait: a held lock is error 70 at once and the error
// guards above decide how long to repeat. Two opens of one file conflict even
// inside one process, which is what the game's passes expect.
// Each failure is remembered (errno, path, whether it was a lock) so the
// guards can tell another node's lock from a refusal that waiting never ends.
#include "platform/files.h"

#include "platform/errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int gFaultCountdown = 0;
int gFaultErrno = 0;
void (*gBeforeLockHook)(const std::string& path) = nullptr;
FileFailure gLastFailure;

// Counts one file call and forgets the last failure; true (with `err` set)
// when the injector says this one fails.
bool InjectedFault(int& err) {
  gLastFailure = FileFailure{};
  if (gFaultCountdown <= 0) return false;
  if (--gFaultCountdown > 0) return false;
  err = gFaultErrno;
  return true;
}

// Remembers a failure and gives its error number.
int Failed(int err, const std::string& path, bool takingLock = false) {
  gLastFailure = FileFailure{err, path, takingLock};
  return ErrorFromErrno(err, path.c_str());
}

// The error number of the errno just set by a call on `path`.
int Fail(const std::string& path) { return Failed(errno, path); }

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path without symbolic links or dot parts; for a name that
// does not exist (yet), its directory's resolved path and the name.
std::string ResolvedPath(const std::string& path) {
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    std::string full = resolved;
    std::free(resolved);
    return full;
  }
  char* dir = realpath(DirectoryOf(path).c_str(), nullptr);
  if (dir == nullptr) return path;
  std::string full = dir;
  std::free(dir);
  return (full == "/" ? "" : full) + "/" + BaseOf(path);
}

int CloseFd(int fd) {
  // Linux always releases the descriptor, even when close reports EINTR, so
  // close is never repeated.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// The share-mode locks cover bytes 0 to 2^40-1, far beyond any file the
// programs write; the bytes above are left to the name locks, so a visit
// holding one never stands in the way of a save.
constexpr off_t ShareRangeLength = off_t{1} << 40;
constexpr unsigned long long NameKeyMask = (1ULL << 62) - 1;

// A lock of `type` on `length` bytes from `start`, never waiting: 0 or errno.
int SetRangeLock(int fd, short type, off_t start, off_t length) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SetLock(int fd, short type) { return SetRangeLock(fd, type, 0, ShareRangeLength); }

// The write lock on the one byte at `start`.
int SetByteLock(int fd, off_t start) { return SetRangeLock(fd, F_WRLCK, start, 1); }

// True when the write lock on the one byte at `start` cannot be had because
// another open of the file holds exactly that byte: the same name lock, and
// not a lock over the whole file.
bool HeldAsNameLock(int fd, off_t start) {
  struct flock probe;
  std::memset(&probe, 0, sizeof probe);
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK && probe.l_start == start && probe.l_len == 1;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One open of `path` with its lock; the fd is in `fd` when 0 is returned.
// `replaced` is set when the lock was had on a file that is no longer the
// one at `path`.
int OpenOnce(int& fd, const std::string& path, Access access, Share share, bool create,
             bool& replaced) {
  replaced = false;
  // An exclusive lock is a write lock, which needs a descriptor open for
  // writing; a read-only file can still be held with a read lock.
  bool wantWrite = access == Access::ReadWrite || share == Share::Exclusive;
  int flags = (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  fd = open(path.c_str(), flags, 0666);
  if (fd < 0 && access == Access::Read && share == Share::Exclusive &&
      (errno == EACCES || errno == EROFS)) {
    wantWrite = false;
    fd = open(path.c_str(), (flags & ~O_RDWR) | O_RDONLY, 0666);
  }
  if (fd < 0) return Fail(path);

  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    int error = Fail(path);
    CloseFd(fd);
    fd = -1;
    return error;
  }
  if (S_ISDIR(opened.st_mode)) {
    CloseFd(fd);
    fd = -1;
    return Failed(EISDIR, path);
  }
  // O_NONBLOCK only kept a FIFO from hanging the open; reads and writes wait.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  if (share != Share::DenyNone) {
    if (gBeforeLockHook != nullptr) gBeforeLockHook(path);
    short type = (share == Share::Exclusive && wantWrite) ? F_WRLCK : F_RDLCK;
    int err = SetLock(fd, type);
    if (err != 0) {
      CloseFd(fd);
      fd = -1;
      return Failed(err, path, true);
    }
    // The lock is the file's, not the name's: another node may have renamed a
    // new file into place while this one was being opened.
    struct stat named;
    if (stat(path.c_str(), &named) != 0 || !SameFile(opened, named)) {
      CloseFd(fd);
      fd = -1;
      replaced = true;
      return 0;
    }
  }
  return 0;
}

int OpenLocked(File& file, const std::string& path, Access access, Share share, bool create) {
  file.fd = -1;
  file.path = path;
  // A file is replaced rarely and quickly; a handful of rounds is plenty, and
  // beyond that it counts as a sharing conflict for the guards to repeat.
  for (int round = 0; round < 16; ++round) {
    bool replaced = false;
    int fd = -1;
    int error = OpenOnce(fd, path, access, share, create, replaced);
    if (error != 0) return error;
    if (!replaced) {
      file.fd = fd;
      return 0;
    }
  }
  return Failed(EAGAIN, path, true);
}

int CloseFile(File& file) {
  if (file.fd < 0) return 0;
  int err = CloseFd(file.fd);
  file.fd = -1;
  return err == 0 ? 0 : Failed(err, file.path);
}

int ReadAll(const File& file, std::string& content) {
  content.clear();
  char buffer[65536];
  long long offset = 0;
  for (;;) {
    ssize_t got = pread(file.fd, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(file.path);
    }
    if (got == 0) return 0;
    content.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

int WriteFully(int fd, const char* data, std::size_t count, long long offset,
               const std::string& path) {
  while (count > 0) {
    ssize_t put = pwrite(fd, data, count, offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return Fail(path);
    }
    if (put == 0) return ErrDiskFull;
    data += put;
    count -= static_cast<std::size_t>(put);
    offset += put;
  }
  return 0;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(dir);
  int err = 0;
  // Some file systems cannot sync a directory; the rename is done all the same.
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  CloseFd(fd);
  return err == 0 ? 0 : Failed(err, dir);
}

// Writes all of `content` to a FIFO opened without blocking. A reader that
// stops reading gets a moment, then the rest is dropped; a reader that went
// away takes nothing more. Neither is the file's fault.
int WriteToFifo(int fd, const std::string& content) {
  constexpr int StallMs = 1000;
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, StallMs) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
    }
    return 0;
  }
  return 0;
}

// A character device or a FIFO is written straight through, never replaced
// (renamed over, /dev/null would become a regular file); a FIFO with no
// reader is skipped. Anything else that is no regular file cannot take a
// file's contents and is refused at once.
int WriteThrough(const std::string& givenPath, const std::string& path, const struct stat& st,
                 const std::string& content) {
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    gLastFailure = FileFailure{0, givenPath, false};
    return ErrBadFileName;
  }
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO && S_ISFIFO(st.st_mode)) return 0;  // nobody reads it
    return Fail(givenPath);
  }
  int error = 0;
  if (S_ISFIFO(st.st_mode)) {
    error = WriteToFifo(fd, content);
  } else {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::size_t done = 0;
    while (error == 0 && done < content.size()) {
      ssize_t put = write(fd, content.data() + done, content.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
      } else if (put < 0 && errno != EINTR) {
        error = Fail(givenPath);
      } else if (put == 0) {
        error = ErrDiskFull;
      }
    }
  }
  int closeErr = CloseFd(fd);
  if (error == 0 && closeErr != 0) error = Failed(closeErr, givenPath);
  return error;
}

// True when a lock could not be had because another open holds it. Only a
// lock someone holds says a temporary is in use; a file system without locks
// gives no such answer, and its temporaries are never taken.
bool HeldElsewhere(int err) { return err == EAGAIN || err == EACCES; }

// A new temporary beside the file, write-locked from the moment it exists to
// its rename, so that nodes clearing dead writers' temporaries leave it alone.
// Between mkostemp and the lock another node may find it unlocked and take
// it for a dead writer's: the lock is then refused or the name is gone, and
// another temporary is made.
int CreateTemporary(const std::string& dir, const std::string& base, const std::string& givenPath, int& fd,
                    std::string& temp) {
  for (int round = 0; round < 16; ++round) {
    // Hidden and unique per call; never the name of a file the programs use.
    temp = dir + "/." + base + ".XXXXXX";
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(givenPath);
    const int err = SetLock(fd, F_WRLCK);
    struct stat opened, named;
    if (err == 0 ? fstat(fd, &opened) == 0 && lstat(temp.c_str(), &named) == 0 && SameFile(opened, named)
                 : !HeldElsewhere(err))
      return 0;
    CloseFd(fd);  // the node that took it removes it
    fd = -1;
  }
  return Failed(EAGAIN, givenPath, true);
}

bool TemporaryNameOf(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A temporary whose lock can be had lost its writer (killed mid-write): it
// is removed. A read lock is enough to ask, and needs only read access.
void RemoveIfAbandoned(const std::string& temp) {
  int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened, named;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && SetLock(fd, F_RDLCK) == 0 &&
      lstat(temp.c_str(), &named) == 0 && SameFile(opened, named))
    unlink(temp.c_str());
  CloseFd(fd);
}

// Every `.NAME.xxxxxx` beside the file but this writer's own.
void RemoveAbandonedTemporaries(const std::string& dir, const std::string& base, const std::string& own) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = "." + base + ".";
  std::vector<std::string> found;
  while (struct dirent* entry = readdir(d)) {
    if (TemporaryNameOf(entry->d_name, prefix)) found.push_back(dir + "/" + entry->d_name);
  }
  closedir(d);
  for (const std::string& temp : found)
    if (temp != own) RemoveIfAbandoned(temp);
}

// Gives the open file `fd` the permission bits of the file it stands in for
// (`old`) and, where the system lets it, that file's owner and group: root
// replacing a file of the BBS user must not leave a file of root's that no
// node may write. Only root can give a file away, so anyone else's refusal
// is no fault: the mode bits carry it. The owner goes first, as a change of
// owner may clear set-id bits.
int KeepOwnerAndMode(int fd, const struct stat& old, const std::string& path) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    int ignored = fchown(fd, old.st_uid, old.st_gid);
    (void)ignored;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) return Fail(path);
  return 0;
}

int Replace(const std::string& givenPath, const std::string& content) {
  std::string path = ReplacementTarget(givenPath);
  std::string dir = DirectoryOf(path);

  struct stat old;
  bool hadOld = stat(path.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return WriteThrough(givenPath, path, old, content);

  std::string temp;
  int fd = -1;
  if (int error = CreateTemporary(dir, BaseOf(path), givenPath, fd, temp)) return error;
  RemoveAbandonedTemporaries(dir, BaseOf(path), temp);

  int error = 0;
  if (hadOld) {
    error = KeepOwnerAndMode(fd, old, givenPath);
  } else if (fchmod(fd, NewFileMode()) != 0) {
    error = Fail(givenPath);
  }
  if (error == 0) error = WriteFully(fd, content.data(), content.size(), 0, givenPath);
  if (error == 0 && fsync(fd) != 0) error = Fail(givenPath);
  // The lock is held through the rename: until then the temporary is in use.
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = Fail(givenPath);
  if (error != 0) unlink(temp.c_str());
  int closeErr = CloseFd(fd);
  if (error != 0) return error;
  if (closeErr != 0) return Failed(closeErr, givenPath);
  return SyncDirectory(dir);
}

}  // namespace

std::string GameFilePath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return name;
  DIR* dir = opendir(".");
  if (dir == nullptr) return name;
  std::string found = name;
  while (struct dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
      std::string target = resolved;
      std::free(resolved);
      return target;
    }
  }
  return path;
}

std::string PathBeside(const std::string& path, const std::string& name) {
  if (path.find('/') == std::string::npos) return name;
  return DirectoryOf(path) + "/" + name;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  const bool hasA = stat(a.c_str(), &sa) == 0;
  const bool hasB = stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return SameFile(sa, sb);
  const std::string ra = ResolvedPath(a), rb = ResolvedPath(b);
  if (ra == rb) return true;
  const std::string here = ResolvedPath(".");
  return DirectoryOf(ra) == here && DirectoryOf(rb) == here && strcasecmp(BaseOf(ra).c_str(), BaseOf(rb).c_str()) == 0;
}

const FileFailure& LastFileFailure() { return gLastFailure; }

bool LastFailureRefusedByPermissions() {
  const FileFailure& failure = LastFileFailure();
  return !failure.TakingLock && IsPermissionRefusal(failure.Errno);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int FileOpen(File& file, const std::string& path, Access access, Share share, bool create) {
  int err = 0;
  if (InjectedFault(err)) {
    file.fd = -1;
    file.path = path;
    return Failed(err, path);
  }
  return OpenLocked(file, path, access, share, create);
}

int FileClose(File& file) {
  int err = 0;
  if (InjectedFault(err)) {
    CloseFile(file);  // the descriptor goes all the same
    return Failed(err, file.path);
  }
  return CloseFile(file);
}

int FileLength(const File& file, long long& length) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, file.path);
  struct stat st;
  if (fstat(file.fd, &st) != 0) return Fail(file.path);
  length = st.st_size;
  return 0;
}

int FileReadAt(const File& file, long long offset, char* buffer, std::size_t count) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, file.path);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.fd, buffer + done, count - done, offset + static_cast<long long>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(file.path);
    }
    if (got == 0) return ErrPastEnd;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int FileWriteAt(const File& file, long long offset, const char* buffer, std::size_t count) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, file.path);
  return WriteFully(file.fd, buffer, count, offset, file.path);
}

int FileReadAll(const File& file, std::string& content) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, file.path);
  return ReadAll(file, content);
}

int FileSync(const File& file) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, file.path);
  if (fsync(file.fd) != 0 && errno != EINVAL) return Fail(file.path);
  return 0;
}

int ReplaceFile(const std::string& path, const std::string& content) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, path);
  return Replace(path, content);
}

int RemoveFile(const std::string& path) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, path);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(path);
  return 0;
}

int CopyPermissions(const std::string& from, const std::string& to) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, to);
  struct stat st;
  if (stat(from.c_str(), &st) != 0) return errno == ENOENT ? 0 : Fail(from);
  const int fd = open(to.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(to);
  const int error = KeepOwnerAndMode(fd, st, to);
  const int closeErr = CloseFd(fd);
  if (error != 0) return error;
  return closeErr == 0 ? 0 : Failed(closeErr, to);
}

int RenameFile(const std::string& from, const std::string& to) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, to);
  if (rename(from.c_str(), to.c_str()) != 0) return Fail(to);
  return SyncDirectory(DirectoryOf(to));
}

int FileLockName(File& file, const std::string& path, unsigned long long key, bool& takenElsewhere) {
  takenElsewhere = false;
  int err = 0;
  if (InjectedFault(err)) {
    file.fd = -1;
    file.path = path;
    return Failed(err, path);
  }
  const off_t start = ShareRangeLength + static_cast<off_t>(key & NameKeyMask);
  // As with the share modes, a lock had on a file renamed away meanwhile
  // (RECSHIFT) is tried again on the new one.
  for (int round = 0; round < 16; ++round) {
    File opened;
    int error = OpenLocked(opened, path, Access::ReadWrite, Share::DenyNone, true);
    if (error != 0) return error;
    err = SetByteLock(opened.fd, start);
    if (err != 0) {
      const bool sameName = HeldElsewhere(err) && HeldAsNameLock(opened.fd, start);
      CloseFile(opened);
      if (sameName) {
        takenElsewhere = true;
        return 0;
      }
      // A lock over more than the byte (one on the whole file) is waited out
      // like any lock held elsewhere.
      return Failed(err, path, true);
    }
    struct stat locked, named;
    if (fstat(opened.fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && SameFile(locked, named)) {
      file = opened;
      return 0;
    }
    CloseFile(opened);
  }
  // Replaced again and again: a sharing conflict, as in OpenLocked.
  file.fd = -1;
  file.path = path;
  return Failed(EAGAIN, path, true);
}

int ReadWholeFile(const std::string& path, Share share, std::string& content) {
  int err = 0;
  if (InjectedFault(err)) return Failed(err, path);
  File file;
  int error = OpenLocked(file, path, Access::Read, share, false);
  if (error != 0) return error;
  error = ReadAll(file, content);
  int closeError = CloseFile(file);
  return error != 0 ? error : closeError;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void InjectFileFault(int nth, int err) {
  gFaultCountdown = nth > 0 ? nth : 0;
  gFaultErrno = err;
}

void SetBeforeLockHook(void (*hook)(const std::string& path)) { gBeforeLockHook = hook; }
