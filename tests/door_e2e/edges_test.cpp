// Whole visits at the edges a long-running BBS reaches: a jackpot, a
// player's money and hand counters at the 32-bit top, a speed line carrying
// an escape sequence, a negative purge period. Each visit must play and save
// like any other, and leave every other player's record as it was.
#include <ctime>
#include <functional>
#include <optional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

constexpr int32_t kTop = 2147483647;

// The date `days` before today as the child sees it (UTC): MM-DD-YYYY.
std::string DaysAgoUtc(int days) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&then, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &tm);
  return text;
}

// A read-out of the machine screen, blanks around it removed.
std::string Field(harness::Program& game, int row, int col, int width, Side side = Side::Caller) {
  const std::string text = game.ScreenOf(side).Text(row, col, width);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
std::string JackpotShown(harness::Program& game) { return Field(game, 4, 30, 14); }
std::string HandsTodayAllShown(harness::Program& game) { return Field(game, 5, 63, 10); }
std::string TotalHandsShown(harness::Program& game) { return Field(game, 6, 63, 10); }

// `hands` one-coin hands on machine A, each done once its "GAME OVER" or
// "WINNER!" is back (the counters may not move at the top).
::testing::AssertionResult PlayHandsToTheEnd(harness::Program& game, int hands) {
  for (int i = 0; i < hands; ++i) {
    auto pressed = Press(game, " ");
    if (!pressed) return pressed;
    auto cleared = game.WaitForText(Side::Caller, 12, 9, "         ");
    if (!cleared) return cleared << " (hand " << i + 1 << ")";
    for (const char* key : {"\r", "\r"}) {
      pressed = Press(game, key);
      if (!pressed) return pressed << " (hand " << i + 1 << ")";
    }
    auto over = game.WaitFor(
        [&] {
          const std::string state = game.CallerScreen().Text(12, 9, 9);
          return state == "GAME OVER" || state == " WINNER! ";
        },
        "the end of hand " + std::to_string(i + 1));
    if (!over) return over;
    auto waiting = game.WaitUntilWaiting();
    if (!waiting) return waiting;
  }
  return ::testing::AssertionSuccess();
}

struct EdgeVisit {
  const char* name = "";
  harness::ConfigLines config;
  std::string baud = "38400";
  std::string others;  // the other players' records, in file order, before JOHN DOE's
  std::optional<std::string> john;  // JOHN DOE's record before the visit, if he has one
  long jackpot = 12345;             // JACKPOT.DVL before the visit
  int hands = 2;
  // After the visit.
  long jackpotAfter = 12345 + 2;
  std::optional<int32_t> money;  // JOHN DOE's money, else what the credits field showed
  int32_t total = 2, today = 2;
  // Checks of the screens once the hands are played.
  std::function<void(harness::Program&)> screens = [](harness::Program&) {};
};

void PrintTo(const EdgeVisit& c, std::ostream* os) { *os << c.name; }

const std::string kOthers = RecordBytes("OTHER PLAYER", TodayUtc(), 900, 9, 9) +
                            RecordBytes("RICH PLAYER", TodayUtc(), kTop, kTop, 5);

std::vector<EdgeVisit> EdgeVisits() {
  std::vector<EdgeVisit> cases;
  {
    // Grows to the top on the first hand and stays there; the merge at the
    // end stops there too, and the file reads as any other jackpot.
    EdgeVisit c;
    c.name = "JackpotReachesTheTop";
    c.others = kOthers;
    c.jackpot = kTop - 1;
    c.hands = 3;
    c.jackpotAfter = kTop;
    c.total = c.today = 3;
    c.screens = [](harness::Program& game) { EXPECT_EQ(JackpotShown(game), "2147483647"); };
    cases.push_back(c);
  }
  {
    EdgeVisit c;
    c.name = "JackpotAtTheTop";
    c.others = kOthers;
    c.jackpot = kTop;
    c.jackpotAfter = kTop;
    c.screens = [](harness::Program& game) { EXPECT_EQ(JackpotShown(game), "2147483647"); };
    cases.push_back(c);
  }
  {
    // Single precision holds 2^31 for this money; the record keeps the top.
    EdgeVisit c;
    c.name = "MoneyAtTheTop";
    c.others = kOthers;
    c.john = RecordBytes("JOHN DOE", TodayUtc(), kTop, 40, 4);
    c.money = kTop;
    c.total = 42;
    c.today = 6;
    c.screens = [](harness::Program& game) { EXPECT_EQ(CreditsShown(game), "2.147484E+09"); };
    cases.push_back(c);
  }
  {
    EdgeVisit c;
    c.name = "HandCountersAtTheTop";
    c.others = kOthers;
    c.john = RecordBytes("JOHN DOE", TodayUtc(), 500, kTop, kTop);
    c.total = c.today = kTop;
    c.screens = [](harness::Program& game) {
      EXPECT_EQ(HandsTodayAllShown(game), "2147483647");
      EXPECT_EQ(TotalHandsShown(game), "2147483647");
    };
    cases.push_back(c);
  }
  {
    // DOOR.SYS line 2 with a title change and a clear for the sysop's
    // terminal: the status line shows the text without its control bytes.
    EdgeVisit c;
    c.name = "EscapeSequenceInTheSpeedLine";
    c.others = kOthers;
    c.baud = "38400\x1b]2;OWNED\x07\x1b[2J";
    c.hands = 1;
    c.jackpotAfter = 12346;
    c.total = c.today = 1;
    c.screens = [](harness::Program& game) {
      EXPECT_TRUE(game.ConsoleScreen().Shows(25, 1, "JOHN DOE  (38400]2;OWNED[2J)")) << game.Describe();
      for (const std::string& bytes : {game.ConsoleBytes(), game.CallerBytes()}) {
        EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
        EXPECT_EQ(bytes.find('\x07'), std::string::npos);
        EXPECT_EQ(bytes.find("\x1b[2J)"), std::string::npos);
      }
    };
    cases.push_back(c);
  }
  {
    // Players of today, of yesterday and of long ago all stay.
    EdgeVisit c;
    c.name = "NegativePurgePeriod";
    c.config.purgeDays = "-5";
    c.others = RecordBytes("LONG GONE", "01-01-2000", 70, 7, 7) + RecordBytes("TODAYS PLAYER", TodayUtc(), 80, 8, 8) +
               RecordBytes("YESTERDAYS PLAYER", DaysAgoUtc(1), 60, 6, 6);
    cases.push_back(c);
  }
  return cases;
}

class EdgeVisitTest : public ::testing::TestWithParam<EdgeVisit> {};

TEST_P(EdgeVisitTest, PlaysAndSavesLeavingTheOthersAsTheyWere) {
  const EdgeVisit& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir, c.config);
  harness::Caller caller;
  caller.baud = c.baud;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller);
  dir.Write("DRAVLEN.USR", c.others + c.john.value_or(""));
  dir.Write("JACKPOT.DVL", JackpotFile(c.jackpot));

  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(PlayHandsToTheEnd(game, c.hands));
  c.screens(game);
  const std::string credits = CreditsShown(game);
  ASSERT_TRUE(Press(game, "q"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
  ASSERT_TRUE(Press(game, "n"));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);

  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR")) << dir.Read("DRAVLEN.ERR");
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(c.jackpotAfter));
  const std::string users = dir.Read("DRAVLEN.USR");
  ASSERT_EQ(users.size(), c.others.size() + 73);
  EXPECT_EQ(users.substr(0, c.others.size()), c.others) << "another player's record changed";
  const auto mine = Records(users.substr(c.others.size()));
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].Trimmed(), "JOHN DOE");
  EXPECT_EQ(mine[0].lastPlayed, TodayUtc());
  if (c.money) {
    EXPECT_EQ(mine[0].money, *c.money);
  } else {
    EXPECT_EQ(std::to_string(mine[0].money), credits);
  }
  EXPECT_EQ(mine[0].totalHands, c.total);
  EXPECT_EQ(mine[0].handsToday, c.today);
  EXPECT_EQ(mine[0].deleted, 'N');
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeVisitTest, ::testing::ValuesIn(EdgeVisits()),
                         [](const auto& info) { return std::string(info.param.name); });

// The saved top is read back by the next visit: no error, the same values.
TEST(EdgeVisitAgain, TheNextVisitReadsTheTopBack) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  const std::string john = RecordBytes("JOHN DOE", TodayUtc(), kTop, kTop, kTop);
  dir.Write("DRAVLEN.USR", kOthers + john);
  dir.Write("JACKPOT.DVL", JackpotFile(kTop));
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    harness::Program game(SocketNode(dir));
    ASSERT_TRUE(PassTitle(game));
    EXPECT_EQ(JackpotShown(game), "2147483647");
    EXPECT_EQ(CreditsShown(game), "2.147484E+09");
    EXPECT_EQ(HandsTodayAllShown(game), "2147483647");
    EXPECT_EQ(TotalHandsShown(game), "2147483647");
    ASSERT_TRUE(Press(game, "q"));
    ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(game, "n"));
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR")) << dir.Read("DRAVLEN.ERR");
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(kTop));
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), kOthers + john);
  }
}

}  // namespace
}  // namespace doore2e
