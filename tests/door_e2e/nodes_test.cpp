// Many nodes of one BBS sharing the game's files: saves at the same moment,
// a user file held by another program, nodes killed in the middle of a save.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

long JackpotValue(const std::string& file) {
  static const std::regex form("^ ([0-9]+) \r\n$|^(10000)\r\n$");
  std::smatch m;
  if (!std::regex_match(file, m, form)) return -1;
  return std::stol(m[1].matched ? m[1].str() : m[2].str());
}

std::string PlayerName(int k) { return "NODE PLAYER " + std::to_string(k); }

// Twenty copies of the program, each the sysop of one node playing a known
// number of hands, all leaving at the same moment; three rounds on the same
// files, so the later rounds update the players' records in place.
TEST(ManyNodesTest, TwentyNodesLeavingAtOnceLoseNothing) {
  constexpr int kNodes = 20;
  constexpr long kStart = 50000;
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  dir.Write("JACKPOT.DVL", JackpotFile(kStart));
  long expectedJackpot = kStart;
  std::vector<int> handsToday(kNodes + 1, 0);
  std::vector<std::string> credits(kNodes + 1);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    std::vector<std::unique_ptr<harness::Program>> nodes;
    for (int k = 1; k <= kNodes; ++k) nodes.push_back(std::make_unique<harness::Program>(LocalNode(dir)));
    for (int k = 1; k <= kNodes; ++k) {
      harness::Program& game = *nodes[static_cast<size_t>(k - 1)];
      ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
      const int hands = 1 + k % 3;
      game.SendConsole(LocalVisitKeys(PlayerName(k), round == 0, hands));
      handsToday[static_cast<size_t>(k)] += hands;
      expectedJackpot += hands;
    }
    for (int k = 1; k <= kNodes; ++k) {
      harness::Program& game = *nodes[static_cast<size_t>(k - 1)];
      ASSERT_TRUE(ShowsHandsToday(game, handsToday[static_cast<size_t>(k)], Side::Console)) << PlayerName(k);
      ASSERT_TRUE(game.WaitUntilWaiting());
      credits[static_cast<size_t>(k)] = CreditsShown(game, Side::Console);
    }
    // Q and the answer to the farewell's question reach every node while all
    // are stopped; they go on together.
    for (auto& game : nodes) game->Freeze();
    for (auto& game : nodes) game->SendConsole("qn");
    for (auto& game : nodes) game->Thaw();
    for (auto& game : nodes) {
      ASSERT_TRUE(game->WaitForExit());
      EXPECT_EQ(game->ExitCode(), 0);
      EXPECT_TRUE(game->ConsoleScreen().Shows(5, 25, "Thank you for playing DRAVLEN!"));
    }

    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(expectedJackpot));
    const std::string users = dir.Read("DRAVLEN.USR");
    EXPECT_EQ(users.size(), static_cast<size_t>(73 * kNodes));
    for (int k = 1; k <= kNodes; ++k) {
      const auto mine = RecordsNamed(users, PlayerName(k));
      ASSERT_EQ(mine.size(), 1u) << PlayerName(k);
      EXPECT_EQ(mine[0].handsToday, handsToday[static_cast<size_t>(k)]) << PlayerName(k);
      EXPECT_EQ(mine[0].totalHands, handsToday[static_cast<size_t>(k)]) << PlayerName(k);
      EXPECT_EQ(std::to_string(mine[0].money), credits[static_cast<size_t>(k)]) << PlayerName(k);
    }
    // The bulletins written last rank every node's player.
    const auto list = TopTen(Records(users));
    EXPECT_EQ(dir.Read("TOPTEN.ASC"), PlainBulletinFor(list, TodayUtc()));
    EXPECT_EQ(dir.Read("TOPTEN.ANS"), AnsiBulletinFor(list, TodayUtc()));
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::set<std::string>{"DRAVLEN.CFG", "DRAVLEN.USR", "JACKPOT.DVL", "TOPTEN.ANS", "TOPTEN.ASC"}));
    if (::testing::Test::HasFailure()) return;
  }
}

