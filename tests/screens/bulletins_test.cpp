// The top-ten list and both bulletin files, byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/door/config.h"
#include "game/door/error_guard.h"
#include "game/screens/screens.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/harness/user_file.h"
#include "tests/screens/screen_bytes.h"

namespace {

// The plain bulletin of three players as documented.
const char* const DocumentedExample = R"( ┌──────────────────────────────── DRAVLEN ──────────────────────────────────┐
 │                                                                           │
 │                           TOP TEN MONEY MAKERS!                           │
 │                         ────────────────────────                          │
 │                          UPDATED ON: 07-14-1996                           │
 │                                                                           │
 │     NAME                            LAST PLAYED       SCORE               │
 │ ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ │
 │  1  PLAYER ONE                      07-14-1996        1520                │
 │  2  PLAYER TWO                      07-13-1996        200                 │
 │  3  PLAYER THREE                    07-02-1996        0                   │
 │  4  NONE                            NEVER             0                   │
 │  5  NONE                            NEVER             0                   │
 │  6  NONE                            NEVER             0                   │
 │  7  NONE                            NEVER             0                   │
 │  8  NONE                            NEVER             0                   │
 │  9  NONE                            NEVER             0                   │
 │ 10  NONE                            NEVER             0                   │
 └───────────────────────────────────────────────────────────────────────────┘)";

// Printed lines (UTF-8) to the file's bytes: CP437, every line CR LF ended.
std::string FileBytes(const std::string& printed) {
  std::string out;
  std::istringstream in(printed);
  // The literal ends without a line break, but getline still returns its last line, so the bottom
  // of the frame gets its CR LF too.
  std::string line;
  while (std::getline(in, line)) out += Cp437(line) + "\r\n";
  return out;
}

// The flag defaults to 'N', so a row names it only when the flag itself is being tested.
struct Player {
  std::string name;
  std::string date;
  int32_t money;
  char deleted = 'N';
};

UserRecord Record(const Player& p) {
  UserRecord r;
  // Pads the name with blanks to 50 characters: PLAYER ONE has 10 and gets 40 more. The min keeps
  // the unsigned subtraction from wrapping for a longer name, which is then left at its own
  // length.
  r.Name = p.name + std::string(50 - std::min<std::size_t>(50, p.name.size()), ' ');
  r.LastPlayed = p.date;
  r.Money = p.money;
  r.Deleted = p.deleted;
  return r;
}

// The player's record as it lies on disk (hand counts play no part in the
// ranking).
std::string RecordBytes(const Player& p) { return harness::RecordBytes(p.name, p.date, p.money, 7, 3, p.deleted); }

// The score is text, not a number, because large amounts are expected in exponent form, such as
// 1E+07.
struct Entry {
  std::string name;  // as shown (up to 30 characters)
  std::string date;
  std::string score;
};

// One entry line by its columns: place in 4-5, name from 8, date from 40,
// a blank in 57 and the score from 58, frame in 2 and 78.
std::string EntryLine(int place, const Entry& e) {
  std::string line(78, ' ');
  // Columns count from 1, hence the minus one. The text overwrites as many characters as it has,
  // so the line keeps its 78 columns as long as each text ends within them.
  auto at = [&](int column, const std::string& text) { line.replace(column - 1, text.size(), text); };
  at(4, place == 10 ? "10" : " " + std::to_string(place));
  at(8, e.name);
  at(40, e.date);
  at(58, e.score);
  // Columns 3 to 77 are kept and the first two are replaced by a blank and the frame, so the line
  // stays 78 bytes: 1 + 1 + 75 + 1. \xB3 is the CP437 byte of the vertical bar.
  return " \xB3" + line.substr(2, 75) + "\xB3";
}

const Entry None = {"NONE", "NEVER", "0"};

// The whole plain file: the documented heading with `date`, the entries,
// NONE for the places left.
std::string PlainFile(const std::string& date, const std::vector<Entry>& entries) {
  std::istringstream in(DocumentedExample);
  std::string out, line;
  for (int n = 1; n <= 8 && std::getline(in, line); ++n) {
    if (n == 5) line.replace(line.find("07-14-1996"), 10, date);
    out += Cp437(line) + "\r\n";
  }
  for (int place = 1; place <= 10; ++place) {
    out += EntryLine(place, place <= static_cast<int>(entries.size()) ? entries[place - 1] : None) + "\r\n";
  }
  return out + Cp437(" └") + Rep(75, "─") + Cp437("┘") + "\r\n";
}

