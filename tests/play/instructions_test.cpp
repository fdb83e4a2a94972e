// The instructions: PLAYER.DOC paged to the caller 23 lines at a time through
// the binary, and a missing PLAYER.DOC ending the program through its error
// log with the visit saved first.
#include <gtest/gtest.h>

#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// Green Q and yellow remainder mean a colour sequence interrupts this text in the raw byte stream,
// so the whole prompt is looked for only on the screen. Searches of the bytes use a fragment such
// as ">Quit".
const std::string PagePrompt = "Q>Quit  Any other key to continue...";
const std::string EndPrompt = "Press <ANY KEY> to continue...";

std::string Numbered(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Line %02d of the help", n);
  return text;
}

// The last line gets its line end too, so Doc(23) holds exactly 23 terminated lines and no stray
// 24th. Zero lines give an empty string.
std::string Doc(int lines, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += Numbered(n) + lineEnd;
  return text;
}

// Only the help file differs from the default setup. The visit still stands before the machine, so
// a test has to call ReachMachine before it sends I.
Visit Started(const std::string& doc) {
  VisitSetup setup;
  setup.playerDoc = doc;
  return Visit(setup);
}

// Row 24 is right when 23 lines fill one row each. A page with a wrapped line passes its own row.
void ExpectPagePrompt(Visit& v, int row = 24) {
  EXPECT_TRUE(v.S().Shows(row, 23, PagePrompt)) << v.S().Dump();
  const Cell q = v.S().At(row, 23);
  EXPECT_TRUE(q.fg == Green && q.bold) << "the Q of the page prompt";
  // Column 30 is the second blank between "Quit" and "Any" (the prompt starts at 23), so the
  // colour is read from a cell that shows no character.
  const Cell rest = v.S().At(row, 30);
  EXPECT_TRUE(rest.fg == Yellow && rest.bold) << "the rest of the page prompt";
}

// The end prompt alone at the top of an otherwise blank page, bold red.
void ExpectEndPromptAlone(Visit& v) {
  // RowIs compares the whole row, so nothing may stand beside the prompt. The 25 blanks put its
  // first letter in column 26, the cell checked for colour.
  EXPECT_TRUE(v.S().RowIs(1, std::string(25, ' ') + EndPrompt)) << v.S().Dump();
  const Cell p = v.S().At(1, 26);
  EXPECT_TRUE(p.fg == Red && p.bold) << "the end prompt's colour";
  for (int row = 2; row <= 25; ++row) EXPECT_TRUE(v.S().RowIs(row, "")) << "row " << row;
}

// `credits` is the balance after the coins went in: a new player's 200 with two coins inserted is
// passed as 198 and 2.
void ExpectMachineBack(Visit& v, long credits, int coins) {
  EXPECT_TRUE(v.S().Shows(24, 51, "1,2,3,4,5 = Hold/Discard")) << v.S().Dump();
  EXPECT_EQ(v.CreditsValue(), credits);
  EXPECT_EQ(v.CoinColumn(), coins);
  EXPECT_EQ(MachineOfTitle(v.TitleLine()), 'A');
  // The card area depends on the bet: with coins waiting the machine shows five backs, without any
  // it shows the idle message.
  if (coins > 0) {
    EXPECT_EQ(CardsText(v.Cards()), "BKBKBKBKBK");
  } else {
    EXPECT_EQ(v.Message(), "GAME OVER");
  }
}

TEST(Instructions, ExactlyTwentyThreeLinesFillOnePageThenTheEndPromptStandsAlone) {
  Visit v = Started(Doc(23));
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  // Two coins go in before the help opens, to prove that paging through it neither returns nor
  // takes them.
  v.Keys("  ");
  v.Key("I");
  for (int n = 1; n <= 23; ++n) EXPECT_TRUE(v.S().RowIs(n, Numbered(n))) << "row " << n;
  ExpectPagePrompt(v);
  EXPECT_EQ(v.S().At(1, 1).fg, White);
  EXPECT_FALSE(v.S().At(1, 1).bold) << "the page is white on black";
  // The screen alone would miss a line that was sent and then cleared, so the bytes after this
  // mark are searched as well.
  const size_t sent = v.P().CallerBytes().size();
  v.Key("x");
  ExpectEndPromptAlone(v);
  EXPECT_EQ(v.P().CallerBytes().find("Line", sent), std::string::npos) << "a line came back on the new page";
  v.Key(" ");
  ExpectMachineBack(v, 198, 2);
  // The coins left in before the help still play.
  const Dealt d = Deal(v);
  EXPECT_EQ(d.coins, 2);
  // Draw is an argument, so it has finished before ExpectPaidAsShown starts reading the settled
  // screen.
  ExpectPaidAsShown(v, d, Draw(v, d));
}