// Another program holding DRAVLEN.USR under an exclusive lock, as a node in
// its save (or RECSHIFT) does: bytes 0 to 2^40-1, the records' range.
class HeldUserFile {
 public:
  explicit HeldUserFile(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = off_t{1} << 40;
    if (fd_ < 0 || fcntl(fd_, F_OFD_SETLK, &lock) != 0) ADD_FAILURE() << "cannot lock " << path;
  }
  ~HeldUserFile() { Release(); }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class LockedUserFile : public ::testing::Test {
 protected:
  LockedUserFile() {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
    dir.Write("DRAVLEN.USR", other);
  }
  harness::WorkDir dir;
  const std::string other = RecordBytes("OTHER PLAYER", TodayUtc(), 900, 9, 9);
};

TEST_F(LockedUserFile, StartWaitsForTheLockThenGoesOn) {
  HeldUserFile held(dir.PathOf("DRAVLEN.USR"));
  harness::Program game(SocketNode(dir));
  EXPECT_FALSE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY]", 1.5)) << "the game did not wait";
  EXPECT_FALSE(game.Exited());
  held.Release();
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(PlayHands(game, 1));
  // Held again when the visit is saved: the save waits too.
  HeldUserFile again(dir.PathOf("DRAVLEN.USR"));
  ASSERT_TRUE(Press(game, "q"));
  EXPECT_FALSE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)", 1.5)) << "the save did not wait";
  again.Release();
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  const std::string users = dir.Read("DRAVLEN.USR");
  EXPECT_EQ(users.substr(0, 73), other);
  EXPECT_EQ(RecordsNamed(users, "JOHN DOE").size(), 1u);
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
}

// A stop signal while start-up waits for the file: no visit has begun, so
// the program ends without saving anything, even once the file is free again.
TEST_F(LockedUserFile, SignalWhileStartUpWaitsSavesNothing) {
  HeldUserFile held(dir.PathOf("DRAVLEN.USR"));
  harness::Program game(SocketNode(dir));
  EXPECT_FALSE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY]", 0.5));
  game.Signal(SIGTERM);
  EXPECT_FALSE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY]", 0.3));
  held.Release();
  ASSERT_TRUE(game.WaitForExit(10));
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(game.CallerBytes().find("Press [ANY KEY]"), std::string::npos) << "the title came after the signal";
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), other) << "a visit was saved for a caller stopped before the title";
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
  EXPECT_FALSE(dir.Exists("TOPTEN.ANS"));
}

TEST_F(LockedUserFile, HeldBeyondTheLimitEndsWithError70) {
  HeldUserFile held(dir.PathOf("DRAVLEN.USR"));
  harness::Program game(SocketNode(dir, "", {{"DRAVLEN_RETRY_SECONDS", "2"}}));
  ASSERT_TRUE(game.WaitForExit(15));
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, UserFileLog));
  EXPECT_NE(game.ConsoleBytes().find("\r\nUNEXPECTED ERROR: # 70 \r\n"), std::string::npos) << game.Describe();
  EXPECT_EQ(game.CallerBytes(), "") << "the caller is told nothing of the sysop's error";
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), other);
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
}

// Two callers on two nodes of one configuration, each node's dropfile given
// with -D, playing at the same time.
TEST(NodeDropfileTest, OneConfigurationServesEveryNode) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller first, second;
  first.firstName = "FIRST";
  first.lastName = "CALLER";
  second.firstName = "SECOND";
  second.lastName = "CALLER";
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, first, "NODE1/DOOR.SYS");
  harness::WriteDropfile(dir, harness::DropfileFormat::Dorinfo, second, "NODE2/DORINFO2.DEF");
  harness::Program one(SocketNode(dir, "NODE1/DOOR.SYS"));
  harness::Program two(SocketNode(dir, "NODE2/DORINFO2.DEF"));
  ASSERT_TRUE(PassTitle(one));
  ASSERT_TRUE(PassTitle(two));
  ASSERT_TRUE(PlayHands(one, 1));
  ASSERT_TRUE(PlayHands(two, 2));
  ASSERT_TRUE(PlayHands(one, 2, 1));
  EXPECT_TRUE(one.ConsoleScreen().Shows(25, 1, "FIRST CALLER  (38400)"));
  EXPECT_TRUE(two.ConsoleScreen().Shows(25, 1, "SECOND CALLER  (38400)"));
  for (harness::Program* game : {&one, &two}) {
    ASSERT_TRUE(Press(*game, "q"));
    ASSERT_TRUE(game->WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(*game, "n"));
  }
  ASSERT_TRUE(one.WaitForExit());
  ASSERT_TRUE(two.WaitForExit());
  const std::string users = dir.Read("DRAVLEN.USR");
  ASSERT_EQ(RecordsNamed(users, "FIRST CALLER").size(), 1u);
  ASSERT_EQ(RecordsNamed(users, "SECOND CALLER").size(), 1u);
  EXPECT_EQ(RecordsNamed(users, "FIRST CALLER")[0].handsToday, 3);
  EXPECT_EQ(RecordsNamed(users, "SECOND CALLER")[0].handsToday, 2);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(10005));
}

