// The farewell through the real program: both bulletins written once, byte
// for byte what the ranking of the saved user file gives, the question, the
// bulletin shown on request, the goodbye screen, and the ways a farewell can
// be cut short.
#include <signal.h>

#include <functional>
#include <memory>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

const char kStart[] = "2030-01-15 12:00:00";
const char kToday[] = "01-15-2030";
constexpr long kJackpot = 30000;

// Players already in the file: ties, a deleted record, negative money, a name
// longer than the bulletin's 30 columns, more players in use than places.
std::string OtherPlayers() {
  return RecordBytes("GRACE", "01-14-2030", 3000, 40, 2) + RecordBytes("BOB", "01-10-2030", 200, 5, 1) +
         RecordBytes("FRANK", "01-12-2030", 9000, 70, 3, 'Y') + RecordBytes("CAROL", "01-11-2030", 200, 6, 2) +
         RecordBytes("DAVE", "01-13-2030", -5, 8, 8) + RecordBytes("ERIN", "01-01-2030", 0, 1, 1) +
         RecordBytes("A PLAYER WITH A NAME OF EXACTLY FIFTY CHARACTERS!!", "01-09-2030", 400, 9, 9) +
         RecordBytes("HEIDI", "01-08-2030", 50, 2, 2) + RecordBytes("IVAN", "01-07-2030", 75, 3, 3) +
         RecordBytes("JUDY", "01-06-2030", 1200, 4, 4) + RecordBytes("MALLORY", "01-05-2030", 10, 5, 5) +
         RecordBytes("OSCAR", "01-04-2030", 5, 6, 6);
}

class Farewell : public ::testing::Test {
 protected:
  Farewell() : clock(dir, kStart) {
    harness::WriteConfig(dir, config);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
    dir.Write("JACKPOT.DVL", JackpotFile(kJackpot));
    dir.Write("DRAVLEN.USR", OtherPlayers());
  }
  void SetBbsName(const std::string& name) {
    config.bbsName = name;
    harness::WriteConfig(dir, config);
  }
  harness::RunOptions Node() { return SocketNode(dir, "", clock.Env()); }

  // To the question: the title, two hands, Q.
  ::testing::AssertionResult ToTheQuestion(harness::Program& game) {
    auto ok = PassTitle(game);
    if (ok) ok = PlayHands(game, 2);
    if (ok) ok = Press(game, "q");
    if (ok) ok = game.WaitForText(Side::Caller, 19, 63, "(Y/N)");
    if (ok) ok = game.WaitUntilWaiting();  // the wait for the answer has begun
    return ok;
  }

  // The visit saved once, and both bulletins, written once, rank the file
  // as it stands.
  void ExpectSavedAndRanked(RenameWatch& watch) {
    // The new player takes the first free slot, FRANK's.
    ExpectSavedOnce(dir, watch, kJackpot, 2, "JOHN DOE", 12, kToday);
    EXPECT_EQ(Records(dir.Read("DRAVLEN.USR"))[2].Trimmed(), "JOHN DOE");
    const auto list = TopTen(Records(dir.Read("DRAVLEN.USR")));
    EXPECT_EQ(dir.Read("TOPTEN.ASC"), PlainBulletinFor(list, kToday));
    EXPECT_EQ(dir.Read("TOPTEN.ANS"), AnsiBulletinFor(list, kToday));
  }

  harness::WorkDir dir;
  harness::FakeClock clock;
  harness::ConfigLines config;
};

// The goodbye screen on one side: the thanks at row 5 column 25, the BBS name
// centred on its trimmed length at row 7.
void ExpectGoodbye(harness::Program& game, Side side, int column, const std::string& bbsName) {
  harness::Screen& s = game.ScreenOf(side);
  EXPECT_TRUE(s.Shows(5, 25, "Thank you for playing DRAVLEN!")) << s.Dump();
  EXPECT_EQ(s.At(5, 25).Dos(), 13);  // bold magenta
  EXPECT_EQ(s.At(5, 47).Dos(), 10);  // DRAVLEN! bold green
  EXPECT_TRUE(s.Shows(7, column, "Now returning you to " + bbsName + "!")) << s.Dump();
  EXPECT_EQ(s.At(7, column).Dos(), 14);  // bold cyan
  if (column > 1) {
    EXPECT_EQ(s.Text(7, 1, column - 1), std::string(static_cast<size_t>(column - 1), ' '));
  }
  for (int row : {1, 2, 3, 4, 6, 8, 9, 17, 18, 19, 24}) EXPECT_EQ(s.RowText(row), "") << "row " << row;
}

