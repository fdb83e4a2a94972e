// The title screen through the binary: what the caller sees, the sysop's
// status line, and a caller with too little time sent away from it.
#include <gtest/gtest.h>

#include "tests/play/visit.h"

namespace play {
namespace {

const std::string TitlePrompt = "Press [ANY KEY] to continue...";
const std::string OutOfTimeText = "You are out of Time!  You may play again when you have more time!";

// The frame, banner, subtitle and prompt of the title on `s`.
void ExpectTitle(const Screen& s) {
  // One corner, 40 bars and one corner span columns 20-61, which is where the side bars are looked
  // for below.
  EXPECT_TRUE(s.Shows(2, 20, "█" + Repeat(40, "▀") + "█")) << s.Dump();
  for (int row = 3; row <= 11; ++row) {
    EXPECT_EQ(s.At(row, 20).glyph, "▌") << "row " << row;
    EXPECT_EQ(s.At(row, 61).glyph, "▐") << "row " << row;
    const Cell right = s.At(row, 61);
    EXPECT_TRUE(right.fg == Blue && right.bold) << "row " << row;
  }
  EXPECT_TRUE(s.Shows(12, 20, "█" + Repeat(40, "▄") + "█"));
  EXPECT_TRUE(s.Shows(3, 34, "DRAV-LEN   v2.7"));
  EXPECT_EQ(s.At(3, 34).fg, Cyan);
  EXPECT_FALSE(s.At(3, 34).bold);
  EXPECT_TRUE(s.Shows(5, 29, "A Video Poker Simulation"));
  EXPECT_EQ(s.At(5, 29).fg, Red);
  EXPECT_TRUE(s.RowIs(13, "")) << "row 13 stays empty";
  EXPECT_TRUE(s.Shows(15, 25, TitlePrompt));
  // Each pair is a column where the prompt changes colour. With the P in column 25, the opening
  // bracket is in 31, ANY KEY starts in 32, the closing bracket is in 39 and "to" starts in 41.
  // Moving or rewording the prompt means recounting these.
  const int colours[][2] = {{25, Red}, {31, Cyan}, {32, Yellow}, {39, Cyan}, {41, Red}};
  for (const auto& [col, fg] : colours) {
    EXPECT_EQ(s.At(15, col).fg, fg) << "prompt col " << col;
    EXPECT_TRUE(s.At(15, col).bold) << "prompt col " << col;
  }
}

TEST(TitleScreen, TwentyCharacterNameAndSpeedOnTheStatusLineOnly) {
  VisitSetup setup;
  setup.firstName = "ABCDEFGHIJ";
  setup.lastName = "KLMNOPQRS";  // 20 characters with the blank
  setup.baud = "2400";
  Visit v(setup);
  v.Start();
  ASSERT_TRUE(v.TitleShown());
  ASSERT_TRUE(v.P().WaitForText(Side::Console, 25, 76, "min."));
  // The console is a second terminal with its own stream, so the title must have arrived there too
  // before both screens are compared.
  ASSERT_TRUE(v.P().WaitForText(Side::Console, 15, 25, TitlePrompt));
  ExpectTitle(v.P().CallerScreen());
  ExpectTitle(v.P().ConsoleScreen());
  const Screen& console = v.P().ConsoleScreen();
  const std::string head = "ABCDEFGHIJ KLMNOPQRS  (2400)";
  ASSERT_EQ(head.size(), 28u);
  EXPECT_TRUE(console.Shows(25, 1, head)) << console.Dump();
  // The 28 characters of the head end in column 28, so columns 29-69 make 41 blanks before the
  // minutes.
  EXPECT_EQ(console.Text(25, 29, 41), std::string(41, ' '));
  const std::string minutes = console.Text(25, 70, 5);
  // The length is tested first so that minutes[2] exists when it is read.
  EXPECT_TRUE(minutes.size() == 5 && minutes[2] == '.' && std::atof(minutes.c_str()) > 59.0 &&
              std::atof(minutes.c_str()) <= 60.0)
      << "minutes '" << minutes << "'";
  EXPECT_EQ(console.Text(25, 75, 6), " min. ");
  EXPECT_EQ(console.BackgroundPicture(25, 1, 80), std::string(80, '7'));
  EXPECT_EQ(v.P().CallerScreen().RowText(25), "");
  EXPECT_EQ(v.P().CallerBytes().find("KLMNOPQRS"), std::string::npos) << "the status line reached the caller";
}

// Four minutes left: the title shows, then the out-of-time message, and the
// visit is saved and ended without a key pressed.
TEST(TitleScreen, LessThanFiveMinutesLeftIsSentAwayWithoutAKey) {
  VisitSetup setup;
  setup.seconds = 240;
  // The record is a day old and has 6 hands for that day, so the check at the end can tell whether
  // the daily count went back to 0 while the total of 77 stayed.
  setup.players = {StoredPlayer{"JOHN DOE", DayBeforeTestDate, 345, 77, 6, 'N'}};
  setup.jackpotFile = " 13000 \r\n";
  Visit v(setup);
  v.Start();
  // No key has been sent, so a program that waited at the prompt would run into this limit.
  ASSERT_TRUE(v.P().WaitForExit(30));
  EXPECT_EQ(v.P().ExitCode(), 0);
  const std::string& bytes = v.P().CallerBytes();
  // The order is read from the byte stream because the message clears the screen, and the title is
  // gone from it by then.
  const size_t title = bytes.find("to continue...");
  const size_t away = bytes.find(OutOfTimeText);
  ASSERT_NE(title, std::string::npos) << "no title screen";
  ASSERT_NE(away, std::string::npos) << v.P().Describe();
  EXPECT_LT(title, away);
  // Clear the screen, home the cursor, go to row 10, column 7, then reset and set bold magenta.
  // The search needs these sequences directly before the text, with nothing between.
  EXPECT_NE(bytes.find("\x1b[2J\x1b[H\x1b[10;7H\x1b[0;1;35m" + OutOfTimeText), std::string::npos);
  EXPECT_EQ(bytes.find("Hold/Discard"), std::string::npos) << "the machine was drawn";
  EXPECT_NE(bytes.find("Thank you for playing"), std::string::npos);
  // Nothing was played: the record keeps its money and counts, dated today
  // with no hands today.
  const auto players = v.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(RecordBytes(players[0]), RecordBytes(StoredPlayer{"JOHN DOE", TestDate, 345, 77, 0, 'N'}));
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), " 13000 \r\n");
}