// kill -9 at a random instant after Q, again and again: whatever the instant,
// the jackpot file holds a number (the old one or the merged one), the user
// file whole records, and the player's record is never newer than the jackpot.
class KilledInTheSave : public ::testing::TestWithParam<int> {};

TEST_P(KilledInTheSave, FilesStayWhole) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  dir.Write("JACKPOT.DVL", JackpotFile(20000));
  const std::string others = RecordBytes("FIRST OTHER", TodayUtc(), 300, 3, 3) +
                             RecordBytes("SECOND OTHER", TodayUtc(), 100, 1, 1);
  dir.Write("DRAVLEN.USR", others);
  std::mt19937 random(static_cast<unsigned>(GetParam()) * 7919u + 17u);
  // The save and the farewell take a few milliseconds here: kills from the
  // moment Q is sent to past the end of the run.
  std::uniform_int_distribution<int> delayUs(0, 4000);
  const std::string name = "KILLED PLAYER";
  int untouched = 0, jackpotOnly = 0, saved = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const long jackpotBefore = JackpotValue(dir.Read("JACKPOT.DVL"));
    ASSERT_GE(jackpotBefore, 0);
    const std::string usersBefore = dir.Read("DRAVLEN.USR");
    const auto before = RecordsNamed(usersBefore, name);
    const int todayBefore = before.empty() ? 0 : before[0].handsToday;

    const int delay = delayUs(random);
    ASSERT_TRUE(KilledAfterQuitting(dir, name, delay));

    const long jackpot = JackpotValue(dir.Read("JACKPOT.DVL"));
    ASSERT_TRUE(jackpot == jackpotBefore || jackpot == jackpotBefore + 1)
        << "JACKPOT.DVL after a kill " << delay << " us after Q: \"" << dir.Read("JACKPOT.DVL") << "\"";
    const std::string users = dir.Read("DRAVLEN.USR");
    ASSERT_EQ(users.size() % 73, 0u) << "a partial record";
    ASSERT_EQ(users.substr(0, others.size()), others) << "another player's record changed";
    for (const StoredPlayer& r : Records(users)) {
      EXPECT_TRUE(r.deleted == 'N' || r.deleted == 'Y');
      EXPECT_TRUE(r.lastPlayed == TodayUtc());
    }
    const auto after = RecordsNamed(users, name);
    ASSERT_LE(after.size(), 1u);
    if (!after.empty() && (before.empty() || after[0].handsToday != before[0].handsToday)) {
      EXPECT_EQ(after[0].handsToday, todayBefore + 1);
      EXPECT_EQ(jackpot, jackpotBefore + 1) << "the record was saved before the jackpot";
      ++saved;
    } else {
      EXPECT_EQ(users, usersBefore);
      ++(jackpot == jackpotBefore ? untouched : jackpotOnly);
    }
    for (const char* bulletin : {"TOPTEN.ANS", "TOPTEN.ASC"}) {
      if (!dir.Exists(bulletin)) continue;
      EXPECT_EQ(dir.Lines(bulletin).size(), 19u) << bulletin << " is not whole";
    }
  }
  // Where the kills landed: before the jackpot merge, between it and the
  // record, after the record.
  RecordProperty("killed_before_the_jackpot", untouched);
  RecordProperty("killed_between_jackpot_and_record", jackpotOnly);
  RecordProperty("killed_after_the_record", saved);
}

// Each shard seeds its own kill instants: Seed1, Seed2, Seed3.
INSTANTIATE_TEST_SUITE_P(Shards, KilledInTheSave, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace doore2e
