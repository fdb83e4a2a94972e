// The last step of every way out: rank all players, write both bulletins, ask
// whether to show them, say goodbye and give the line back to the BBS.
#include <algorithm>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/record_blocks.h"
#include "common/text.h"
#include "common/user_record.h"
#include "game/door/config.h"
#include "game/door/error_guard.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screens.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// The ANSI bulletin as this farewell wrote it. It is what the caller is
// shown: the file may be a device or FIFO that gives nothing back (a sysop's
// /dev/null), or already rewritten by another node.
std::string AnsiBulletinWritten;

// The list is kept while reading, block by block, so memory stays the same
// whatever the number of players. The many records that cannot enter the
// list are passed over on their money field alone, without decoding them.
void RankUserFile(const File& users, TopTenEntry list[10]) {
  long long length = 0;
  GuardedStep([&] { return FileLength(users, length); });
  RecordBlocks blocks = PlanRecordBlocks(length, UserRecordSize);
  std::vector<char> buffer(BlockBufferSize(blocks));
  while (NextRecordBlock(blocks)) {
    GuardedStep([&] { return FileReadAt(users, blocks.Offset, buffer.data(), blocks.Bytes); });
    const char* records = buffer.data();
    const std::size_t count = blocks.Count;
    for (std::size_t i = 0; i < count; ++i) {
      const char* record = records + i * UserRecordSize;
      if (RecordDeleted(record)) continue;
      if (list[9].Score > static_cast<float>(RecordMoney(record))) continue;
      RankIntoTopTen(list, DecodeUserRecord(record));
    }
  }
}

void ClearBothSides() {
  SendLocal("\x1b[0m");
  ClearLocal();
  SendRemote(std::string("\x1b[0m") + RemoteClear);
}

// The question in the side panel of the machine screen; Y shows the ANSI
// bulletin just written, as it was built.
void OfferBulletin() {
  ClearSidePanel();
  SendText("\x1b[17;55H\x1b[0;1;31mWould you like to see");
  SendText("\x1b[18;58H\x1b[1;31mthe HighScores?");
  SendText("\x1b[19;63H\x1b[1;33m(Y/N)");
  // "" means a watch fired (carrier gone, time up): taken as no.
  const std::string key = GetKey("YNyn");
  ClearBothSides();
  if (key != "Y" && key != "y") return;
  for (const std::string& line : SplitLines(AnsiBulletinWritten)) SendLine(line);
  SendText("\x1b[1;31m" + std::string(25, ' ') + "Press <ANY KEY> to continue...");
  WaitKey();
}

void FarewellScreen() {
  ClearBothSides();
  SendText("\x1b[5;25H\x1b[1;35mThank you for playing \x1b[32mDRAVLEN!");
  // Centred on the BBS name; a name too long to centre starts at column 1.
  const int column = std::max(1, 29 - static_cast<int>(Trimmed(Config.BbsName).size()) / 2);
  SendText("\x1b[7;" + IntegerText(column) + "H\x1b[36mNow returning you to " + Config.BbsName + "!");
}

}  // namespace

void WriteTopTenBulletins() {
  TopTenEntry list[10];
  EmptyTopTen(list);
  // One exclusive lock from the ranking read to the renames of both
  // bulletins: two nodes leaving at once each write a list that ranks
  // everyone saved before them, and the last one written ranks both.
  File users;
  GuardedStep([&] { return FileOpen(users, GameFilePath("DRAVLEN.USR"), Access::ReadWrite, Share::Exclusive, true); });
  RankUserFile(users, list);
  const std::string date = TodayDate();
  AnsiBulletinWritten = AnsiBulletin(list, date);
  GuardedStep([&] { return ReplaceFile(Config.AnsiBulletinPath, AnsiBulletinWritten); });
  GuardedStep([&] { return ReplaceFile(Config.PlainBulletinPath, PlainBulletin(list, date)); });
  GuardedStep([&] { return FileClose(users); });
}

void Farewell() {
  ErrorGuard guard(GuardKind::Bulletins);
  WriteTopTenBulletins();
  // Nobody left on the line (a lost carrier, a stop signal): no question.
  if (!LineGone() && Game.TimedOut != 1) OfferBulletin();
  FarewellScreen();
  EndAfterLastWords();
}
