// Many nodes on one game directory: forked processes that read, merge and
// save at the same moment, and a node waiting for a file another one holds.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <thread>

#include "game/door/error_guard.h"
#include "game/door/jackpot.h"
#include "game/door/saving.h"
#include "game/door/user_file.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::ErrLog;
using doortest::RecordBytes;

constexpr int NodeCount = 20;
constexpr int Rounds = 3;

class Nodes : public DoorTest {
 protected:
  // Forks one node per player; they start together, and once all have read
  // the files they all leave together.
  void RunRound(int round) {
    int gate[2], ready[2], go[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int node = 0; node < NodeCount; ++node) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(gate[1]);
        close(go[1]);
        char c;
        if (read(gate[0], &c, 1) != 0) std::_Exit(2);  // the gate opens when it closes
        ResetGameState();
        Drop.UserName = "PLAYER " + std::to_string(node);
        Config.PurgeDays = 30;
        LoadPlayer();
        ReadJackpot();
        if (write(ready[1], "x", 1) != 1) std::_Exit(2);
        if (read(go[0], &c, 1) != 0) std::_Exit(2);
        Game.JackpotDelta = Hands(node, round);
        Game.Credits = static_cast<float>(Money(node, round));
        ErrorGuard saving(GuardKind::Saving);
        // Half the nodes write their record first, so records and jackpot
        // are each fought over by many nodes at the same moment.
        Game.Player.HandsToday = Hands(node, round);
        Game.Player.TotalHands = TotalHands(node, round);
        if (node % 2 == 0) WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone));
        WriteJackpot();
        if (node % 2 == 1) WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone));
        std::_Exit(0);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (int node = 0; node < NodeCount; ++node) {
      char c;
      ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    close(go[0]);
    close(go[1]);
    close(ready[0]);
    close(ready[1]);
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node status " << status;
    }
  }

  static int Hands(int node, int round) { return node + 1 + round * 3; }
  static int Money(int node, int round) { return 1000 * node + round; }
  static int TotalHands(int node, int round) {
    int total = 0;
    for (int r = 0; r <= round; ++r) total += Hands(node, r);
    return total;
  }
};

TEST_F(Nodes, TwentyNodesSavingAtOnceLoseNothing) {
  setenv("DRAVLEN_RETRY_SECONDS", "20", 1);
  dir.Write("JACKPOT.DVL", " 50000 \r\n");
  long long expectedJackpot = 50000;
  for (int round = 0; round < Rounds; ++round) {
    RunRound(round);
    for (int node = 0; node < NodeCount; ++node) expectedJackpot += Hands(node, round);
    ASSERT_EQ(dir.Read("JACKPOT.DVL"), " " + std::to_string(expectedJackpot) + " \r\n") << "round " << round;

    const std::string users = dir.Read("DRAVLEN.USR");
    ASSERT_EQ(users.size(), static_cast<std::size_t>(NodeCount) * harness::RecordSize) << "round " << round;
    std::map<std::string, int> seen;
    for (const harness::StoredPlayer& r : harness::Records(users)) {
      const std::string name = r.Trimmed();
      const int node = std::stoi(name.substr(7));
      ++seen[name];
      EXPECT_EQ(r.money, Money(node, round)) << name;
      EXPECT_EQ(r.handsToday, Hands(node, round)) << name;
      EXPECT_EQ(r.totalHands, TotalHands(node, round)) << name;
      EXPECT_EQ(r.lastPlayed, TodayDate());
      EXPECT_EQ(r.deleted, 'N');
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(NodeCount));
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  }
}

// A process holding DRAVLEN.USR exclusively until told to let go; before
// letting go it writes `last` as the file's next record.
class Holder {
 public:
  explicit Holder(const std::string& last) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      File file;
      if (FileOpen(file, GameFilePath("DRAVLEN.USR"), Access::ReadWrite, Share::Exclusive, true) != 0) std::_Exit(1);
      if (write(ready_[1], "x", 1) != 1) std::_Exit(1);
      char c;
      if (read(release_[0], &c, 1) < 0) std::_Exit(1);
      long long length = 0;
      FileLength(file, length);
      FileWriteAt(file, length, last.data(), last.size());
      std::_Exit(0);
    }
    char c;
    if (read(ready_[0], &c, 1) != 1) pid_ = -1;
  }
  // Lets go after `ms` milliseconds, from a thread, while the test waits.
  void ReleaseAfter(int ms) {
    releaser_ = std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (write(release_[1], "x", 1) != 1) return;
    });
  }
  ~Holder() {
    if (releaser_.joinable()) releaser_.join();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Holding() const { return pid_ > 0; }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  std::thread releaser_;
};

TEST_F(Nodes, StartUpWaitsForAUserFileAnotherProcessHolds) {
  setenv("DRAVLEN_RETRY_SECONDS", "20", 1);
  dir.Write("DRAVLEN.USR", RecordBytes("OTHER", TodayDate(), 5));
  // The holder adds the caller's record before letting go: a node that did not
  // wait would start as a new player.
  Holder holder(RecordBytes("JOHN DOE", TodayDate(), 4321, 8, 8));
  ASSERT_TRUE(holder.Holding());
  holder.ReleaseAfter(300);
  Drop.UserName = "JOHN DOE";
  Config.PurgeDays = 30;
  LoadPlayer();
  EXPECT_EQ(Game.Credits, 4321);
  EXPECT_EQ(Game.Player.TotalHands, 8);
}

TEST_F(Nodes, AUserFileHeldBeyondTheLimitEndsWithError70) {
  dir.Write("DRAVLEN.USR", RecordBytes("OTHER", TodayDate(), 5));
  Holder holder(RecordBytes("LATE", TodayDate(), 1));
  ASSERT_TRUE(holder.Holding());
  Drop.UserName = "JOHN DOE";
  EXPECT_EXIT(LoadPlayer(), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 70 ");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, doortest::UserFileLinesOfLog));
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), RecordBytes("OTHER", TodayDate(), 5));
}

}  // namespace