TEST_F(Farewell, AnsweredYesShowsTheAnsiBulletinThenSaysGoodbye) {
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(ToTheQuestion(game));
  EXPECT_TRUE(game.CallerScreen().Shows(17, 55, "Would you like to see"));
  EXPECT_TRUE(game.CallerScreen().Shows(18, 58, "the HighScores?"));
  ASSERT_TRUE(Press(game, "Y"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 20, 26, "Press <ANY KEY> to continue..."));
  // Exactly the file just written, line by line, then the prompt.
  const std::string ansi = dir.Read("TOPTEN.ANS");
  ASSERT_EQ(ansi.size() > 0, true);
  EXPECT_NE(game.CallerBytes().find("\x1b[0m\x1b[2J\x1b[H" + ansi + "\x1b[1;31m" + std::string(25, ' ') +
                                    "Press <ANY KEY> to continue..."),
            std::string::npos);
  harness::Screen& s = game.CallerScreen();
  EXPECT_TRUE(s.Shows(3, 30, "TOP TEN MONEY MAKERS!")) << s.Dump();
  EXPECT_EQ(s.At(3, 30).Dos(), 14);
  EXPECT_EQ(s.At(1, 2).Dos(), 11);  // the frame bold yellow
  EXPECT_TRUE(s.Shows(9, 4, " 1  GRACE ")) << s.Dump();
  EXPECT_EQ(s.At(9, 8).Dos(), 12);  // entries bold blue
  EXPECT_TRUE(s.Shows(10, 8, "JUDY")) << s.Dump();
  // The sysop's copy comes through its own pty: wait for it too.
  EXPECT_TRUE(game.WaitForText(Side::Console, 3, 30, "TOP TEN MONEY MAKERS!"));
  ASSERT_TRUE(Press(game, "x"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  ExpectGoodbye(game, Side::Caller, 24, "Harness BBS");
  ExpectGoodbye(game, Side::Console, 24, "Harness BBS");
  ExpectSavedAndRanked(watch);
}

// The caller hangs up while the bulletin waits for a key: the farewell
// finishes without saving again.
TEST_F(Farewell, HangUpWhileTheBulletinIsShown) {
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(ToTheQuestion(game));
  ASSERT_TRUE(Press(game, "y"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 20, 26, "Press <ANY KEY> to continue..."));
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.HangUpCaller();
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  ExpectSavedAndRanked(watch);
}

struct BbsName {
  const char* title;
  std::string name;
  int column;  // 29 - (trimmed length div 2)
};

void PrintTo(const BbsName& b, std::ostream* os) { *os << b.title; }

class FarewellNoTest : public Farewell, public ::testing::WithParamInterface<BbsName> {};

TEST_P(FarewellNoTest, AnsweredNoSaysGoodbyeAtTheCentredColumn) {
  SetBbsName(GetParam().name);
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(ToTheQuestion(game));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(game.CallerBytes().find("TOP TEN MONEY MAKERS!"), std::string::npos);
  ExpectGoodbye(game, Side::Caller, GetParam().column, GetParam().name);
  ExpectSavedAndRanked(watch);
}

INSTANTIATE_TEST_SUITE_P(Names, FarewellNoTest,
                         ::testing::Values(BbsName{"Eleven", "Harness BBS", 24}, BbsName{"Six", "ABCDEF", 26},
                                           BbsName{"Seven", "ABCDEFG", 26}, BbsName{"Empty", "", 29},
                                           // blanks round the name are sent but not counted
                                           BbsName{"Padded", "   Padded BBS  ", 24}),
                         [](const auto& info) { return std::string(info.param.title); });

// Something ends the wait for the answer: the visit is not saved a second
// time, the bulletins are not written again, the program ends with 0.
struct CutShort {
  const char* name;
  std::function<::testing::AssertionResult(harness::Program&, harness::FakeClock&)> cut;
  bool callerStays;
};

void PrintTo(const CutShort& c, std::ostream* os) { *os << c.name; }

const CutShort kCuts[] = {
    {"CallerHangsUp",
     [](harness::Program& game, harness::FakeClock&) {
       game.HangUpCaller();
       return ::testing::AssertionSuccess();
     },
     false},
    {"Sigterm",
     [](harness::Program& game, harness::FakeClock&) {
       game.Signal(SIGTERM);
       return ::testing::AssertionSuccess();
     },
     true},
    {"TimeRunsOut",
     [](harness::Program&, harness::FakeClock& clock) {
       clock.Set(3600 - 290);
       return ::testing::AssertionSuccess();
     },
     true},
    {"CallerIdle",
     [](harness::Program& game, harness::FakeClock& clock) {
       clock.Advance(181);
       auto warned = game.WaitForText(Side::Caller, 1, 29, "INACTIVITY WARNING - PRESS A KEY NOW!");
       if (!warned) return warned;
       clock.Advance(11);
       return ::testing::AssertionSuccess();
     },
     true},
};

class FarewellCutTest : public Farewell, public ::testing::WithParamInterface<CutShort> {};

TEST_P(FarewellCutTest, AtTheQuestionSavesNothingTwice) {
  RenameWatch watch(dir.Path());
  harness::Program game(Node());
  ASSERT_TRUE(ToTheQuestion(game));
  ASSERT_TRUE(GetParam().cut(game, clock));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.TermSignal(), 0);
  EXPECT_EQ(game.ExitCode(), 0);
  if (GetParam().callerStays) ExpectGoodbye(game, Side::Caller, 24, "Harness BBS");
  ExpectSavedAndRanked(watch);
}

INSTANTIATE_TEST_SUITE_P(Cuts, FarewellCutTest, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// A bulletin folder that does not exist: error 76 after the visit was saved;
// no goodbye.
TEST_F(Farewell, BulletinFolderMissingEndsWithError76AfterTheSave) {
  struct Paths {
    const char* ansi;
    const char* plain;
  } const cases[] = {{"NO-SUCH-FOLDER/TOPTEN.ANS", "TOPTEN.ASC"}, {"TOPTEN.ANS", "NO-SUCH-FOLDER/TOPTEN.ASC"}};
  long jackpot = kJackpot;
  int hands = 0;
  for (const Paths& p : cases) {
    SCOPED_TRACE(p.ansi);
    config.ansiBulletin = p.ansi;
    config.plainBulletin = p.plain;
    harness::WriteConfig(dir, config);
    harness::Program game(Node());
    ASSERT_TRUE(PassTitle(game));
    ASSERT_TRUE(PlayHands(game, 2, hands));
    hands += 2;
    ASSERT_TRUE(Press(game, "q"));
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(76, BulletinsLog));
    EXPECT_NE(game.ConsoleBytes().find("\r\nUNEXPECTED ERROR: # 76 \r\n"), std::string::npos) << game.Describe();
    EXPECT_EQ(game.CallerBytes().find("Would you like to see"), std::string::npos);
    EXPECT_EQ(game.CallerBytes().find("Thank you for playing"), std::string::npos);
    jackpot += 2;
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(jackpot));
    const auto mine = RecordsNamed(dir.Read("DRAVLEN.USR"), "JOHN DOE");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].handsToday, hands);
  }
}