// Local play asks the name; a name not on file is confirmed, "n" asks again.
TEST(TitleScreen, LocalLoginAsksAgainAfterNo) {
  VisitSetup setup;
  setup.local = true;
  Visit v(setup);
  v.Start();
  Program& p = v.P();
  ASSERT_TRUE(p.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
  v.Key("MARY SMITH\r");
  ASSERT_TRUE(p.WaitForTextAnywhere(Side::Console, "MARY SMITH does not appear in the user file!"));
  ASSERT_TRUE(p.WaitForTextAnywhere(Side::Console, "Use this name? (Y/N)"));
  // A key that is neither y nor n must leave the question standing.
  v.Key("x");
  EXPECT_TRUE(p.ConsoleScreen().Find("Use this name? (Y/N)").has_value());
  v.Key("n");
  ASSERT_TRUE(p.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
  EXPECT_FALSE(p.ConsoleScreen().Find("MARY SMITH").has_value()) << "the screen was not cleared";
  v.Key("JOHN DOE\r");
  ASSERT_TRUE(p.WaitForTextAnywhere(Side::Console, "Use this name? (Y/N)"));
  v.Key("y");
  ASSERT_TRUE(v.TitleShown());
  ExpectTitle(p.ConsoleScreen());
  EXPECT_TRUE(p.ConsoleScreen().Shows(25, 1, "JOHN DOE  (LOCAL)"));
  v.Key("x");
  ASSERT_TRUE(p.WaitForText(Side::Console, 24, 51, "1,2,3,4,5 = Hold/Discard"));
  // Lets the program come to rest after drawing the machine before the keys that quit are sent.
  ASSERT_TRUE(v.Settle());
  v.Quit();
  const auto players = v.Players();
  // A single record shows that the name answered with "n" was not stored.
  ASSERT_EQ(players.size(), 1u);
  // A new player is saved with 200 credits, no hands played and the date of the test.
  EXPECT_EQ(RecordBytes(players[0]), RecordBytes(StoredPlayer{"JOHN DOE", TestDate, 200, 0, 0, 'N'}));
}

}  // namespace
}  // namespace play
