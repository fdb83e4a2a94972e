// The screens that wait for keys, typed at through a real console and a
// caller on a socket (screens_probe): the title, the instructions pager and
// the farewell with its question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/runner.h"
#include "tests/harness/user_file.h"
#include "tests/harness/workdir.h"
#include "tests/screens/screen_bytes.h"

namespace {

using harness::Side;

// Sets up a probe run with a socket caller. The caller kind is given twice, to the harness in
// `options.caller` and to the probe as a last argument, and the two must agree.
harness::RunOptions ProbeOptions(const harness::WorkDir& dir, std::vector<std::string> args) {
  harness::RunOptions options;
  options.program = "screens_probe";
  options.args = std::move(args);
  options.workdir = dir.Path();
  options.caller = harness::CallerKind::Socket;
  options.args.push_back("caller=socket");
  return options;
}

// Types `key` on the caller's side once the probe waits for it.
::testing::AssertionResult Press(harness::Program& probe, const std::string& key) {
  // Waiting first ties the key to the prompt the test means to answer. A failed wait is returned
  // as it is, so ASSERT_TRUE prints its reason.
  auto waiting = probe.WaitUntilWaiting();
  if (!waiting) return waiting;
  probe.SendCaller(key);
  return ::testing::AssertionSuccess();
}

// Sent from column 1, the move of 22 puts the Q in column 23. There is no line end, so the cursor
// stays on the prompt's row.
const std::string PagePrompt = "\x1b[22C\x1b[1;32mQ\x1b[1;33m>Quit  Any other key to continue...";
// Going back 79 columns reaches column 1 from anywhere on an 80-column row, and 25 to the right
// then gives column 26.
const std::string EndPrompt = "\x1b[0;1;31m\x1b[79D\x1b[25CPress <ANY KEY> to continue...\r\n";
// The first page clears and then sets the colour, while later pages set the colour first. The
// bytes are compared exactly, so the two orders need separate constants.
const std::string FirstClear = "\x1b[2J\x1b[H\x1b[0;37m";
const std::string PageClear = "\x1b[0;37m\x1b[2J\x1b[H";
// Marks that the screen came back to the probe; the missing-file test relies on its absence.
const std::string Returned = "\x1b[24;1H\x1b[0mRETURNED";

// Both ends are included, so Numbered(24, 46) is a full page of 23 lines. `end` varies the line
// ends in the input file, while the expected output keeps the default CR LF.
std::string Numbered(int from, int to, const std::string& end = "\r\n") {
  std::string out;
  for (int i = from; i <= to; ++i) out += "LINE " + std::to_string(i) + end;
  return out;
}

// `keys` has to match the number of waits: with a key too many a Press finds nobody waiting, and
// with one too few the probe never gets to its end.
struct PagerCase {
  const char* title;
  std::string file;              // PLAYER.DOC
  std::vector<std::string> keys; // one per wait
  std::string sent;              // everything the caller receives
};

std::vector<PagerCase> PagerCases() {
  const std::string longLine(200, 'W');
  return {
      {"Empty", "", {"x"}, FirstClear + EndPrompt + Returned},
      {"ExactlyOnePage",
       Numbered(1, 23),
       {"x", "x"},
       FirstClear + Numbered(1, 23) + PagePrompt + PageClear + EndPrompt + Returned},
      {"QuitWithUpperQ", Numbered(1, 30), {"Q"}, FirstClear + Numbered(1, 23) + PagePrompt + Returned},
      {"QuitWithLowerQ",
       Numbered(1, 50),
       {" ", "q"},
       FirstClear + Numbered(1, 23) + PagePrompt + PageClear + Numbered(24, 46) + PagePrompt + Returned},
      // LF, CR and CR LF ends all end a line; a long line is still one line
      {"AnyLineEndAndLongLines",
       Numbered(1, 10, "\n") + longLine + "\r" + Numbered(12, 23, "\r") + "LAST",
       {"\r", "k"},
       FirstClear + Numbered(1, 10) + longLine + "\r\n" + Numbered(12, 23) + PagePrompt + PageClear + "LAST\r\n" +
           EndPrompt + Returned},
      {"OwnAnsiKept",
       "\x1b[1;31mRED\x1b[0m\r\n",
       {"x"},
       FirstClear + "\x1b[1;31mRED\x1b[0m\r\n" + EndPrompt + Returned},
  };
}

class PagerTest : public ::testing::TestWithParam<PagerCase> {};

TEST_P(PagerTest, PagesOf23LinesWithTheirPrompts) {
  const PagerCase& c = GetParam();
  harness::WorkDir dir;
  // The file has to be in place before the probe starts, because the pager reads it from the work
  // directory.
  dir.Write("PLAYER.DOC", c.file);
  harness::Program probe(ProbeOptions(dir, {"instructions"}));
  for (const std::string& key : c.keys) ASSERT_TRUE(Press(probe, key));
  ASSERT_TRUE(probe.WaitForExit());
  EXPECT_EQ(probe.ExitCode(), 0);
  // Compared after the exit, so stray output following the last key would fail the test too.
  EXPECT_EQ(probe.CallerBytes(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Files, PagerTest, ::testing::ValuesIn(PagerCases()),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(PagerScreenTest, PagePromptUnderLine23AndEndPromptAloneOnANewPage) {
  harness::WorkDir dir;
  dir.Write("PLAYER.DOC", Numbered(1, 23));
  harness::Program probe(ProbeOptions(dir, {"instructions"}));
  ASSERT_TRUE(probe.WaitForText(Side::Caller, 24, 23, "Q>Quit  Any other key to continue..."));
  harness::Screen& screen = probe.CallerScreen();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.RowText(row), "LINE " + std::to_string(row));
  // Dos() values here are the ANSI colour digit, plus 8 for bold: 1;32 gives 2 + 8 = 10, and 1;33
  // gives 3 + 8 = 11.
  EXPECT_EQ(screen.At(24, 23).Dos(), 10);  // bold green Q
  EXPECT_EQ(screen.At(24, 24).Dos(), 11);  // the rest bold yellow
  ASSERT_TRUE(Press(probe, "x"));
  // The end prompt stands in row 1 because the page was cleared and the file had no line left to
  // print.
  ASSERT_TRUE(probe.WaitForText(Side::Caller, 1, 26, "Press <ANY KEY> to continue..."));
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(probe.CallerScreen().RowText(row), "") << row;
  EXPECT_EQ(probe.CallerScreen().At(1, 26).Dos(), 9);
  // the sysop sees the same page
  EXPECT_TRUE(probe.WaitForText(Side::Console, 1, 26, "Press <ANY KEY> to continue..."));
  ASSERT_TRUE(Press(probe, "x"));
  ASSERT_TRUE(probe.WaitForExit());
}

// PLAYER.DOC is deliberately not written. The probe then ends by itself without a key and with
// exit code 0, but control never returns to the code that prints RETURNED.
TEST(PagerScreenTest, MissingFileEndsThroughTheErrorLog) {
  harness::WorkDir dir;
  harness::Program probe(ProbeOptions(dir, {"instructions"}));
  ASSERT_TRUE(probe.WaitForExit());
  EXPECT_EQ(probe.ExitCode(), 0);
  EXPECT_EQ(probe.CallerBytes().find("RETURNED"), std::string::npos);
  const std::vector<std::string> log = dir.Lines("DRAVLEN.ERR");
  // An ASSERT, since the lines below index four entries and a shorter log would be read out of
  // bounds.
  ASSERT_EQ(log.size(), 4u) << dir.Read("DRAVLEN.ERR");
  EXPECT_EQ(log[0], "UNEXPECTED ERROR: # 53 ");
  EXPECT_EQ(log[1], "Error occured while reading the PLAYER.DOC file!");
  EXPECT_EQ(log[2], "Make sure it still exists.  If not, get a new one from the compressed");
  EXPECT_EQ(log[3], "package of the game.");
}

// The title as a caller sees it (rows 1-15), with our credit and contact lines.
const char* const TitlePicture[] = {
    "",
    "                   █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█",
    "                   ▌             DRAV-LEN   v2.7            ▐",
    "                   ▌                                        ▐",
    "                   ▌        A Video Poker Simulation        ▐",
    "                   ▌                                        ▐",
    "                   ▌      DRAVLEN v2.7, a video poker door  ▐",
    "                   ▌                                        ▐",
    "                   ▌    For help, news and new releases,    ▐",
    "                   ▌    read the README file that comes     ▐",
    "                   ▌     with the game's distribution.      ▐",
    "                   █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█",
    "",
    "",
    "                        Press [ANY KEY] to continue...",
};

TEST(TitleScreenTest, FramedTitleForTheCallerStatusLineForTheSysopOnly) {
  harness::WorkDir dir;
  // The name fills 20 characters, and the status line is expected to show it whole, followed by
  // the baud rate.
  harness::Program probe(ProbeOptions(dir, {"title", "name=ABCDEFGHIJKLMNOPQRST", "baud=2400"}));
  // Caller and console are separate screens, so each is awaited before its cells are read. The
  // status line is awaited as well, as it is not part of the title text.
  ASSERT_TRUE(probe.WaitForText(Side::Caller, 15, 25, "Press [ANY KEY] to continue..."));
  ASSERT_TRUE(probe.WaitForText(Side::Console, 15, 25, "Press [ANY KEY] to continue..."));
  ASSERT_TRUE(probe.WaitForText(Side::Console, 25, 76, "min."));
  harness::Screen& caller = probe.CallerScreen();
  // Rows count from 1 and the array from 0, so row 2 is compared with TitlePicture[1].
  for (int row = 1; row <= 15; ++row) EXPECT_EQ(caller.RowText(row), TitlePicture[row - 1]) << "row " << row;
  EXPECT_EQ(caller.RowText(25), "");
  EXPECT_EQ(caller.At(2, 20).Dos(), 12);   // bold blue frame
  EXPECT_EQ(caller.At(12, 61).Dos(), 12);
  EXPECT_EQ(caller.At(3, 34).Dos(), 6);    // cyan banner
  EXPECT_EQ(caller.At(5, 29).Dos(), 1);    // red subtitle
  EXPECT_EQ(caller.At(7, 27).Dos(), 11);   // bold yellow credit line
  EXPECT_EQ(caller.At(15, 25).Dos(), 9);   // Press: bold red
  EXPECT_EQ(caller.At(15, 31).Dos(), 14);  // [ bold cyan
  EXPECT_EQ(caller.At(15, 32).Dos(), 11);  // ANY KEY bold yellow

  harness::Screen& console = probe.ConsoleScreen();
  EXPECT_TRUE(console.Shows(25, 1, "ABCDEFGHIJKLMNOPQRST  (2400)")) << console.Dump();
  EXPECT_TRUE(console.Shows(25, 76, "min.")) << console.Dump();
  // The status line is black on white. Column 50 lies between the name and the minutes, so its
  // background shows that the bar runs on through the gap.
  EXPECT_EQ(console.At(25, 1).fg, 0);
  EXPECT_EQ(console.At(25, 1).bg, 7);
  EXPECT_EQ(console.At(25, 50).bg, 7);
  for (int row = 1; row <= 15; ++row) EXPECT_EQ(console.RowText(row), TitlePicture[row - 1]) << "console row " << row;
  // Searching the raw bytes is stricter than looking at the screen: status text that was sent and
  // later overwritten would still be found.
  EXPECT_EQ(probe.CallerBytes().find("ABCDEFGHIJ"), std::string::npos);
  EXPECT_EQ(probe.CallerBytes().find("min."), std::string::npos);

  ASSERT_TRUE(Press(probe, "z"));
  ASSERT_TRUE(probe.WaitForExit());
  EXPECT_NE(probe.CallerBytes().find("RETURNED"), std::string::npos);
}

// The farewell after the visit was saved: DRAVLEN.USR of two players.
class FarewellTest : public ::testing::Test {
 protected:
  // The user file is simply the records back to back. The two balances are far apart, so the order
  // in the bulletin is clear: WINNER first, LOSER second.
  void SetUp() override {
    std::string users;
    users += Record("WINNER", 5000);
    users += Record("LOSER", 10);
    dir.Write("DRAVLEN.USR", users);
  }
  static std::string Record(const std::string& name, int money) {
    return harness::RecordBytes(name, "07-14-1996", money);
  }
  // The question in the side panel, once the probe waits on it.
  ::testing::AssertionResult QuestionShown(harness::Program& probe) {
    // Waits for the lowest line of the question, then checks the two above it without waiting, so
    // these must already be on screen by then.
    auto shown = probe.WaitForText(Side::Caller, 19, 63, "(Y/N)");
    if (!shown) return shown;
    harness::Screen& s = probe.CallerScreen();
    if (!s.Shows(17, 55, "Would you like to see")) return ::testing::AssertionFailure() << s.Dump();
    if (!s.Shows(18, 58, "the HighScores?")) return ::testing::AssertionFailure() << s.Dump();
    return ::testing::AssertionSuccess();
  }
  // `column` is where the "Now returning" line starts, which depends on the length of the BBS
  // name. The line above it is fixed: "Thank you for playing " has 22 characters, so DRAVLEN!
  // starts at 25 + 22 = 47.
  void ExpectFarewellScreen(harness::Program& probe, int column) {
    harness::Screen& s = probe.CallerScreen();
    EXPECT_TRUE(s.Shows(5, 25, "Thank you for playing DRAVLEN!")) << s.Dump();
    EXPECT_EQ(s.At(5, 25).Dos(), 13);
    EXPECT_EQ(s.At(5, 47).Dos(), 10);
    EXPECT_TRUE(s.Shows(7, column, "Now returning you to Harness BBS!")) << s.Dump();
    EXPECT_EQ(s.At(7, column).Dos(), 14);
    // Rows 17 to 19 held the question, so finding them blank shows that the screen was cleared
    // before the farewell.
    for (int row : {1, 2, 3, 4, 6, 8, 17, 18, 19, 24}) EXPECT_EQ(s.RowText(row), "") << row;
  }
  harness::WorkDir dir;
};

TEST_F(FarewellTest, AnswerNoGoesToTheFarewellScreen) {
  harness::Program probe(ProbeOptions(dir, {"farewell"}));
  ASSERT_TRUE(QuestionShown(probe));
  ASSERT_TRUE(Press(probe, "x"));  // not an answer
  // This Press succeeds only if the probe is waiting again, which shows that "x" left the question
  // open.
  ASSERT_TRUE(Press(probe, "n"));
  ASSERT_TRUE(probe.WaitForExit());
  EXPECT_EQ(probe.ExitCode(), 0);
  // "Harness BBS" has 11 characters and integer division gives 5, so the line starts in column 24.
  ExpectFarewellScreen(probe, 29 - 11 / 2);
  // The bulletin file is written even when the player declines to see it; just the display is
  // skipped.
  EXPECT_NE(dir.Read("TOPTEN.ASC").find("WINNER"), std::string::npos);
  EXPECT_EQ(probe.CallerBytes().find("TOP TEN"), std::string::npos);
}

TEST_F(FarewellTest, AnswerYesShowsTheAnsiBulletinAsWritten) {
  harness::Program probe(ProbeOptions(dir, {"farewell"}));
  ASSERT_TRUE(QuestionShown(probe));
  ASSERT_TRUE(Press(probe, "Y"));
  ASSERT_TRUE(probe.WaitForText(Side::Caller, 20, 26, "Press <ANY KEY> to continue..."));
  const std::string bulletin = dir.Read("TOPTEN.ANS");
  // With 19 lines in the file, the prompt that follows lands in row 20, where the wait above found
  // it.
  ASSERT_EQ(dir.Lines("TOPTEN.ANS").size(), 19u);
  // The file must reach the caller unchanged between the clear and the prompt. The 25 spaces put
  // the prompt in column 26.
  const std::string shown = "\x1b[0m\x1b[2J\x1b[H" + bulletin + "\x1b[1;31m" + std::string(25, ' ') +
                            "Press <ANY KEY> to continue...";
  EXPECT_NE(probe.CallerBytes().find(shown), std::string::npos);
  harness::Screen& s = probe.CallerScreen();
  EXPECT_TRUE(s.Shows(9, 1, " │  1  WINNER")) << s.Dump();
  EXPECT_TRUE(s.Shows(10, 1, " │  2  LOSER")) << s.Dump();
  EXPECT_EQ(s.At(9, 8).Dos(), 12);  // entries bold blue
  ASSERT_TRUE(Press(probe, "k"));
  ASSERT_TRUE(probe.WaitForExit());
  ExpectFarewellScreen(probe, 24);
}

TEST_F(FarewellTest, HangUpDuringTheQuestionStillSaysGoodbyeOnce) {
  harness::Program probe(ProbeOptions(dir, {"farewell"}));
  ASSERT_TRUE(QuestionShown(probe));
  // Makes sure the hang-up arrives while the question is waiting for a key, not while it is being
  // drawn.
  ASSERT_TRUE(probe.WaitUntilWaiting());
  probe.HangUpCaller();
  ASSERT_TRUE(probe.WaitForExit());
  EXPECT_EQ(probe.ExitCode(), 0);
  // The caller is gone, so the farewell is looked for on the console.
  EXPECT_TRUE(probe.ConsoleScreen().Shows(5, 25, "Thank you for playing DRAVLEN!")) << probe.ConsoleScreen().Dump();
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));  // nothing saved a second time
}

TEST_F(FarewellTest, TimedOutSkipsTheQuestionAndCentresOnTheBbsName) {
  const struct {
    const char* bbs;
    // The start column is 29 minus half the name length, rounded down: six and seven characters
    // both give 29 - 3 = 26, and an empty name gives 29. The padded name also gives 26, so its
    // outer spaces don't count for centring, though they are still sent.
    int column;
  } cases[] = {{"bbs=SIXSIX", 26}, {"bbs=SEVENSE", 26}, {"bbs=", 29}, {"bbs=  PADDED  ", 26}};
  for (const auto& c : cases) {
    harness::Program probe(ProbeOptions(dir, {"farewell", "timedout=1", c.bbs}));
    ASSERT_TRUE(probe.WaitForExit());
    // Drops the "bbs=" prefix and keeps any spaces, as the expected text contains the name
    // untrimmed.
    const std::string bbs = std::string(c.bbs).substr(4);
    // No key is pressed in this test, and the exact comparison rules out any trace of the
    // question.
    EXPECT_EQ(probe.CallerBytes(),
              "\x1b[0m\x1b[2J\x1b[H\x1b[5;25H\x1b[1;35mThank you for playing \x1b[32mDRAVLEN!\x1b[7;" +
                  std::to_string(c.column) + "H\x1b[36mNow returning you to " + bbs + "!")
        << c.bbs;
  }
}

}  // namespace
