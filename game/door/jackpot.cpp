// The progressive jackpot in JACKPOT.DVL, shared by every node.
//
// The merge at the end of a visit holds one exclusive lock from its re-read
// to its write, so growth from two nodes leaving at once is never lost. The
// new value is renamed into place while the lock is held; a node waiting on
// the old file notices the rename when its lock is granted and opens the new
// file (the files layer compares the locked file with the name).
//
// A value read from the file that does not fit 32 bits is error 6; the
// game's own growth stops at 2147483647, so a full jackpot never costs a
// visit.
#include "game/door/jackpot.h"

#include "common/jackpot_text.h"
#include "common/line_reader.h"
#include "common/numbers.h"
#include "game/door/error_guard.h"
#include "game/driver/game_state.h"
#include "game/poker/pay_table.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

std::string JackpotPath() { return GameFilePath("JACKPOT.DVL"); }

// A missing file starts at the starting jackpot, its bare digits (written
// whole, so no node ever sees it empty).
void CreateIfMissing(const std::string& path) {
  if (PathExists(path)) return;
  GuardedStep([&] { return ReplaceFile(path, IntegerText(StartingJackpot) + "\r\n"); });
}

// The first item of line 1 as a whole number of 32 bits; only line 1 is read.
int ReadJackpotValue(const File& file) {
  LineReader reader;
  StartLines(reader, file);
  std::string line;
  GuardedStep([&] { return ReadTextLine(reader, line); });
  const JackpotLine jackpot = ParseJackpotLine(line);
  if (!jackpot.Fits) GuardError(ErrOverflow);
  return static_cast<int>(RoundToWhole(jackpot.Amount));
}

}  // namespace

void ReadJackpot() {
  ErrorGuard guard(GuardKind::Jackpot);
  const std::string path = JackpotPath();
  CreateIfMissing(path);
  File file;
  GuardedStep([&] { return FileOpen(file, path, Access::Read, Share::DenyWrite, false); });
  const int value = ReadJackpotValue(file);
  GuardedStep([&] { return FileClose(file); });
  Game.Jackpot = value;
}

void WriteJackpot() {
  const std::string path = JackpotPath();
  File file;
  {
    // The re-read, under the jackpot guard, through the locked descriptor.
    ErrorGuard guard(GuardKind::Jackpot);
    CreateIfMissing(path);
    GuardedStep([&] { return FileOpen(file, path, Access::ReadWrite, Share::Exclusive, false); });
    Game.Jackpot = ReadJackpotValue(file);
  }
  // From here on the guard of the caller (the saving guard) is in force.
  long long merged = Game.JackpotDelta < 0 ? StartingJackpot
                                           : static_cast<long long>(Game.Jackpot) + Game.JackpotDelta;
  if (merged > LargestInt32) merged = LargestInt32;
  Game.Jackpot = static_cast<int>(merged);
  GuardedStep([&] { return ReplaceFile(path, PrintedNumber(Game.Jackpot) + "\r\n"); });
  GuardedStep([&] { return FileClose(file); });
}
