// RECSHIFT: DRAVLEN.USR from 72-byte to 73-byte records.
//
// The new file is written as DRAVLEN.TMP (started empty, so a stale one from
// an interrupted run leaves no extra players), synced, given the old file's
// owner, group and permission bits and renamed over DRAVLEN.USR, all while
// DRAVLEN.USR is held with an exclusive lock: a node's pass never runs half
// on the old file and half on the new, and a node waiting for the lock finds
// the new file.
// The layout is told by the records themselves, not by the length alone (a
// file of 72 new records and one of 73 old ones are both 5,256 bytes): a file
// already in the 73-byte layout is refused, converted twice every record
// after the first would be shifted; a file of neither layout is refused too.
// A DRAVLEN.USR that is a symbolic link stays one: its target is replaced,
// from a DRAVLEN.TMP beside the target, so the rename stays on one file
// system.
#include "common/user_convert.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/record_blocks.h"
#include "common/user_record.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

const char* ErrorText(int error) {
  switch (error) {
    case ErrFileNotFound: return "file not found";
    case ErrFileAlreadyOpen: return "file already open";
    case ErrDeviceIO: return "device input/output error";
    case ErrDiskFull: return "disk full";
    case ErrPastEnd: return "input past end of file";
    case ErrBadFileName: return "bad file name";
    case ErrTooManyFiles: return "too many files";
    case ErrPermissionDenied: return "permission denied or locked by another program";
    case ErrDiskNotReady: return "disk not ready";
    case ErrDiskMedia: return "disk-media error";
    case ErrPathAccess: return "path/file access error";
    case ErrPathNotFound: return "path not found";
    default: return "file error";
  }
}

void Failed(std::FILE* screen, const std::string& what, const std::string& file, int error) {
  std::fprintf(screen, "RECSHIFT could not %s %s: error %d (%s).\nDRAVLEN.USR has not been changed.\n",
               what.c_str(), file.c_str(), error, ErrorText(error));
}

double RetrySeconds() {
  const char* setting = std::getenv("DRAVLEN_RETRY_SECONDS");
  if (setting == nullptr || *setting == '\0') return 30;
  return TextToNumber(setting);
}

// The user file, held exclusively; a node in the middle of a pass is waited
// for, as the game waits for it.
int OpenUserFile(File& file, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const double limit = RetrySeconds();
  for (;;) {
    const int error = FileOpen(file, path, Access::ReadWrite, Share::Exclusive, true);
    if (!IsSharingConflict(error)) return error;
    // A file or folder the sysop may not write stays so: only a lock is waited for.
    if (LastFailureRefusedByPermissions()) return error;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= limit) return error;
    SleepSeconds(0.05);
  }
}

enum class Layout { Old, Converted, Neither };

// True when every whole record of `size` bytes has a date the game's day
// rule accepts at offset 50 and, with `flagged`, "N" or "Y" at offset 72;
// else `bad` is the first record (from 1) that has not.
int AllRecordsFit(const File& users, long long length, std::size_t size, bool flagged, bool& fit, long long& bad) {
  fit = true;
  RecordBlocks blocks = PlanRecordBlocks(length, size);
  std::vector<char> buffer(BlockBufferSize(blocks));
  while (NextRecordBlock(blocks)) {
    if (int error = FileReadAt(users, blocks.Offset, buffer.data(), blocks.Bytes)) return error;
    const char* records = buffer.data();
    const std::size_t count = blocks.Count;
    for (std::size_t i = 0; i < count; ++i) {
      const char* record = records + i * size;
      long day = 0;
      const bool flagFits = !flagged || RecordDeletedFlag(record) == 'N' || RecordDeletedFlag(record) == 'Y';
      if (flagFits && StoredDayNumber(RecordDate(record), day) == 0) continue;
      fit = false;
      bad = blocks.First + static_cast<long long>(i) + 1;
      return 0;
    }
  }
  return 0;
}

// Converted when it can be read both ways (the new layout is checked first):
// refusing a good file costs nothing, converting it twice spoils it.
int LayoutOf(const File& users, long long length, Layout& layout, long long& bad) {
  layout = Layout::Old;
  if (length == 0) return 0;
  bool fit = false;
  if (length % static_cast<long long>(UserRecordSize) == 0) {
    if (int error = AllRecordsFit(users, length, UserRecordSize, true, fit, bad)) return error;
    if (fit) {
      layout = Layout::Converted;
      return 0;
    }
  }
  if (int error = AllRecordsFit(users, length, OldUserRecordSize, false, fit, bad)) return error;
  if (!fit) layout = Layout::Neither;
  return 0;
}

}  // namespace

