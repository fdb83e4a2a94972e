// Every way out of a visit saves it exactly once and ends with exit code 0:
// the quit key, out of money, time, inactivity, the caller hanging up and the
// stop signals a BBS or the system sends.
#include <signal.h>

#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

constexpr long kJackpot = 12345;
const char kStart[] = "2030-01-15 12:00:00";
const char kToday[] = "01-15-2030";

// A caller JOHN DOE on a socket (DOOR.SYS), another player already in the
// user file, the clock under the test's hand.
class WayOut : public ::testing::Test {
 protected:
  WayOut() : clock(dir, kStart) {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
    dir.Write("JACKPOT.DVL", JackpotFile(kJackpot));
    dir.Write("DRAVLEN.USR", other);
  }

  harness::RunOptions Node() { return SocketNode(dir, "", clock.Env()); }

  void ExpectOtherPlayerUntouched() { EXPECT_EQ(dir.Read("DRAVLEN.USR").substr(0, 73), other); }

  harness::WorkDir dir;
  harness::FakeClock clock;
  const std::string other = RecordBytes("OTHER PLAYER", "01-10-2030", 777, 50, 5);
};

struct Way {
  const char* name;
  // Ends the visit of a program waiting at the machine after its hands.
  std::function<::testing::AssertionResult(harness::Program&, harness::FakeClock&)> leave;
  // Whether the farewell's question reaches the caller. A stop signal counts
  // as a lost line: the caller still there is told goodbye, never asked.
  enum { No, Yes } question;
  bool callerStays;  // still on the line for the farewell screen
};

::testing::AssertionResult Quit(harness::Program& game, harness::FakeClock&) {
  auto pressed = Press(game, "q");
  if (!pressed) return pressed;
  auto asked = game.WaitForText(Side::Caller, 19, 63, "(Y/N)");
  if (!asked) return asked;
  return Press(game, "n");
}

::testing::AssertionResult HangUp(harness::Program& game, harness::FakeClock&) {
  game.HangUpCaller();
  return ::testing::AssertionSuccess();
}

std::function<::testing::AssertionResult(harness::Program&, harness::FakeClock&)> Signalled(int sig) {
  return [sig](harness::Program& game, harness::FakeClock&) {
    game.Signal(sig);
    return ::testing::AssertionSuccess();
  };
}

// 55 minutes and a second into the hour: under 5 minutes left.
::testing::AssertionResult TimeRunsOut(harness::Program& game, harness::FakeClock& clock) {
  auto waiting = game.WaitUntilWaiting();
  if (!waiting) return waiting;
  clock.Set(3600 - 299);
  auto shown = game.WaitForText(Side::Caller, 10, 7, "You are out of Time!  You may play again when you have more time!");
  if (!shown) return shown;
  clock.Advance(4);  // past the message's pause
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Idle(harness::Program& game, harness::FakeClock& clock) {
  auto waiting = game.WaitUntilWaiting();  // the key wait's 180 s have begun
  if (!waiting) return waiting;
  clock.Advance(181);
  auto warned = game.WaitForText(Side::Caller, 1, 29, "INACTIVITY WARNING - PRESS A KEY NOW!");
  if (!warned) return warned;
  clock.Advance(11);
  return ::testing::AssertionSuccess();
}

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

const Way kWays[] = {
    {"QuitKey", Quit, Way::Yes, true},
    {"OutOfTime", TimeRunsOut, Way::Yes, true},
    {"Inactivity", Idle, Way::No, true},
    {"CallerHangsUp", HangUp, Way::No, false},
    {"Sighup", Signalled(SIGHUP), Way::No, true},
    {"Sigterm", Signalled(SIGTERM), Way::No, true},
    {"Sigint", Signalled(SIGINT), Way::No, true},
};

class WayOutTest : public WayOut, public ::testing::WithParamInterface<Way> {};

TEST_P(WayOutTest, SavesTheVisitOnceAndEndsWithZero) {
  const Way& way = GetParam();
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(PlayHands(game, 3));
  const std::string credits = CreditsShown(game);
  ASSERT_TRUE(way.leave(game, clock));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.TermSignal(), 0);
  EXPECT_EQ(game.ExitCode(), 0);

  ExpectSavedOnce(dir, watch, kJackpot, 3, "JOHN DOE", 2, kToday);
  const auto mine = RecordsNamed(dir.Read("DRAVLEN.USR"), "JOHN DOE");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(std::to_string(mine[0].money), credits) << "money saved is not what the caller saw";
  EXPECT_EQ(mine[0].deleted, 'N');
  ExpectOtherPlayerUntouched();
  EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{".faketime", "DOOR.SYS", "DRAVLEN.CFG", "DRAVLEN.USR",
                                                         "JACKPOT.DVL", "TOPTEN.ANS", "TOPTEN.ASC"}));

  const bool asked = game.CallerBytes().find("Would you like to see") != std::string::npos;
  EXPECT_EQ(asked, way.question == Way::Yes);
  if (way.callerStays) {
    // A caller still on the line is told goodbye.
    EXPECT_TRUE(game.CallerScreen().Shows(5, 25, "Thank you for playing DRAVLEN!")) << game.Describe();
    EXPECT_TRUE(game.CallerScreen().Shows(7, 24, "Now returning you to Harness BBS!")) << game.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WayOutTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// A returning player with one dollar left from yesterday plays one-coin hands
// until the money is gone; the record keeps its totals.
TEST_F(WayOut, OutOfMoneySavesZeroAndTheHandsPlayed) {
  std::string users = other + RecordBytes("JOHN DOE", "01-14-2030", 1, 10, 3);
  dir.Write("DRAVLEN.USR", users);
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(PassTitle(game));
  ASSERT_EQ(CreditsShown(game), "1");
  int hands = 0;
  while (CreditsShown(game) != "0") {
    ASSERT_LT(hands, 40) << "the money never ran out";
    ASSERT_TRUE(PlayHands(game, 1, hands));
    ++hands;
  }
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 10, 12, "You are out of money!  You will be given $200 tomorrow!"));
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "N"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);

  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot + hands));
  EXPECT_EQ(watch.Count("JACKPOT.DVL"), 1);
  users = dir.Read("DRAVLEN.USR");
  ASSERT_EQ(users.size(), 146u);
  EXPECT_EQ(users.substr(73), RecordBytes("JOHN DOE", kToday, 0, 10 + hands, hands));
  ExpectOtherPlayerUntouched();
}

