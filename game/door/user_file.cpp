// The shared user file DRAVLEN.USR: the local login, the lock named after
// the player, the purge and find passes at start-up, and the player's record
// at the end of a visit.
//
// Nodes share the file, so every pass that writes holds an exclusive lock on
// it from its first read to its last write; two nodes never overwrite each
// other's records. Records are read in blocks (memory does not grow with the
// number of players) and written back in place, one whole record at a time;
// an incomplete record at the end of the file is never read or written.
//
// A player plays on one node at a time: from before the record is read until
// the program ends, the visit holds a lock named after the player (a byte far
// beyond the records), so the visit of one node is never undone by another
// node's save of the same player.
#include "game/door/user_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/record_blocks.h"
#include "common/text.h"
#include "common/user_record.h"
#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/door/error_guard.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

void OpenUserFile(File& file, Share share) {
  GuardedStep([&] {
    return FileOpen(file, GameFilePath("DRAVLEN.USR"), share == Share::Exclusive ? Access::ReadWrite : Access::Read,
                    share, true);
  });
}

// The blocks of a pass over the whole records of the open file.
RecordBlocks UserFileBlocks(const File& file) {
  long long length = 0;
  GuardedStep([&] { return FileLength(file, length); });
  return PlanRecordBlocks(length, UserRecordSize);
}

void ReadBlock(const File& file, const RecordBlocks& blocks, std::vector<char>& buffer) {
  GuardedStep([&] { return FileReadAt(file, blocks.Offset, buffer.data(), blocks.Bytes); });
}

void WriteRecordAt(const File& file, long long number, const char* bytes) {
  GuardedStep([&] {
    return FileWriteAt(file, (number - 1) * static_cast<long long>(UserRecordSize), bytes, UserRecordSize);
  });
}

// What one pass in file order finds for a name.
struct PlayerSearch {
  long long Records = 0;            // whole records in the file
  long long Own = 0;                // the first record in use with the name (from 1), 0 when none
  long long FreeSlot = 0;           // the first deleted record before Own (or anywhere when none), 0 when none
  char OwnBytes[UserRecordSize]{};  // Own's bytes as read
};

// The pass stops at the player's own record.
PlayerSearch SearchPlayer(const File& file, const std::string& name) {
  PlayerSearch search;
  const NameKey key = MakeNameKey(name);
  RecordBlocks blocks = UserFileBlocks(file);
  search.Records = blocks.Records;
  std::vector<char> buffer(BlockBufferSize(blocks));
  while (NextRecordBlock(blocks)) {
    ReadBlock(file, blocks, buffer);
    const char* records = buffer.data();
    const std::size_t count = blocks.Count;
    for (std::size_t i = 0; i < count; ++i) {
      const char* bytes = records + i * UserRecordSize;
      if (RecordDeleted(bytes)) {
        if (search.FreeSlot == 0) search.FreeSlot = blocks.First + static_cast<long long>(i) + 1;
        continue;
      }
      if (!StoredNameMatches(RecordName(bytes), key)) continue;
      search.Own = blocks.First + static_cast<long long>(i) + 1;
      std::copy(bytes, bytes + UserRecordSize, search.OwnBytes);
      return search;
    }
  }
  return search;
}

// FindPlayerRecord: the first record in use whose name matches.
long long FindPlayerRecord(const File& file, const std::string& name, UserRecord& found) {
  const PlayerSearch search = SearchPlayer(file, name);
  if (search.Own != 0) found = DecodeUserRecord(search.OwnBytes);
  return search.Own;
}

long TodayNumber() {
  long today = 0;
  if (int error = DayNumber(TodayDate(), today)) GuardError(error);
  return today;
}

// Records `from` to `from + count - 1` of the block (from 0), marked deleted,
// go back in one write.
void WriteMarkedRun(const File& file, const RecordBlocks& blocks, const std::vector<char>& buffer, std::size_t from,
                    std::size_t count) {
  GuardedStep([&] {
    return FileWriteAt(file, blocks.Offset + static_cast<long long>(from * UserRecordSize),
                       buffer.data() + from * UserRecordSize, count * UserRecordSize);
  });
}

// The purge pass: every record absent longer than PurgeDays is marked
// deleted. Runs of marked records go back in one write each. A negative
// period purges nobody (taken as it stands, it would purge today's players).
void PurgePass() {
  if (Config.PurgeDays < 0) return;
  File file;
  OpenUserFile(file, Share::Exclusive);
  RecordBlocks blocks = UserFileBlocks(file);
  const long today = TodayNumber();
  char lastDate[RecordDateWidth];
  long lastDay = 0;
  bool haveLast = false;
  std::vector<char> buffer(BlockBufferSize(blocks));
  while (NextRecordBlock(blocks)) {
    ReadBlock(file, blocks, buffer);
    char* records = buffer.data();
    const std::size_t count = blocks.Count;
    std::size_t runStart = 0, runLength = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char* bytes = records + i * UserRecordSize;
      // Deleted records face the same test, a bad date included. Players
      // of one day lie side by side, so the last date read is kept.
      if (!haveLast || std::memcmp(RecordDate(bytes), lastDate, sizeof lastDate) != 0) {
        if (int error = StoredDayNumber(RecordDate(bytes), lastDay)) GuardError(error);
        std::memcpy(lastDate, RecordDate(bytes), sizeof lastDate);
        haveLast = true;
      }
      const long day = lastDay;
      const bool purge = static_cast<double>(today - day) > Config.PurgeDays;
      // A record already marked needs no write: its bytes would not change.
      if (purge && !RecordDeleted(bytes)) {
        MarkRecordDeleted(bytes);
        if (runLength == 0) runStart = i;
        ++runLength;
      } else if (runLength != 0) {
        WriteMarkedRun(file, blocks, buffer, runStart, runLength);
        runLength = 0;
      }
    }
    if (runLength != 0) WriteMarkedRun(file, blocks, buffer, runStart, runLength);
  }
  GuardedStep([&] { return FileClose(file); });
}