void ConvertUserFile(std::FILE* screen) {
  std::fputs("\x1b[2J\x1b[1;1HWorking on player # \n", screen);

  const std::string usersPath = GameFilePath("DRAVLEN.USR");
  const std::string targetPath = ReplacementTarget(usersPath);
  const std::string tempPath =
      targetPath == usersPath ? GameFilePath("DRAVLEN.TMP") : PathBeside(targetPath, "DRAVLEN.TMP");
  File users;
  if (int error = OpenUserFile(users, usersPath)) {
    Failed(screen, "open", usersPath, error);
    return;
  }
  long long length = 0;
  if (int error = FileLength(users, length)) {
    Failed(screen, "read", usersPath, error);
    FileClose(users);
    return;
  }
  Layout layout = Layout::Old;
  long long bad = 0;
  if (int error = LayoutOf(users, length, layout, bad)) {
    Failed(screen, "read", usersPath, error);
    FileClose(users);
    return;
  }
  if (layout == Layout::Converted) {
    std::fprintf(screen,
                 "%s already holds 73-byte records: it has been converted before.\n"
                 "Nothing was changed.\n",
                 usersPath.c_str());
    FileClose(users);
    return;
  }
  if (layout == Layout::Neither) {
    std::fprintf(screen,
                 "%s is no user file of 72-byte records: old record %lld holds no date.\n"
                 "Nothing was changed.\n",
                 usersPath.c_str(), bad);
    FileClose(users);
    return;
  }

  if (int error = RemoveFile(tempPath)) {
    Failed(screen, "remove the old", tempPath, error);
    FileClose(users);
    return;
  }
  File temp;
  if (int error = FileOpen(temp, tempPath, Access::ReadWrite, Share::Exclusive, true)) {
    Failed(screen, "create", tempPath, error);
    FileClose(users);
    return;
  }
  auto abandon = [&](const std::string& what, const std::string& file, int error) {
    Failed(screen, what, file, error);
    FileClose(temp);
    RemoveFile(tempPath);
    FileClose(users);
  };

  // Whole old records only; an incomplete one at the end is dropped.
  RecordBlocks blocks = PlanRecordBlocks(length, OldUserRecordSize);
  std::vector<char> oldBlock(BlockBufferSize(blocks));
  std::vector<char> newBlock(RecordsPerBlock * UserRecordSize);
  while (NextRecordBlock(blocks)) {
    if (int error = FileReadAt(users, blocks.Offset, oldBlock.data(), blocks.Bytes)) {
      abandon("read", usersPath, error);
      return;
    }
    for (std::size_t i = 0; i < blocks.Count; ++i) {
      std::fprintf(screen, "\x1b[1;21H%s\n", PrintedNumber(blocks.First + static_cast<long long>(i) + 1).c_str());
      // The same bytes, and the record in use.
      char* converted = newBlock.data() + i * UserRecordSize;
      std::copy_n(oldBlock.data() + i * OldUserRecordSize, OldUserRecordSize, converted);
      converted[RecordDeletedOffset] = 'N';
    }
    // The same records, in the same slots, 73 bytes each.
    if (int error = FileWriteAt(temp, blocks.First * static_cast<long long>(UserRecordSize), newBlock.data(),
                                blocks.Count * UserRecordSize)) {
      abandon("write", tempPath, error);
      return;
    }
  }
  if (int error = FileSync(temp)) {
    abandon("write", tempPath, error);
    return;
  }
  if (int error = FileClose(temp)) {
    abandon("write", tempPath, error);
    return;
  }
  // Nodes running as other users must still reach the new file.
  if (int error = CopyPermissions(targetPath, tempPath)) {
    abandon("set the permissions of", tempPath, error);
    return;
  }
  if (int error = RenameFile(tempPath, targetPath)) {
    abandon("rename " + tempPath + " to", usersPath, error);
    return;
  }
  FileClose(users);
  std::fputs("DRAVLEN user conversion complete!\n", screen);
}