// A player turned away for the day (no money, already played today) leaves
// through the same save: nothing played, nothing added to the jackpot.
TEST_F(WayOut, BrokeTodayIsTurnedAwayAndSavedUnchanged) {
  dir.Write("DRAVLEN.USR", other + RecordBytes("JOHN DOE", kToday, 0, 10, 4));
  harness::Program game(Node());
  ASSERT_TRUE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY] to continue..."));
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 10, 12, "You are out of money!  You will be given $200 tomorrow!"));
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot));
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), other + RecordBytes("JOHN DOE", kToday, 0, 10, 4));
}

// The caller hangs up at the title: the visit has begun, so it is saved, with
// nothing played.
TEST_F(WayOut, HangUpAtTheTitleSavesAVisitOfNoHands) {
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(game.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY] to continue..."));
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.HangUpCaller();
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), other + RecordBytes("JOHN DOE", kToday, 200, 0, 0));
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot));
  EXPECT_EQ(watch.Count("TOPTEN.ANS"), 1);
}

// The user file turns bad during the visit (a directory now stands in its
// place): the jackpot, written first, is merged; the record cannot be, and
// the log gets the saving guard's lines, the third with its trailing blank.
TEST_F(WayOut, UserFileFailingAtTheSaveStillLeavesTheJackpotMerged) {
  harness::RunOptions options = Node();
  options.env["DRAVLEN_RETRY_SECONDS"] = "0.5";
  harness::Program game(options);
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(PlayHands(game, 2));
  ASSERT_EQ(std::remove(dir.PathOf("DRAVLEN.USR").c_str()), 0);
  dir.Write("DRAVLEN.USR/not-a-user-file", "");
  ASSERT_TRUE(Press(game, "q"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kJackpot + 2));
  // A directory cannot be opened as the user file (75), repeated to the limit.
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"),
            "UNEXPECTED ERROR: # 75 \r\n"
            "Error occured while reading and writing your user file!\r\n"
            "More than likely this files has become corrupt.\r\n"
            "Just delete DRAVLEN.USR file to fix it.  This will delete \r\n"
            "all of your users from the game though.\r\n");
  EXPECT_EQ(game.CallerBytes().find("Would you like to see"), std::string::npos);
  EXPECT_FALSE(dir.Exists("TOPTEN.ANS"));
}

// The sysop's terminal goes away. Playing alone, that ends the visit like a
// caller hanging up; with a caller on the line, the caller plays on.
TEST_F(WayOut, ConsoleHangUpEndsOnlyALocalVisit) {
  {
    SCOPED_TRACE("local");
    RenameWatch watch(dir.Path());
    harness::Program game(LocalNode(dir, clock.Env()));
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
    game.SendConsole(LocalVisitKeys("THE SYSOP", true, 2));
    ASSERT_TRUE(ShowsHandsToday(game, 2, Side::Console));
    ASSERT_TRUE(game.WaitUntilWaiting());
    game.HangUpConsole();
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    ExpectSavedOnce(dir, watch, kJackpot, 2, "THE SYSOP", 2, kToday);
  }
  {
    SCOPED_TRACE("remote");
    RenameWatch watch(dir.Path());
    harness::Program game(Node());
    ASSERT_TRUE(PassTitle(game));
    ASSERT_TRUE(PlayHands(game, 1));
    game.HangUpConsole();
    ASSERT_TRUE(PlayHands(game, 2, 1));
    ASSERT_TRUE(Press(game, "q"));
    ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(game, "n"));
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    EXPECT_TRUE(game.CallerScreen().Shows(5, 25, "Thank you for playing DRAVLEN!"));
    ExpectSavedOnce(dir, watch, kJackpot + 2, 3, "JOHN DOE", 3, kToday);
  }
}

}  // namespace
}  // namespace doore2e