// The lock named after the current player, open from LockPlayer to the end.
File PlayerLock;

// The name as the name match reads it (cut to 50, upper-cased, trailing
// blanks gone), hashed (FNV-1a) to the 62 bits of a name lock: "carol " and
// "CAROL" share one lock, two different players practically never do.
unsigned long long NameLockKey(const std::string& name) {
  unsigned long long hash = 14695981039346656037ULL;
  for (char c : ComparedName(name)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash & ((1ULL << 62) - 1);
}

void ReleasePlayerLock() {
  if (PlayerLock.fd >= 0) FileClose(PlayerLock);
}

// Another node has this player's visit: the caller and the sysop are told,
// and the program ends before the title with nothing read or saved.
[[noreturn]] void TurnAwaySecondVisit() {
  OpenCommPort();
  ConsoleMessage(WithoutTrailingBlanks(Drop.UserName) + " is already playing on another node.");
  SendRemote("\r\nYou are already playing on another node.\r\n");
  EndAfterLastWords();
}

}  // namespace

void LockPlayer() {
  static bool releaseRegistered = false;
  if (!releaseRegistered) {
    AtEndProgram(ReleasePlayerLock);
    releaseRegistered = true;
  }
  ReleasePlayerLock();
  ErrorGuard guard(GuardKind::UserFile);
  bool takenElsewhere = false;
  GuardedStep([&] {
    return FileLockName(PlayerLock, GameFilePath("DRAVLEN.USR"), NameLockKey(Drop.UserName), takenElsewhere);
  });
  if (takenElsewhere) TurnAwaySecondVisit();
}

void LocalLogin() {
  ErrorGuard guard(GuardKind::Login);
  for (;;) {
    Drop.SecondsAllowed = "3600";
    Drop.AnsiMode = "1";
    Drop.LocalMode = "1";
    Drop.BaudText = "LOCAL";
    ClearLocal();
    SendLocal("Enter Your Name:");
    std::string typed;
    if (!ConsoleReadLine(typed)) EndProgram();
    const std::string name = Trimmed(StripControlCharacters(typed));
    if (name.empty()) EndProgram();
    Drop.UserName = name;

    File file;
    OpenUserFile(file, Share::DenyWrite);
    UserRecord found;
    const long long number = FindPlayerRecord(file, name, found);
    GuardedStep([&] { return FileClose(file); });
    if (number != 0) return;

    SendLocal("\r\n");
    SendLocal(name + " does not appear in the user file!\r\n");
    SendLocal("Use this name? (Y/N)");
    const std::string key = GetKey("ynYN");
    if (key == "Y" || key == "y") return;
    if (key.empty()) EndProgram();
  }
}

void LoadPlayer() {
  ErrorGuard guard(GuardKind::UserFile);
  PurgePass();

  File file;
  OpenUserFile(file, Share::Exclusive);
  UserRecord found;
  const long long number = FindPlayerRecord(file, Drop.UserName, found);
  GuardedStep([&] { return FileClose(file); });
  if (number != 0) {
    Game.Player = found;
    Game.Credits = static_cast<float>(found.Money);
    return;
  }
  Game.Player = UserRecord{};
  Game.Player.Name = WithoutTrailingBlanks(Drop.UserName);
  Game.Player.LastPlayed = TodayDate();
  Game.Player.HandsToday = 0;
  Game.Player.TotalHands = 0;
  Game.Player.Money = 200;
  Game.Player.Deleted = 'N';
  Game.Credits = 200;
}

void WritePlayerRecord(const UserRecord& record) {
  // Own record, else the first free slot, else a new record after the last
  // whole one; under one lock, so the file cannot change between the looks.
  File file;
  OpenUserFile(file, Share::Exclusive);
  const PlayerSearch search = SearchPlayer(file, record.Name);
  char bytes[UserRecordSize];
  long long target = 0;
  if (search.Own != 0) {
    // The stored name and flag stay as they are.
    std::copy(search.OwnBytes, search.OwnBytes + UserRecordSize, bytes);
    EncodeVisitFields(record, bytes);
    target = search.Own;
  } else {
    EncodeUserRecord(record, bytes);
    target = search.FreeSlot != 0 ? search.FreeSlot : search.Records + 1;
  }
  WriteRecordAt(file, target, bytes);
  GuardedStep([&] { return FileSync(file); });
  GuardedStep([&] { return FileClose(file); });
}
