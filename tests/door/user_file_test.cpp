// The user file: the purge and find passes at start-up, the record written at
// the end of a visit, and the local login as the sysop sees it.
#include <ctime>

#include "common/user_record.h"
#include "game/door/error_guard.h"
#include "game/door/saving.h"
#include "game/door/user_file.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::ErrLog;
using doortest::RecordBytes;
using doortest::UserFileLinesOfLog;

// The local date `days` days before today, MM-DD-YYYY.
std::string DaysAgo(int days) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Noon leaves room on both sides for a clock change: an hour more or less cannot move the result
  // to another date.
  t.tm_hour = 12;
  // The day may drop to zero or below, or run past the month's end; mktime folds it into the right
  // month and year. On the 3rd, 5 days ago is day -2 here. A negative count gives a date in the
  // future.
  t.tm_mday -= days;
  // Lets mktime find out whether summer time holds on the new date instead of carrying over
  // today's setting.
  t.tm_isdst = -1;
  std::mktime(&t);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &t);
  return text;
}

// Base for the tests that call LoadPlayer: a fresh door state with a purge limit of 30 days, which
// single tests change.
class UserFile : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Config.PurgeDays = 30;
    // The expected records are dated by DaysAgo and the game's by TodayDate, so both must agree on
    // today or the limits below would be off by a day.
    ASSERT_EQ(DaysAgo(0), TodayDate());
  }
};

// LoadPlayer makes the missing file but puts no record in it; a new player's record is written
// only when a visit is saved. The name loses its trailing blanks, and the starting money of 200
// goes into both the player and Credits.
TEST_F(UserFile, NoFileMeansANewPlayerAndAnEmptyFile) {
  Drop.UserName = "JOHN DOE   ";
  LoadPlayer();
  EXPECT_TRUE(dir.Exists("DRAVLEN.USR"));
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), "");
  EXPECT_EQ(Game.Player.Name, "JOHN DOE");
  EXPECT_EQ(Game.Player.LastPlayed, TodayDate());
  EXPECT_EQ(Game.Player.Money, 200);
  EXPECT_EQ(Game.Player.HandsToday, 0);
  EXPECT_EQ(Game.Player.TotalHands, 0);
  EXPECT_EQ(Game.Player.Deleted, 'N');
  EXPECT_EQ(Game.Credits, 200);
}

TEST_F(UserFile, FindsTheFirstRecordInUseThatMatches) {
  const std::string recent = DaysAgo(3);
  struct {
    const char* label;
    std::string file;
    std::string caller;
    bool found;
    int32_t money;
  } const cases[] = {
      {"case and trailing blanks", RecordBytes("JOHN DOE", recent, 555, 40, 2), "john doe  ", true, 555},
      {"leading blank counts", RecordBytes(" JOHN DOE", recent, 555), "JOHN DOE", false, 200},
      {"deleted record ignored", RecordBytes("JOHN DOE", recent, 555, 0, 0, 'Y'), "JOHN DOE", false, 200},
      {"deleted first, in use second",
       RecordBytes("JOHN DOE", recent, 1, 0, 0, 'Y') + RecordBytes("John Doe", recent, 77), "JOHN DOE", true, 77},
      {"sixty characters cut to fifty", RecordBytes(std::string(60, 'L'), recent, 999), std::string(60, 'L'), true,
       999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir.Write("DRAVLEN.USR", c.file);
    Drop.UserName = c.caller;
    // A value no case expects, so that credits left over from the case before cannot pass for
    // loaded ones.
    Game.Credits = -1;
    LoadPlayer();
    EXPECT_EQ(Game.Player.Money, c.money);
    EXPECT_EQ(Game.Credits, static_cast<float>(c.money));
    // Only a record that was found brings its own date along; a new player gets today's.
    if (c.found) {
      EXPECT_EQ(Game.Player.LastPlayed, recent);
    }
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), c.file);  // nobody purged, nothing written
  }
}

