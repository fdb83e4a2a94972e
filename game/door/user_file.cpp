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

#include "common/numbers.h"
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
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

constexpr long long RecordSize = static_cast<long long>(UserRecordSize);
constexpr std::size_t RecordsPerBlock = 1024;
constexpr double MostMoney = 2147483647.0;  // the largest the 32-bit Money field holds

void OpenUserFile(File& file, Share share) {
  GuardedStep([&] {
    return FileOpen(file, GameFilePath("DRAVLEN.USR"), share == Share::Exclusive ? Access::ReadWrite : Access::Read,
                    share, true);
  });
}

long long RecordCount(const File& file) {
  long long length = 0;
  GuardedStep([&] { return FileLength(file, length); });
  return length / RecordSize;  // an incomplete record at the end does not count
}

// Calls `visit(number, record)` for records 1 to `count` in file order until
// it answers true; the number of the record that stopped it, or 0. `record`
// points at the 73 bytes as read.
template <typename Visit>
long long VisitRecords(const File& file, long long count, const Visit& visit) {
  std::vector<char> block(RecordsPerBlock * UserRecordSize);
  for (long long first = 0; first < count; first += static_cast<long long>(RecordsPerBlock)) {
    const auto n = static_cast<std::size_t>(std::min<long long>(RecordsPerBlock, count - first));
    GuardedStep([&] { return FileReadAt(file, first * RecordSize, block.data(), n * UserRecordSize); });
    for (std::size_t i = 0; i < n; ++i) {
      const long long number = first + static_cast<long long>(i) + 1;
      if (visit(number, block.data() + i * UserRecordSize)) return number;
    }
  }
  return 0;
}

void WriteRecordAt(const File& file, long long number, const char* bytes) {
  GuardedStep([&] { return FileWriteAt(file, (number - 1) * RecordSize, bytes, UserRecordSize); });
}

bool InUseAndNamed(const char* bytes, const NameKey& key) {
  if (bytes[72] == 'Y') return false;
  return StoredNameMatches(bytes, key);
}

// FindPlayerRecord: the first record in use whose name matches.
long long FindPlayerRecord(const File& file, const std::string& name, UserRecord& found) {
  const NameKey key = MakeNameKey(name);
  return VisitRecords(file, RecordCount(file), [&](long long, const char* bytes) {
    if (!InUseAndNamed(bytes, key)) return false;
    found = DecodeUserRecord(bytes);
    return true;
  });
}

long TodayNumber() {
  long today = 0;
  if (int error = DayNumber(TodayDate(), today)) GuardError(error);
  return today;
}

// The purge pass: every record absent longer than PurgeDays is marked
// deleted. Runs of marked records go back in one write each. A negative
// period purges nobody (taken as it stands, it would purge today's players).
void PurgePass() {
  if (Config.PurgeDays < 0) return;
  File file;
  OpenUserFile(file, Share::Exclusive);
  const long long count = RecordCount(file);
  const long today = TodayNumber();
  char lastDate[10];
  long lastDay = 0;
  bool haveLast = false;
  std::vector<char> block(RecordsPerBlock * UserRecordSize);
  for (long long first = 0; first < count; first += static_cast<long long>(RecordsPerBlock)) {
    const auto n = static_cast<std::size_t>(std::min<long long>(RecordsPerBlock, count - first));
    GuardedStep([&] { return FileReadAt(file, first * RecordSize, block.data(), n * UserRecordSize); });
    std::size_t runStart = 0, runLength = 0;
    auto flush = [&] {
      if (runLength == 0) return;
      GuardedStep([&] {
        return FileWriteAt(file, (first + static_cast<long long>(runStart)) * RecordSize,
                           block.data() + runStart * UserRecordSize, runLength * UserRecordSize);
      });
      runLength = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
      char* bytes = block.data() + i * UserRecordSize;
      // Deleted records face the same test, a bad date included. Players
      // of one day lie side by side, so the last date read is kept.
      if (!haveLast || std::memcmp(bytes + 50, lastDate, sizeof lastDate) != 0) {
        if (int error = StoredDayNumber(bytes + 50, lastDay)) GuardError(error);
        std::memcpy(lastDate, bytes + 50, sizeof lastDate);
        haveLast = true;
      }
      const long day = lastDay;
      const bool purge = static_cast<double>(today - day) > Config.PurgeDays;
      // A record already marked needs no write: its bytes would not change.
      if (purge && bytes[72] != 'Y') {
        bytes[72] = 'Y';
        if (runLength == 0) runStart = i;
        ++runLength;
      } else {
        flush();
      }
    }
    flush();
  }
  GuardedStep([&] { return FileClose(file); });
}

void FillNewRecord(char bytes[UserRecordSize], int handsToday, int totalHands, int32_t money) {
  UserRecord record;
  record.Name = WithoutTrailingBlanks(Drop.UserName);
  record.LastPlayed = TodayDate();
  record.Money = money;
  record.TotalHands = totalHands;
  record.HandsToday = handsToday;
  record.Deleted = 'N';
  EncodeUserRecord(record, bytes);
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
  PauseBeforeLeaving();
  ClosePort();
  EndProgram();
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

void WritePlayerRecord(int handsToday, int totalHands) {
  // Credits is single precision: above 2147483520 it holds 2^31, one past
  // what the record holds, and winnings can take it further. The game's own
  // arithmetic stops at the largest value the record holds.
  double credits = static_cast<double>(Game.Credits);
  if (credits > MostMoney) credits = MostMoney;
  if (!FitsInt32(credits)) GuardError(ErrOverflow);
  const auto money = static_cast<int32_t>(RoundToWhole(credits));

  // Own record, else the first free slot, else a new record after the last
  // whole one; under one lock, so the file cannot change between the looks.
  File file;
  OpenUserFile(file, Share::Exclusive);
  const long long count = RecordCount(file);
  long long freeSlot = 0;
  char record[UserRecordSize];
  const NameKey key = MakeNameKey(Drop.UserName);
  const long long own = VisitRecords(file, count, [&](long long number, const char* bytes) {
    if (InUseAndNamed(bytes, key)) {
      std::copy(bytes, bytes + UserRecordSize, record);
      return true;
    }
    if (freeSlot == 0 && bytes[72] == 'Y') freeSlot = number;
    return false;
  });
  long long target = 0;
  if (own != 0) {
    // The stored name and flag stay as they are.
    UserRecord updated = DecodeUserRecord(record);
    updated.LastPlayed = TodayDate();
    updated.Money = money;
    updated.TotalHands = totalHands;
    updated.HandsToday = handsToday;
    char fresh[UserRecordSize];
    EncodeUserRecord(updated, fresh);
    std::copy(fresh + 50, fresh + 72, record + 50);
    target = own;
  } else {
    FillNewRecord(record, handsToday, totalHands, money);
    target = freeSlot != 0 ? freeSlot : count + 1;
  }
  WriteRecordAt(file, target, record);
  GuardedStep([&] { return FileSync(file); });
  GuardedStep([&] { return FileClose(file); });
}