// Two nodes leaving at the same moment, three times over: the bulletins are
// whole and the one written last ranks both players.
TEST(TwoNodesFarewellTest, TheLastBulletinWrittenRanksBoth) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  dir.Write("DRAVLEN.USR", RecordBytes("OLD TIMER", TodayUtc(), 150, 1, 1));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<harness::Program>> nodes;
    for (int n = 0; n < 2; ++n) nodes.push_back(std::make_unique<harness::Program>(LocalNode(dir)));
    for (int n = 0; n < 2; ++n) {
      harness::Program& game = *nodes[static_cast<size_t>(n)];
      ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
      const std::string name = "ROUND " + std::to_string(round) + " NODE " + std::to_string(n + 1);
      game.SendConsole(LocalVisitKeys(name, true, 1 + n));
      ASSERT_TRUE(ShowsHandsToday(game, 1 + n, Side::Console));
      ASSERT_TRUE(game.WaitUntilWaiting());
    }
    for (auto& game : nodes) game->Freeze();
    for (auto& game : nodes) game->SendConsole("qn");
    for (auto& game : nodes) game->Thaw();
    for (auto& game : nodes) {
      ASSERT_TRUE(game->WaitForExit());
      EXPECT_EQ(game->ExitCode(), 0);
    }
    const auto records = Records(dir.Read("DRAVLEN.USR"));
    ASSERT_EQ(records.size(), static_cast<size_t>(1 + 2 * round));
    const auto list = TopTen(records);
    EXPECT_EQ(dir.Read("TOPTEN.ASC"), PlainBulletinFor(list, TodayUtc()));
    EXPECT_EQ(dir.Read("TOPTEN.ANS"), AnsiBulletinFor(list, TodayUtc()));
  }
}

}  // namespace
}  // namespace doore2e
