// Files: the game's own files, sysop paths, DOS share modes and whole-file
// replacement.
//
// Share modes are open-file-description locks (F_OFD_SETLK): deny-none takes no
// lock, deny-write a read lock on bytes 0 to 2^40-1 (far more than a file of
// the game holds), exclusive a write lock on them; the bytes above carry the
// name locks (FileLockName). A lock that cannot be had is error 70 at once;
// the error guards repeat the step.
// A lock belongs to the open file, not to its name: once granted it is checked
// against the path (fstat against stat) and the file reopened when another
// process has renamed a new file into place meanwhile.
// Every call returns 0 or one of the game's error numbers (platform/errors.h).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class Access { Read, ReadWrite };
enum class Share { DenyNone, DenyWrite, Exclusive };

struct File {
  int fd = -1;
  std::string path;  // as opened
};

// The path of one of the game's own files (DRAVLEN.USR, JACKPOT.DVL, ...) in
// the working directory: an existing file whatever the case of its name,
// else the name as given (upper case).
std::string GameFilePath(const std::string& name);
// True when `path` names an existing regular file.
bool IsRegularFile(const std::string& path);
// True when `path` names anything at all.
bool PathExists(const std::string& path);

// Opens `path` and takes the share-mode lock. `create` makes a missing file
// (empty, mode from the umask); without it a missing file is error 53. A
// directory is error 75. An exclusive lock needs a descriptor open for writing,
// so Access::Read with Share::Exclusive opens for writing when it may (never
// writing), else holds the file with a read lock.
int FileOpen(File& file, const std::string& path, Access access, Share share, bool create);
int FileClose(File& file);
int FileLength(const File& file, long long& length);
// Reads exactly `count` bytes at `offset`; a short read is error 62.
int FileReadAt(const File& file, long long offset, char* buffer, std::size_t count);
int FileWriteAt(const File& file, long long offset, const char* buffer, std::size_t count);
// The whole content from offset 0.
int FileReadAll(const File& file, std::string& content);
int FileSync(const File& file);

// Replaces the whole file at `path` by `content`: a unique temporary file in the
// same directory, written, fsynced and renamed over the old one, keeping the
// old file's permission bits and, when root writes it, its owner and group (a
// new file gets what open() with the umask gives).
// Nobody ever reads a half-written file; a failed write removes the temporary.
// The temporary (`.NAME.xxxxxx`) is write-locked from its creation to its
// rename; temporaries of the same file whose lock can be had belong to
// writers killed mid-write and are removed. A symbolic link stays and its
// target is replaced. Only a regular file is replaced: a character device
// (a sysop's /dev/null) or a FIFO is written straight through (a FIFO nobody
// reads takes nothing), and anything else (a directory, a socket, a block
// device) is error 64 at once.
int ReplaceFile(const std::string& path, const std::string& content);
// The file a replacement of `path` goes to: the target of a symbolic link,
// else `path` itself.
std::string ReplacementTarget(const std::string& path);
// `name` in the directory of `path` (`name` alone when `path` has none).
std::string PathBeside(const std::string& path, const std::string& name);
// True when `a` and `b` name one file: the same device and inode when both
// exist, else the same resolved path, the names compared without regard to
// case inside the working directory (where the game finds its own files
// whatever their case).
bool NamesSameFile(const std::string& a, const std::string& b);

// Removes `path`; a path that does not exist is no error.
int RemoveFile(const std::string& path);
// Gives `to` the permission bits of `from` and, when root runs this, its owner
// and group, as ReplaceFile does (nothing when `from` is missing).
int CopyPermissions(const std::string& from, const std::string& to);
// Renames `from` over `to` and syncs the directory, so the new name survives
// a crash once this returns.
int RenameFile(const std::string& from, const std::string& to);

// A name lock of the shared file at `path` (created when missing): a write
// lock on the one byte 2^40 + `key` (`key` below 2^62), beside the share-mode
// locks and never in their way, held on a descriptor of its own in `file`
// until FileClose; it ends with the process, however that ends. Returns 0 with
// `takenElsewhere` false once held; 0 with `takenElsewhere` true (and `file`
// not open) when another open of the file holds the same name lock; otherwise
// an error number (70 while some other lock over that byte, such as one on the
// whole file, is in the way).
int FileLockName(File& file, const std::string& path, unsigned long long key, bool& takenElsewhere);

// Opens, locks, reads all of `path` and closes it.
int ReadWholeFile(const std::string& path, Share share, std::string& content);
// Splits text into lines at CR LF, LF or CR; a last line without a line end
// counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// What the last call above met when it failed (every call that counts for
// the injector forgets the failure before it): the errno (0 when the failure
// was none of the system's), the path it concerned as the caller named it,
// and whether it was the taking of a lock (a lock held by another program).
struct FileFailure {
  int Errno = 0;
  std::string Path;
  bool TakingLock = false;
};
const FileFailure& LastFileFailure();
// True when the last failure was a refusal by permissions in any file call
// but the taking of a lock (a file or folder the program may not write):
// its error is 70 like a lock held elsewhere, but waiting does not make it
// pass.
bool LastFailureRefusedByPermissions();

// Tests only: the `nth` file call from now on (1 = the next) fails with errno
// `err`; 0 switches the injector off. Every call above that returns an error
// number counts once (GameFilePath, IsRegularFile, PathExists and SplitLines
// cannot fail and do not count); the fault fires once.
void InjectFileFault(int nth, int err);
// Tests only: `hook` runs after each open of FileOpen and ReadWholeFile and
// before its lock is taken (the moment another node may rename a new file into
// place); nullptr removes it.
void SetBeforeLockHook(void (*hook)(const std::string& path));