// An empty string still provides a PLAYER.DOC, only one with no lines. The missing file is a
// different case, made with reset().
TEST(Instructions, AnEmptyFileShowsOnlyTheEndPrompt) {
  Visit v = Started("");
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("I");
  ExpectEndPromptAlone(v);
  v.Key("x");
  ExpectMachineBack(v, 200, 0);
}

class QuitAtPagePrompt : public ::testing::TestWithParam<char> {};

// Thirty lines leave seven for a second page, so Q has something to skip. The bare "\n" line ends
// also check that the paging does not depend on "\r\n".
TEST_P(QuitAtPagePrompt, ReturnsToTheMachineAtOnce) {
  Visit v = Started(Doc(30, "\n"));
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("I");
  ExpectPagePrompt(v);
  EXPECT_TRUE(v.S().RowIs(23, Numbered(23)));
  // Marks the stream before the key, since the first page is already in it and only what follows Q
  // counts.
  const size_t sent = v.P().CallerBytes().size();
  v.Key(std::string(1, GetParam()));
  const std::string after = v.P().CallerBytes().substr(sent);
  EXPECT_EQ(after.find(EndPrompt), std::string::npos) << "the end prompt came after Q";
  EXPECT_EQ(after.find(Numbered(24)), std::string::npos) << "the next page came after Q";
  ExpectMachineBack(v, 200, 0);
  // A normal quit shows that the machine still takes keys after the help was left early.
  v.Quit();
}

INSTANTIATE_TEST_SUITE_P(Instructions, QuitAtPagePrompt, ::testing::Values('Q', 'q'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           // The parameter characters become words because googletest needs a
                           // distinct alphanumeric name for each instance.
                           return std::string(info.param == 'Q' ? "Upper" : "Lower");
                         });

// A line wider than the screen wraps but counts once; lines keep their own
// colour sequences.
TEST(Instructions, LongLinesCountOnceAndSequencesPassThrough) {
  std::string doc = std::string(200, 'w') + "\r\n" + "\x1b[1;33mYellow words\r\n";
  for (int n = 3; n <= 24; ++n) doc += Numbered(n) + "\r\n";
  Visit v = Started(doc);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const size_t start = v.P().CallerBytes().size();
  v.Key("I");
  const std::string page = v.P().CallerBytes().substr(start);
  const size_t prompt = page.find(">Quit");
  ASSERT_NE(prompt, std::string::npos) << "no page prompt after 23 lines, one of them 200 wide";
  EXPECT_NE(page.rfind(Numbered(23), prompt), std::string::npos);
  EXPECT_EQ(page.find(Numbered(24)), std::string::npos) << "line 24 was on the first page";
  // The wrapped line takes two rows: the prompt lands on row 25 and nothing
  // scrolls away.
  ExpectPagePrompt(v, 25);
  // Either of the first two rows of the long line satisfies this, as both are 80 times w.
  EXPECT_TRUE(v.S().RowIs(1, std::string(80, 'w'))) << v.S().Dump();
  // The row depends on how the long line wrapped, so the words are located rather than expected at
  // a fixed place.
  const auto yellow = v.S().Find("Yellow words");
  ASSERT_TRUE(yellow.has_value()) << v.S().Dump();
  const Cell y = v.S().At(yellow->row, yellow->col);
  EXPECT_TRUE(y.fg == Yellow && y.bold);
  v.Key("x");
  EXPECT_TRUE(v.S().RowIs(1, Numbered(24))) << v.S().Dump();
  // With 24 lines the second page holds one line and the end prompt follows on row 2. Only when no
  // line is left does it stand on row 1.
  EXPECT_TRUE(v.S().Shows(2, 26, EndPrompt));
  v.Key("x");
  ExpectMachineBack(v, 200, 0);
}