// The ANSI file seen without its colour sequences.
std::string WithoutColours(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips from the escape byte to the closing 'm', and the loop's own step then passes the 'm'.
    // This suits colour sequences only: any other escape in the output would swallow text up to
    // the next 'm' and make the comparison fail.
    if (text[i] == '\x1b') {
      while (i < text.size() && text[i] != 'm') ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The title becomes part of a test name, so it must be unique and made of letters and digits only.
struct RankCase {
  const char* title;
  std::vector<Player> players;  // in record order
  std::vector<Entry> expected;  // places 1..
};

// Fills the name field of a record completely, leaving no blank at its end; only the first 30
// characters are expected in the list.
const std::string Fifty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";  // 50 characters

// The cases pin the ranking rules: highest money first, a later record above an earlier one with
// the same money, and flag 'Y' or negative money never listed. In the ties case twelve players
// compete: LATE and EARLY lead with 500, A10 down to A3 fill the other eight places, and A1 and A2
// drop out. Amounts up to 9999999 show as digits, while 10000000 shows as 1E+07.
const std::vector<RankCase>& RankCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for every test that loops over it.
  static const std::vector<RankCase> cases = {
      {"NoPlayers", {}, {}},
      {"AllDeleted",
       {{"GONE ONE", "01-01-1995", 900, 'Y'}, {"GONE TWO", "01-02-1995", 0, 'Y'}},
       {}},
      {"FewerThanTen",
       {{"PLAYER THREE", "07-02-1996", 0}, {"PLAYER ONE", "07-14-1996", 1520}, {"PLAYER TWO", "07-13-1996", 200}},
       {{"PLAYER ONE", "07-14-1996", "1520"}, {"PLAYER TWO", "07-13-1996", "200"}, {"PLAYER THREE", "07-02-1996", "0"}}},
      {"ExactlyTen",
       {{"P1", "01-01-2000", 10}, {"P2", "01-01-2000", 20}, {"P3", "01-01-2000", 30}, {"P4", "01-01-2000", 40},
        {"P5", "01-01-2000", 50}, {"P6", "01-01-2000", 60}, {"P7", "01-01-2000", 70}, {"P8", "01-01-2000", 80},
        {"P9", "01-01-2000", 90}, {"P10", "01-01-2000", 100}},
       {{"P10", "01-01-2000", "100"}, {"P9", "01-01-2000", "90"}, {"P8", "01-01-2000", "80"},
        {"P7", "01-01-2000", "70"}, {"P6", "01-01-2000", "60"}, {"P5", "01-01-2000", "50"},
        {"P4", "01-01-2000", "40"}, {"P3", "01-01-2000", "30"}, {"P2", "01-01-2000", "20"},
        {"P1", "01-01-2000", "10"}}},
      {"ElevenLowestDropped",
       {{"M100", "02-01-2001", 100}, {"M200", "02-01-2001", 200}, {"M300", "02-01-2001", 300},
        {"M400", "02-01-2001", 400}, {"M500", "02-01-2001", 500}, {"M600", "02-01-2001", 600},
        {"M700", "02-01-2001", 700}, {"M800", "02-01-2001", 800}, {"M900", "02-01-2001", 900},
        {"M1000", "02-01-2001", 1000}, {"M1100", "02-01-2001", 1100}},
       {{"M1100", "02-01-2001", "1100"}, {"M1000", "02-01-2001", "1000"}, {"M900", "02-01-2001", "900"},
        {"M800", "02-01-2001", "800"}, {"M700", "02-01-2001", "700"}, {"M600", "02-01-2001", "600"},
        {"M500", "02-01-2001", "500"}, {"M400", "02-01-2001", "400"}, {"M300", "02-01-2001", "300"},
        {"M200", "02-01-2001", "200"}}},
      {"TiesLaterRecordAbove",
       {{"EARLY", "03-01-2002", 500}, {"A1", "03-01-2002", 50}, {"A2", "03-01-2002", 50}, {"A3", "03-01-2002", 50},
        {"A4", "03-01-2002", 50}, {"A5", "03-01-2002", 50}, {"A6", "03-01-2002", 50}, {"A7", "03-01-2002", 50},
        {"A8", "03-01-2002", 50}, {"A9", "03-01-2002", 50}, {"LATE", "03-02-2002", 500}, {"A10", "03-01-2002", 50}},
       {{"LATE", "03-02-2002", "500"}, {"EARLY", "03-01-2002", "500"}, {"A10", "03-01-2002", "50"},
        {"A9", "03-01-2002", "50"}, {"A8", "03-01-2002", "50"}, {"A7", "03-01-2002", "50"},
        {"A6", "03-01-2002", "50"}, {"A5", "03-01-2002", "50"}, {"A4", "03-01-2002", "50"},
        {"A3", "03-01-2002", "50"}}},
      {"DeletedAndNegativeNeverListed",
       {{"BROKE", "04-01-2003", -5}, {"FREED", "04-01-2003", 99999, 'Y'}, {"ZERO", "04-02-2003", 0},
        {"RICH", "04-03-2003", 300}, {"deleted lower case is in use", "04-04-2003", 7, 'y'}},
       {{"RICH", "04-03-2003", "300"}, {"deleted lower case is in use", "04-04-2003", "7"},
        {"ZERO", "04-02-2003", "0"}}},
      {"TenDigitMoneyInExponentForm",
       {{"MILLIONS", "05-01-2004", 9999999}, {"BILLIONS", "05-02-2004", 2147483647},
        {"TEN MILLION", "05-03-2004", 10000000}},
       {{"BILLIONS", "05-02-2004", "2.147484E+09"}, {"TEN MILLION", "05-03-2004", "1E+07"},
        {"MILLIONS", "05-01-2004", "9999999"}}},
      {"NamesOfOneAndFiftyCharacters",
       {{"X", "06-01-2005", 1}, {Fifty, "06-02-2005", 2}},
       {{Fifty.substr(0, 30), "06-02-2005", "2"}, {"X", "06-01-2005", "1"}}},
      {"ControlBytesShowAsBlanks",
       {{"EVIL\x1b[2J\x07NAME\x7f", "07-01-2006", 42}},
       {{"EVIL [2J NAME ", "07-01-2006", "42"}}},
  };
  return cases;
}

class BulletinRankTest : public ::testing::TestWithParam<RankCase> {};

// The list is emptied first, since ranking starts from ten NONE places. The players must go in by
// record order, because that order decides ties.
TEST_P(BulletinRankTest, PlainFileByteForByte) {
  TopTenEntry list[10];
  EmptyTopTen(list);
  for (const Player& p : GetParam().players) RankIntoTopTen(list, Record(p));
  EXPECT_EQ(PlainBulletin(list, "12-31-1999"), PlainFile("12-31-1999", GetParam().expected));
}

// Colours may not change the text or its columns: once they are removed, the ANSI file must equal
// the same expected plain file.
TEST_P(BulletinRankTest, AnsiFileShowsTheSameText) {
  TopTenEntry list[10];
  EmptyTopTen(list);
  for (const Player& p : GetParam().players) RankIntoTopTen(list, Record(p));
  EXPECT_EQ(WithoutColours(AnsiBulletin(list, "12-31-1999")), PlainFile("12-31-1999", GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(UserFiles, BulletinRankTest, ::testing::ValuesIn(RankCases()),
                         [](const auto& info) { return std::string(info.param.title); });

// The players are ranked out of order on purpose. The expected bytes come straight from the
// documented text, not from EntryLine, so this also guards against a mistake shared by the helper
// and the rank cases.
TEST(BulletinTest, DocumentedPlainExampleExactly) {
  TopTenEntry list[10];
  EmptyTopTen(list);
  RankIntoTopTen(list, Record({"PLAYER TWO", "07-13-1996", 200}));
  RankIntoTopTen(list, Record({"PLAYER ONE", "07-14-1996", 1520}));
  RankIntoTopTen(list, Record({"PLAYER THREE", "07-02-1996", 0}));
  EXPECT_EQ(PlainBulletin(list, "07-14-1996"), FileBytes(DocumentedExample));
}

// Spells out every colour sequence, which the stripped comparison cannot see. The visible text
// between the frames must add up to 75 columns on each line; in the title line that is 27 + 21 +
// 27.
TEST(BulletinTest, AnsiFileLineByLine) {
  TopTenEntry list[10];
  EmptyTopTen(list);
  RankIntoTopTen(list, Record({"PLAYER ONE", "07-14-1996", 1520}));
  const std::string bar32 = Rep(32, "─"), bar34 = Rep(34, "─"), bar75 = Rep(75, "─");
  std::string e;
  e += Cp437(R"( \e[0;1;33m┌)") + bar32 + Cp437(R"( \e[0;1;35mDRAVLEN \e[1;33m)") + bar34 + Cp437("┐") + "\r\n";
  e += Cp437(" │" + std::string(75, ' ') + "│") + "\r\n";
  e += Cp437(" │" + std::string(27, ' ') + R"(\e[1;36mTOP TEN MONEY MAKERS!)" + std::string(27, ' ') + R"(\e[1;33m│)") +
       "\r\n";
  e += Cp437(" │" + std::string(25, ' ')) + Rep(24, "─") + Cp437(std::string(26, ' ') + "│") + "\r\n";
  e += Cp437(" │" + std::string(26, ' ') + R"(\e[1;31mUPDATED ON: 07-14-1996)" + std::string(27, ' ') + R"(\e[1;33m│)") +
       "\r\n";
  e += Cp437(" │" + std::string(75, ' ') + "│") + "\r\n";
  e += Cp437(" │     " R"(\e[0;1mNAME)" + std::string(28, ' ') + "LAST PLAYED" + std::string(7, ' ') + "SCORE" +
             std::string(15, ' ') + R"(\e[1;33m│)") +
       "\r\n";
  e += Cp437(R"( │ \e[1;32m)") + Rep(73, "▀") + Cp437(R"( \e[1;33m│)") + "\r\n";
  // Between the frames an entry has 5 columns of place, 30 of name, 2 blanks, 10 of date, 7 blanks
  // and 21 of score, 75 in all. The date must arrive padded to 10, and the score with its leading
  // blank, which puts its first digit in column 58.
  auto entry = [&](const std::string& prefix, const std::string& name, const std::string& date, const std::string& s) {
    return Cp437(prefix) + name + std::string(30 - name.size(), ' ') + "  " + date + std::string(7, ' ') + s +
           std::string(21 - s.size(), ' ') + Cp437(R"(\e[1;33m│)") + "\r\n";
  };
  e += entry(R"( │  \e[1;34m1  )", "PLAYER ONE", "07-14-1996", " 1520");
  for (int place = 2; place <= 9; ++place) {
    e += entry(" │  \\e[1;34m" + std::to_string(place) + "  ", "NONE", "NEVER     ", " 0");
  }
  // Place 10 has one blank less before its colour sequence, so that the two digits end in the same
  // column as the single ones.
  e += entry(R"( │ \e[1;34m10  )", "NONE", "NEVER     ", " 0");
  e += Cp437(" └") + bar75 + Cp437("┘") + "\r\n";
  EXPECT_EQ(AnsiBulletin(list, "07-14-1996"), e);
}

// The name of an empty place is 34 characters long, NONE and 30 blanks, and the date is filled to
// 10. The score is 0, the same as that of a listed player without money.
TEST(BulletinTest, EmptyPlacesAreNoneNeverZero) {
  TopTenEntry list[10];
  EmptyTopTen(list);
  for (const TopTenEntry& entry : list) {
    EXPECT_EQ(entry.Name, "NONE" + std::string(30, ' '));
    EXPECT_EQ(entry.Date, "NEVER     ");
    EXPECT_EQ(entry.Score, 0);
  }
}

// The farewell's file pass: DRAVLEN.USR in a scratch working directory.
class BulletinFilesTest : public ::testing::Test {
 protected:
  // mkdtemp writes the unique name into its argument, so the pattern has to be a writable array.
  // The bulletin paths are global settings and are set again here for each test, one absolute and
  // one relative, so both kinds are used.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char pattern[] = "/tmp/dravlen-bulletins-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::current_path(dir_);
    Config.AnsiBulletinPath = dir_ + "/TOPTEN.ANS";
    Config.PlainBulletinPath = "TOPTEN.TXT";  // relative to the working directory
  }
  // The old working directory is restored before the scratch one is removed, so the process never
  // stands in a deleted folder.
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Opening truncates the file, so each call replaces all earlier users. The stream closes when
  // the method returns, which puts the records on disk before the ranking reads them.
  void WriteUsers(const std::vector<Player>& players, const std::string& tail = "") {
    std::ofstream out("DRAVLEN.USR", std::ios::binary);
    for (const Player& p : players) out << RecordBytes(p);
    out << tail;
  }
  // A file that cannot be opened reads as an empty string, so a bulletin that was never written
  // fails the comparison.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path old_;
  std::string dir_;
};

TEST_F(BulletinFilesTest, BothFilesRankEveryRecordOfTheUserFile) {
  // All cases share one folder, so each round also shows that a bulletin replaces the previous one
  // completely, even when the new text is shorter.
  for (const RankCase& c : RankCases()) {
    WriteUsers(c.players, "PARTIAL RECORD");  // a partial record at the end is ignored
    {
      // The guard lives only in this block, around the call it covers; the comparisons below run
      // after it is gone.
      ErrorGuard guard(GuardKind::Bulletins);
      WriteTopTenBulletins();
    }
    TopTenEntry list[10];
    EmptyTopTen(list);
    for (const Player& p : c.players) RankIntoTopTen(list, Record(p));
    const std::string today = TodayDate();
    EXPECT_EQ(Read("TOPTEN.TXT"), PlainFile(today, c.expected)) << c.title;
    EXPECT_EQ(Read(Config.AnsiBulletinPath), AnsiBulletin(list, today)) << c.title;
  }
}

TEST_F(BulletinFilesTest, ManyMoreRecordsThanOneReadHolds) {
  std::vector<Player> players;
  // 7919 and 5003 have no common factor, so the 5000 scores all differ and no tie can hide a wrong
  // order. The highest is 5002, from record 863: 863 * 7919 is one less than 1366 * 5003.
  for (int i = 0; i < 5000; ++i) players.push_back({"P" + std::to_string(i), "01-01-2010", (i * 7919) % 5003});
  WriteUsers(players);
  {
    ErrorGuard guard(GuardKind::Bulletins);
    WriteTopTenBulletins();
  }
  TopTenEntry list[10];
  EmptyTopTen(list);
  for (const Player& p : players) RankIntoTopTen(list, Record(p));
  EXPECT_EQ(Read("TOPTEN.TXT"), PlainBulletin(list, TodayDate()));
  EXPECT_EQ(list[0].Score, 5002);
}

// Another node saving its player holds DRAVLEN.USR: the ranking waits for it
// and then ranks the record that node wrote.
TEST_F(BulletinFilesTest, RankingWaitsForAnotherNodesSave) {
  WriteUsers({{"EARLY", "01-01-2011", 100}});
  // The pipe is made before the fork so that both processes share it; the child uses it to tell
  // when it holds the file.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t node = fork();
  ASSERT_GE(node, 0);
  if (node == 0) {
    File users;
    // The child reports failure by its exit status, since a failed expectation there would not
    // reach the parent. It leaves through _exit, so it never returns into the test framework or
    // runs TearDown on the shared folder.
    if (FileOpen(users, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, false) != 0) _exit(1);
    // The byte is sent only once the file is open exclusively. The pause that follows keeps it
    // held while the parent starts its ranking.
    if (write(ready[1], "L", 1) != 1) _exit(1);
    usleep(300 * 1000);
    const std::string late = RecordBytes({"LATE", "01-02-2011", 900});
    // The offset is one record length, so LATE lands right behind EARLY as the second record.
    if (FileWriteAt(users, UserRecordSize, late.data(), late.size()) != 0) _exit(1);
    FileClose(users);
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has the file, so the ranking below cannot get in first.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  {
    ErrorGuard guard(GuardKind::Bulletins);
    WriteTopTenBulletins();
  }
  int status = 0;
  waitpid(node, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // LATE exists only after the child's write, so its first place proves that the ranking read the
  // file after that save.
  EXPECT_EQ(Read("TOPTEN.TXT"), PlainFile(TodayDate(), {{"LATE", "01-02-2011", "900"}, {"EARLY", "01-01-2011", "100"}}));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(BulletinFilesTest, MissingBulletinFolderEndsWithError76) {
  WriteUsers({{"PLAYER ONE", "07-14-1996", 1520}});
  // The scratch folder exists but the one inside it does not, so the plain bulletin cannot be
  // created there.
  Config.PlainBulletinPath = dir_ + "/no-such-folder/TOPTEN.TXT";
  Game.Phase = VisitPhase::Leaving;  // the visit is saved before the farewell
  // The statement runs in a child process, so the exit does not end the test program. The status
  // is 0 even after the error, which is why the log is checked as well; the child writes it in the
  // shared scratch directory, where it can be read afterwards.
  EXPECT_EXIT(
      {
        ErrorGuard guard(GuardKind::Bulletins);
        WriteTopTenBulletins();
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = Read("DRAVLEN.ERR");
  EXPECT_NE(log.find("UNEXPECTED ERROR: #"), std::string::npos) << log;
  EXPECT_NE(log.find("76"), std::string::npos) << log;
  EXPECT_NE(log.find("Error occured while reading your user file and writing the highscore files!"),
            std::string::npos)
      << log;
}

}  // namespace
