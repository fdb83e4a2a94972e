// Nodes killed in the middle of writing a file leave their temporaries
// (.JACKPOT.DVL.xxxxxx, .TOPTEN.ANS.xxxxxx) behind; the next node to replace
// the same file clears them, but never the temporary of a writer still alive.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

std::set<std::string> Temporaries(const harness::WorkDir& dir) {
  std::set<std::string> found;
  for (const std::string& name : FilesIn(dir.Path()))
    if (name[0] == '.') found.insert(name);
  return found;
}

TEST(DeadWriters, TwentyFiveNodesKilledInTheirSaveThenOneCleanVisitLeaveNoTemporary) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  dir.Write("JACKPOT.DVL", JackpotFile(20000));
  const std::string others =
      RecordBytes("FIRST OTHER", TodayUtc(), 300, 3, 3) + RecordBytes("SECOND OTHER", TodayUtc(), 100, 1, 1);
  dir.Write("DRAVLEN.USR", others);
  // A node of another host still writing the jackpot: its temporary is locked
  // and must outlive every visit here.
  const std::string live = dir.Write(".JACKPOT.DVL.LiVe01", " 12");
  const int liveFd = open(live.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(liveFd, F_OFD_SETLK, &lock), 0);
  // And one whose writer died long ago, so there is always one to clear.
  dir.Write(".TOPTEN.ASC.dEaD01", "half a bulletin");

  std::mt19937 random(20261225u);
  // The save and the farewell take a few milliseconds here: kills from the
  // moment Q is sent to past the end of the run.
  std::uniform_int_distribution<int> delayUs(0, 4000);
  const std::string name = "KILLED PLAYER";
  int killsLeavingOne = 0;
  std::set<std::string> seen = Temporaries(dir);
  for (int node = 0; node < 25; ++node) {
    SCOPED_TRACE("node " + std::to_string(node + 1));
    ASSERT_TRUE(KilledAfterQuitting(dir, name, delayUs(random)));
    bool leftOne = false;
    for (const std::string& temp : Temporaries(dir)) leftOne |= seen.insert(temp).second;
    killsLeavingOne += leftOne ? 1 : 0;
    ASSERT_TRUE(Temporaries(dir).count(".JACKPOT.DVL.LiVe01")) << "a live writer's temporary was removed";
  }
  RecordProperty("kills_that_left_a_temporary", killsLeavingOne);

  harness::Program clean(LocalNode(dir));
  ASSERT_TRUE(clean.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
  const auto before = RecordsNamed(dir.Read("DRAVLEN.USR"), name);
  clean.SendConsole(LocalVisitKeys(name, before.empty(), 1));
  const int today = (before.empty() ? 0 : before[0].handsToday) + 1;
  ASSERT_TRUE(ShowsHandsToday(clean, today, Side::Console));
  ASSERT_TRUE(Press(clean, "q", Side::Console));
  ASSERT_TRUE(clean.WaitForText(Side::Console, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(clean, "n", Side::Console));
  ASSERT_TRUE(clean.WaitForExit());

  EXPECT_EQ(Temporaries(dir), std::set<std::string>{".JACKPOT.DVL.LiVe01"});
  EXPECT_EQ(dir.Read(".JACKPOT.DVL.LiVe01"), " 12");
  const std::string users = dir.Read("DRAVLEN.USR");
  EXPECT_EQ(users.substr(0, others.size()), others) << "another player's record changed";
  const auto mine = RecordsNamed(users, name);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].handsToday, today);
  EXPECT_EQ(dir.Read("TOPTEN.ANS"), AnsiBulletinFor(TopTen(Records(users)), TodayUtc()));
  EXPECT_EQ(dir.Read("TOPTEN.ASC"), PlainBulletinFor(TopTen(Records(users)), TodayUtc()));
  close(liveFd);
}

}  // namespace
}  // namespace doore2e