TEST_F(UserFile, PurgeMarksLongAbsentPlayersOnly) {
  // The numbers after the date are money, total hands and hands today, in the order of the record.
  // OLD is marked already and must stay so under every limit.
  const std::string before = RecordBytes("THIRTY", DaysAgo(30), 1) + RecordBytes("THIRTYONE", DaysAgo(31), 2) +
                             RecordBytes("TODAY", DaysAgo(0), 3) + RecordBytes("OLD", "01-01-1990", 4, 5, 6, 'Y') +
                             RecordBytes("FUTURE", DaysAgo(-400), 7) + RecordBytes("YESTERDAY", DaysAgo(1), 8);
  struct {
    double purgeDays;
    // A player goes when absent for more days than the limit: with 30, the record of 30 days stays
    // and that of 31 is marked. With 0, all but today's and future dates go. A negative limit
    // turns the purge off; taken as a number, -1 would mark even today's player, absent 0 days.
    std::string deleted;  // the Deleted byte of each record afterwards
  } const cases[] = {{30, "NYNYNN"}, {0, "YYNYNY"}, {1, "YYNYNN"}, {-1, "NNNYNN"}, {-5, "NNNYNN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.purgeDays);
    dir.Write("DRAVLEN.USR", before);
    Config.PurgeDays = c.purgeDays;
    Drop.UserName = "NOBODY";
    LoadPlayer();
    std::string expected = before;
    // Records are 73 bytes long with the Deleted byte last, at offset 72; the second record's is
    // at 1 * 73 + 72 = 145. Nothing else in the file may change.
    for (std::size_t i = 0; i < c.deleted.size(); ++i) expected[i * 73 + 72] = c.deleted[i];
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), expected);
  }
}

TEST_F(UserFile, APartialRecordAtTheEndIsNeverTouched) {
  // 150 bytes: two records, both due for the purge, and 4 stray bytes.
  const std::string stray = "\x01Y\xFFZ";
  dir.Write("DRAVLEN.USR", RecordBytes("A", "01-01-2000", 1) + RecordBytes("B", "01-01-2000", 2) + stray);
  Drop.UserName = "C";
  LoadPlayer();
  const std::string after = dir.Read("DRAVLEN.USR");
  ASSERT_EQ(after.size(), 150u);
  EXPECT_EQ(after[72], 'Y');
  EXPECT_EQ(after[145], 'Y');
  EXPECT_EQ(after.substr(146), stray);
  // With both records in use, a new player's record goes after the two
  // whole records, over the stray bytes.
  const std::string inUse = RecordBytes("A", DaysAgo(1), 1) + RecordBytes("B", DaysAgo(2), 2);
  // Both records are recent here, so the purge frees no slot and the new player has to be
  // appended.
  dir.Write("DRAVLEN.USR", inUse + stray);
  LoadPlayer();
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), inUse + stray);
  Game.Credits = 250;
  Game.Player.HandsToday = 3;
  Game.Player.TotalHands = 3;
  WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone));
  // The new record starts at 2 * 73 = 146 and covers the 4 stray bytes, which leaves a file of 219
  // bytes, three whole records.
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), inUse + RecordBytes("C", TodayDate(), 250, 3, 3));
}

TEST_F(UserFile, GarbageNamesAndMoneyPassUnchanged) {
  std::string garbage = RecordBytes("", DaysAgo(2), 0);
  // Fills the name, then the numbers and the Deleted byte, and leaves the date at offsets 50 to 59
  // alone, since a bad date would end the game with error 5. The Deleted byte becomes 0xF0,
  // neither Y nor N, and must survive the passes as well.
  for (int i = 0; i < 50; ++i) garbage[static_cast<std::size_t>(i)] = static_cast<char>(i * 7 + 1);
  for (int i = 60; i < 73; ++i) garbage[static_cast<std::size_t>(i)] = static_cast<char>(0xF0 + i % 9);
  dir.Write("DRAVLEN.USR", garbage);
  Drop.UserName = "JOHN";
  LoadPlayer();
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), garbage);
}

