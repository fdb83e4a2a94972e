// One player, one node: while a visit runs, a second node for the same
// player (by the name match: case and trailing blanks aside) is turned away
// before the title, telling the caller and the sysop, and saves nothing; the
// first visit goes on and is saved as played. The lock ends with its process.
#include <signal.h>

#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

constexpr long kJackpot = 22222;
const std::string kOther = RecordBytes("OTHER PLAYER", TodayUtc(), 900, 9, 9);
const std::string kJohn = RecordBytes("JOHN DOE", TodayUtc(), 450, 30, 3);
const std::string kLater = RecordBytes("LATER PLAYER", TodayUtc(), 800, 8, 8);

class OneNodePerPlayer : public ::testing::Test {
 protected:
  OneNodePerPlayer() {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {}, "NODE1/DOOR.SYS");
    dir.Write("DRAVLEN.USR", kOther + kJohn + kLater);
    dir.Write("JACKPOT.DVL", JackpotFile(kJackpot));
  }
  // The first node quits; its visit is saved as played.
  void QuitAndExpectSaved(harness::Program& first, int hands) {
    const std::string credits = CreditsShown(first);
    ASSERT_TRUE(Press(first, "q"));
    ASSERT_TRUE(first.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(first, "n"));
    ASSERT_TRUE(first.WaitForExit());
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR")) << dir.Read("DRAVLEN.ERR");
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot + hands));
    const std::string users = dir.Read("DRAVLEN.USR");
    ASSERT_EQ(users.size(), 3u * 73);
    EXPECT_EQ(users.substr(0, 73), kOther);
    EXPECT_EQ(users.substr(146), kLater);
    const StoredPlayer john = Records(users)[1];
    EXPECT_EQ(john.Trimmed(), "JOHN DOE");
    EXPECT_EQ(std::to_string(john.money), credits);
    EXPECT_EQ(john.totalHands, 30 + hands);
    EXPECT_EQ(john.handsToday, 3 + hands);
  }
  harness::WorkDir dir;
};

struct SecondNode {
  const char* name;
  std::function<harness::RunOptions(const harness::WorkDir&)> options;
  // Once started, what it takes for it to reach the point of being turned away.
  std::function<void(harness::Program&)> drive;
  std::string sysopMessage;
  bool caller;  // a caller on the line, who is told too
};

void PrintTo(const SecondNode& c, std::ostream* os) { *os << c.name; }

harness::RunOptions SocketNodeNamed(const harness::WorkDir& dir, const std::string& name) {
  harness::Caller caller;
  caller.firstName = name;
  caller.lastName = "";
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller, "NODE2/DOOR.SYS");
  return SocketNode(dir, "NODE2/DOOR.SYS");
}

const SecondNode kSecondNodes[] = {
    {"SameNameOnASocket", [](const harness::WorkDir& dir) { return SocketNodeNamed(dir, "JOHN DOE"); },
     [](harness::Program&) {}, "JOHN DOE is already playing on another node.", true},
    {"OtherCaseAndTrailingBlanks", [](const harness::WorkDir& dir) { return SocketNodeNamed(dir, "john Doe  "); },
     [](harness::Program&) {}, "john Doe is already playing on another node.", true},
    {"SameNameAtTheLocalPrompt", [](const harness::WorkDir& dir) { return LocalNode(dir); },
     [](harness::Program& game) {
       ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
       game.SendConsole("JOHN DOE\r");
     },
     "JOHN DOE is already playing on another node.", false},
};

class SecondNodeTest : public OneNodePerPlayer, public ::testing::WithParamInterface<SecondNode> {};

TEST_P(SecondNodeTest, IsTurnedAwayAndTheFirstVisitGoesOn) {
  const SecondNode& c = GetParam();
  harness::Program first(SocketNode(dir, "NODE1/DOOR.SYS"));
  ASSERT_TRUE(PassTitle(first));
  ASSERT_TRUE(PlayHands(first, 2, 3));
  const harness::RunOptions options = c.options(dir);
  const std::set<std::string> files = FilesIn(dir.Path());
  const std::string users = dir.Read("DRAVLEN.USR");

  harness::Program second(options);
  c.drive(second);
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_TRUE(second.ConsoleScreen().Find(c.sysopMessage).has_value()) << second.Describe();
  EXPECT_EQ(second.ConsoleBytes().find("Press [ANY KEY]"), std::string::npos) << "the title came";
  if (c.caller) {
    EXPECT_EQ(second.CallerBytes(), "\r\nYou are already playing on another node.\r\n");
  }
  // Nothing saved by the second node.
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), users);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot));
  EXPECT_EQ(FilesIn(dir.Path()), files);

  // The first visit is untouched: it plays on and is saved as played.
  ASSERT_TRUE(PlayHands(first, 1, 5));
  QuitAndExpectSaved(first, 3);
}

INSTANTIATE_TEST_SUITE_P(Nodes, SecondNodeTest, ::testing::ValuesIn(kSecondNodes),
                         [](const auto& info) { return std::string(info.param.name); });

// A node that dies (kill -9) takes its lock with it: the player's next visit
// plays. One that leaves releases it at its end.
TEST_F(OneNodePerPlayer, TheLockEndsWithItsProcess) {
  {
    harness::Program killed(SocketNode(dir, "NODE1/DOOR.SYS"));
    ASSERT_TRUE(PassTitle(killed));
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit());
  }
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), kOther + kJohn + kLater);
  {
    harness::Program next(SocketNode(dir, "NODE1/DOOR.SYS"));
    ASSERT_TRUE(PassTitle(next));
    ASSERT_TRUE(PlayHands(next, 1, 3));
    QuitAndExpectSaved(next, 1);
  }
  {
    harness::Program again(SocketNode(dir, "NODE1/DOOR.SYS"));
    ASSERT_TRUE(PassTitle(again));
    ASSERT_TRUE(Press(again, "q"));
    ASSERT_TRUE(again.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(again, "n"));
    ASSERT_TRUE(again.WaitForExit());
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
  }
}

}  // namespace
}  // namespace doore2e