// The real help file of the distribution pages through to the end.
TEST(Instructions, TheShippedHelpFilePagesToTheEnd) {
  const std::string shipped = harness::WorkDir().Read(std::string(DRAVLEN_SOURCE_DIR) + "/examples/PLAYER.DOC");
  // An empty file would go straight to the end prompt, so the reading is checked before the
  // paging.
  ASSERT_FALSE(shipped.empty());
  Visit v = Started(shipped);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("I");
  int pages = 1;
  // The limit of 20 pages stops the loop if the end prompt never comes. Each round also requires
  // the page prompt on row 24, and `pages` starts at 1 for the page already shown.
  while (v.S().Find(EndPrompt) == std::nullopt && pages < 20) {
    ExpectPagePrompt(v);
    v.Key("x");
    ++pages;
  }
  EXPECT_TRUE(v.S().Find(EndPrompt).has_value());
  EXPECT_GE(pages, 2);
  v.Key("x");
  ExpectMachineBack(v, 200, 0);
}

// Without PLAYER.DOC the I key ends the program through DRAVLEN.ERR, but the
// hands played are saved first and no farewell is shown.
TEST(Instructions, MissingHelpFileEndsThroughTheLogWithTheVisitSaved) {
  VisitSetup setup;
  // No PLAYER.DOC is provided at all, unlike the empty string used above.
  setup.playerDoc.reset();
  setup.jackpotFile = " 20000 \r\n";
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("M");
  const Dealt d = Deal(v);
  ExpectPaidAsShown(v, d, Draw(v, d));
  // Taken after the hand is settled and before the next coins, so the saved money must be this
  // value less 2.
  const long credits = v.CreditsValue();
  v.Keys("  ");  // two coins in, not dealt: they are paid already
  const size_t sent = v.P().CallerBytes().size();
  v.P().SendCaller("I");
  ASSERT_TRUE(v.P().WaitForExit());
  EXPECT_EQ(v.P().ExitCode(), 0);

  // The error belongs on the sysop's console. The searches after it check that the caller got
  // neither the error nor any part of the farewell.
  const auto at = v.P().ConsoleScreen().Find("UNEXPECTED ERROR: # 53 ");
  EXPECT_TRUE(at.has_value()) << v.P().Describe();
  EXPECT_EQ(v.P().CallerBytes().find("UNEXPECTED", sent), std::string::npos) << "the caller was shown the error";
  EXPECT_EQ(v.P().CallerBytes().find("Thank you for playing", sent), std::string::npos);
  EXPECT_EQ(v.P().CallerBytes().find("Would you like to see", sent), std::string::npos);
  // The whole file is compared, line ends included, so any extra entry in the log fails too.
  EXPECT_EQ(v.Dir().Read("DRAVLEN.ERR"),
            "UNEXPECTED ERROR: # 53 \r\n"
            "Error occured while reading the PLAYER.DOC file!\r\n"
            "Make sure it still exists.  If not, get a new one from the compressed\r\n"
            "package of the game.\r\n");
  const auto players = v.Players();
  ASSERT_EQ(players.size(), 1u);
  // One hand was played by a new player, so both counters are 1. The two undealt coins are gone
  // from the money but count as no hand.
  EXPECT_EQ(RecordBytes(players[0]),
            RecordBytes(StoredPlayer{"JOHN DOE", TestDate, static_cast<int32_t>(credits - 2), 1, 1, 'N'}));
  const bool jackpotWon = IsJackpotLine('A', JudgeShown('A', v.Cards()), 5);
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), jackpotWon ? " 10000 \r\n" : " 20001 \r\n");
  EXPECT_FALSE(v.Dir().Exists("TOPTEN.ANS")) << "the bulletins belong to the farewell";
}

}  // namespace
}  // namespace play