// The caller's own record is good and comes first, yet the bad date behind it still ends the game,
// even in a record already marked deleted. The file must come out unchanged.
TEST_F(UserFile, ADateThatIsNoDateIsError5) {
  const char* dates[] = {"          ", "13-45-2024", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const char* date : dates) {
    for (char deleted : {'N', 'Y'}) {
      const std::string file = RecordBytes("GOOD", DaysAgo(1), 5) + RecordBytes("BAD", date, 9, 0, 0, deleted);
      dir.Write("DRAVLEN.USR", file);
      Drop.UserName = "GOOD";
      // EXPECT_EXIT runs the call in a child process, so the parent lives on and can read the log
      // and the user file the child left in the folder.
      EXPECT_EXIT(LoadPlayer(), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 5 ");
      EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(5, UserFileLinesOfLog));
      EXPECT_EQ(dir.Read("DRAVLEN.USR"), file);
    }
  }
}

// The existing file is taken whatever the case of its name; a second one under the upper-case name
// would split the players between two files.
TEST_F(UserFile, AFileFoundUnderALowerCaseNameIsUsed) {
  dir.Write("dravlen.usr", RecordBytes("JOHN", DaysAgo(1), 42));
  Drop.UserName = "JOHN";
  LoadPlayer();
  EXPECT_EQ(Game.Credits, 42);
  EXPECT_FALSE(dir.Exists("DRAVLEN.USR"));
}

// --- The end of a visit ----------------------------------------------------

class SavedRecord : public UserFile {
 protected:
  // Sets what a visit would leave behind and writes it without LoadPlayer, so no purge runs and
  // records dated 2020 keep their slots. Hands today come before total hands here, the reverse of
  // RecordBytes.
  void Save(const std::string& caller, float credits, int today, int total) {
    Drop.UserName = caller;
    Game.Credits = credits;
    Game.Player.HandsToday = today;
    Game.Player.TotalHands = total;
    WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone));
  }
};

// The match ignores case and trailing blanks, but the name already stored is written back, not the
// caller's spelling. The records on both sides prove that only the middle slot was rewritten.
TEST_F(SavedRecord, AReturningPlayerKeepsSlotAndStoredName) {
  const std::string other = RecordBytes("OTHER", "01-01-2020", 10, 1, 1);
  dir.Write("DRAVLEN.USR", other + RecordBytes("john doe", "01-01-2020", 10, 100, 5) + other);
  Save("JOHN DOE  ", 12.4f, 7, 107);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), other + RecordBytes("john doe", TodayDate(), 12, 107, 7) + other);
}

// A deleted record is just a free slot, even under the caller's own name: JOHN DOE gets total
// hands of 3, with nothing carried over from the old record. ZED then takes the second free slot,
// and YVES finds none left and is appended.
TEST_F(SavedRecord, ANewPlayerTakesTheFirstFreeSlotElseAppends) {
  const std::string a = RecordBytes("A", "01-01-2020", 1);
  const std::string freed1 = RecordBytes("JOHN DOE", "01-01-2020", 1, 1, 1, 'Y');
  const std::string freed2 = RecordBytes("GONE", "01-01-2020", 2, 2, 2, 'Y');
  dir.Write("DRAVLEN.USR", a + freed1 + freed2);
  Save("JOHN DOE   ", 0, 3, 3);
  const std::string john = RecordBytes("JOHN DOE", TodayDate(), 0, 3, 3);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), a + john + freed2);
  Save("ZED", 200, 0, 0);
  const std::string zed = RecordBytes("ZED", TodayDate(), 200, 0, 0);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), a + john + zed);
  Save("YVES", 1e6f, 1, 1);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), a + john + zed + RecordBytes("YVES", TodayDate(), 1000000, 1, 1));
}

TEST_F(SavedRecord, MoneyIsTheNearestWholeNumber) {
  struct {
    float credits;
    int32_t money;
  } const cases[] = {{12, 12},
                     {0, 0},
                     {12.5f, 12},
                     {13.5f, 14},
                     {-3.6f, -4},
                     {2147483520.0f, 2147483520},
                     // Above 2147483520 single precision reads 2^31, one past
                     // the record: it takes the largest value it holds.
                     {2147483648.0f, 2147483647},
                     {3e9f, 2147483647},
                     {-2147483648.0f, -2147483647 - 1}};
  for (const auto& c : cases) {
    // Emptied for each case, so the new record is the whole file.
    dir.Write("DRAVLEN.USR", "");
    Save("P", c.credits, 0, 0);
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), RecordBytes("P", TodayDate(), c.money)) << c.credits;
  }
  ErrorGuard guard(GuardKind::Saving);
  // The two ends differ: too much money is held at the largest value, but a debt below -2147483648
  // is error 6, an overflow. The guard above makes the log name the saving step.
  EXPECT_EXIT(Save("P", -3e9f, 0, 0), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 6 ");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(6, doortest::SavingLinesOfLog));
}

TEST_F(SavedRecord, ALongNameFindsItsRecordOnTheNextVisit) {
  // 30 + 1 + 29 = 60 characters, ten more than the record holds. The stored name is cut, so the
  // lookup has to cut the caller's name too, or each visit would add another record.
  const std::string name = std::string(30, 'W') + " " + std::string(29, 'V');
  Drop.UserName = name;
  LoadPlayer();
  Save(name, 300, 4, 4);
  LoadPlayer();
  // 300 differs from the 200 of a new player, so it can only come from the saved record.
  EXPECT_EQ(Game.Credits, 300);
  Save(name, 350, 6, 6);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), RecordBytes(name, TodayDate(), 350, 6, 6));
}

// --- The local login, at the sysop's console -------------------------------

TEST(LocalLogin, AskingForTheNameUntilTheSysopAcceptsOne) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  dir.Write("DRAVLEN.USR", RecordBytes("ALICE", "01-01-2020", 75));
  harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG", "/L"}, .workdir = dir.Path()});
  auto& screen = game.ConsoleScreen();
  ASSERT_TRUE(game.WaitForText(harness::Side::Console, 1, 1, "Enter Your Name:"));
  // Keys are sent only once the game waits for input, so each one answers the prompt just checked.
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("  NEWBIE  \r");
  ASSERT_TRUE(game.WaitForTextAnywhere(harness::Side::Console, "Use this name? (Y/N)"));
  // The blanks typed after the name are gone from the question.
  const auto question = screen.Find("NEWBIE does not appear in the user file!");
  ASSERT_TRUE(question.has_value()) << game.Describe();
  const auto prompt = screen.Find("Use this name? (Y/N)");
  EXPECT_EQ(prompt->row, question->row + 1);
  EXPECT_EQ(prompt->col, 1);
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("x");  // not an answer
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("n");
  // A no clears the screen and asks for the name again from the top; the key before it, no valid
  // answer, left the question open.
  ASSERT_TRUE(game.WaitFor([&] { return !screen.Find("does not appear").has_value(); }, "a cleared screen"));
  EXPECT_TRUE(screen.Shows(1, 1, "Enter Your Name:"));
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("alice\r");  // found: no question
  ASSERT_TRUE(game.WaitForTextAnywhere(harness::Side::Console, "alice  (LOCAL)"));
  EXPECT_FALSE(screen.Find("Use this name?").has_value());
  // The game runs on after the login, so a signal ends it; that counts as an orderly end with exit
  // code 0.
  game.Signal(SIGTERM);
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
}

// The switch is taken as -L here and as /L above. No user file exists at the start, so every name
// is new and the game has to make the file itself.
TEST(LocalLogin, YesAcceptsANewName) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG", "-L"}, .workdir = dir.Path()});
  ASSERT_TRUE(game.WaitForText(harness::Side::Console, 1, 1, "Enter Your Name:"));
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("Newbie\r");
  ASSERT_TRUE(game.WaitForTextAnywhere(harness::Side::Console, "Use this name? (Y/N)"));
  ASSERT_TRUE(game.WaitUntilWaiting());
  game.SendConsole("Y");
  ASSERT_TRUE(game.WaitForTextAnywhere(harness::Side::Console, "Newbie  (LOCAL)"));
  EXPECT_TRUE(dir.Exists("DRAVLEN.USR"));
  game.Signal(SIGTERM);
  ASSERT_TRUE(game.WaitForExit());
}

}  // namespace
