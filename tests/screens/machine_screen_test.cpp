// The machine picture and the key panel, byte for byte.
#include <gtest/gtest.h>

#include "game/screens/screens.h"
#include "tests/screens/screen_bytes.h"

namespace {

std::string S(std::string_view printed) { return Cp437(printed); }

// One row of the five empty card slots. The frame is in column 6 and two spaces follow, so the
// slots start at 9, 17, 25, 33 and 41, the columns ShowCard uses. The gaps are skipped with cursor
// moves instead of being painted.
std::string CabinetSlots(int row) {
  return S("\\e[" + std::to_string(row) + R"(;6H\e[1;36m▌  \e[36;47m)") +
         "     \x1b[3C     \x1b[3C     \x1b[3C     \x1b[3C     ";
}

// One row of the pay grid. From the frame in column 6 the cursor skips 15 columns to the first bar
// in 22; five cells of four then put the other bars at 27, 32, 37, 42 and 47.
std::string GridPart(int row) {
  return S("\\e[" + std::to_string(row) + R"(;6H\e[1;36m▌\e[15C\e[0;34m│)") + Rep(5, "    │");
}

// The whole picture in the order it is sent.
std::string ExpectedMachineScreen(const std::string& version) {
  std::string e;
  e += "\x1b[0m\x1b[2J\x1b[H";
  e += S(R"(\e[1;26H\e[0;1;36m▄▄▄)");
  // The version is the last thing sent in this row and the next row sets its own position, so its
  // length can't shift other parts.
  e += S(R"(\e[2;25H▐\e[30m███\e[36m▌\e[29C\e[0;36mDRAV-LEN  v)") + version;
  e += S(R"(\e[3;6H\e[1;36m█)") + Rep(19, "▀") + "   " + Rep(19, "▀") + S(R"(█\e[6C\e[0;34m┌)") + Rep(21, "─") + S("┐");
  e += S(R"(\e[4;6H\e[1;36m▌   \e[0;31mPROGRESSIVE JACKPOT: \e[0;31;41m)") + std::string(14, ' ') +
       S(R"(\e[3C\e[0;1;36m▐\e[6C\e[0;34m│  \e[33mHands Played...)") + "    " + S(R"(\e[34m│)");
  e += S(R"(\e[5;6H\e[1;36m▌\e[41C▐\e[6C\e[0;34m│  \e[0mToday:\e[13C\e[34m│)");
  e += CabinetSlots(6) + S(R"(\e[2C\e[0;1;36m▐\e[6C\e[0;34m│  \e[0mTotal:\e[13C\e[34m│)");
  e += CabinetSlots(7) + S(R"(\e[2C\e[0;1;36m▐\e[6C\e[0;34m└)") + Rep(21, "─") + S("┘");
  e += CabinetSlots(8) + S(R"(\e[2C\e[0;1;36m▐\e[6C\e[0;34m┌)") + Rep(21, "─") + S("┐");
  e += CabinetSlots(9) + S(R"(\e[2C\e[0;1;36m▐\e[6C\e[0;34m│\e[5C\e[31mCredits...\e[6C\e[34m│)");
  e += S(R"(\e[10;6H\e[1;36m▌  \e[1;30mHOLD1   HOLD2   HOLD3   HOLD4   HOLD5  \e[0;1;36m▐\e[6C\e[0;34m│   \e[34;47m)") +
       std::string(15, ' ') + S(R"(\e[3C\e[0;34m│)");
  e += S(R"(\e[11;6H\e[1;36m▌\e[41C▐\e[6C\e[0;34m└)") + Rep(21, "─") + S("┘");
  e += S(R"(\e[12;6H\e[1;36m▌\e[18C\e[0;35m1    2    3    4    5  \e[1;36m▐\e[6C\e[0;34m┌)") + Rep(21, "─") + S("┐");
  e += S(R"(\e[13;6H\e[1;36m▌ \e[1;35mCoins Played  \e[0;34m│)") + Rep(5, R"(\e[35mCoin\e[34m│)") +
       S(R"(\e[1;36m▐\e[6C\e[0;34m│\e[4C\e[1;33mWinnings...\e[6C\e[0;34m│)");
  e += GridPart(14) + S(R"(\e[1;36m▐\e[6C\e[0;34m│   \e[34;47m)") + std::string(15, ' ') + S(R"(\e[3C\e[0;34m│)");
  e += GridPart(15) + S(R"(\e[1;36m▐\e[6C\e[0;34m└)") + Rep(21, "─") + S("┘");
  e += GridPart(16) + S(R"(\e[1;36m▐)");
  // These rows set no colour before the left frame. It takes the bold cyan left by the right frame
  // of the row above, so the order of the rows matters here.
  for (int row = 17; row <= 23; ++row) {
    e += S("\\e[" + std::to_string(row) + R"(;6H▌\e[15C\e[0;34m│    │    │    │    │    │\e[1;36m▐)");
  }
  // The bottom edge spans 1 + 41 + 1 columns, 6 to 48, meeting the right frame above it. The final
  // reset keeps the cyan from leaking into later output.
  e += S(R"(\e[24;6H█)") + Rep(41, "▄") + S(R"(█\e[0m)");
  return e;
}

using MachineScreenTest = ScreenTest;

TEST_F(MachineScreenTest, PictureIsSentByteForByteInOrder) {
  DrawMachineScreen();
  EXPECT_EQ(Take(), ExpectedMachineScreen("2.7"));
}

TEST_F(MachineScreenTest, LongerVersionOnlyExtendsTheBanner) {
  Game.Version = "2.7 beta";
  DrawMachineScreen();
  EXPECT_EQ(Take(), ExpectedMachineScreen("2.7 beta"));
}

// The last row starts four columns further left because its label is longer: "ENTER " from column
// 55 and "1,2,3,4,5 " from column 51 both put the equal sign in column 61.
TEST_F(MachineScreenTest, KeyPanelLinesUpItsEqualSigns) {
  DrawKeyPanel();
  EXPECT_EQ(Take(), S(R"(\e[17;55H\e[0;1;37mENTER = \e[33mDeal/Draw)"
                      R"(\e[18;55H\e[0;1;37mSPACE = \e[33mInsert Coin)"
                      R"(\e[19;55H\e[0;1;37m    M = \e[33mMaximum Coins)"
                      R"(\e[20;55H\e[0;1;37m    C = \e[33mChange Machine)"
                      R"(\e[21;55H\e[0;1;37m    R = \e[33mRedraw Screen)"
                      R"(\e[22;55H\e[0;1;37m    I = \e[33mInstructions)"
                      R"(\e[23;55H\e[0;1;37m    Q = \e[33mQuit)"
                      R"(\e[24;51H\e[0;1;37m1,2,3,4,5 = \e[33mHold/Discard)"));
}

TEST_F(MachineScreenTest, SidePanelIsBlankedRowByRowFromColumn50) {
  ClearSidePanel();
  std::string expected;
  // The 27 spaces cover columns 50 to 76, which includes the last key row starting at 51. The
  // reset comes before the spaces so that they don't take over a background colour.
  for (int row = 17; row <= 24; ++row) expected += "\x1b[0m\x1b[" + std::to_string(row) + ";50H" + std::string(27, ' ');
  EXPECT_EQ(Take(), expected);
}

// Row 25 holds the sysop's status line on the console, so screen output must not position the
// cursor there.
TEST_F(MachineScreenTest, NothingEverAddressesRow25) {
  DrawMachineScreen();
  DrawKeyPanel();
  ClearSidePanel();
  DrawPayTable();
  ShowCredits();
  ShowHandsPlayed();
  ShowJackpot();
  ShowWinnings(0);
  ShowGameState(0);
  for (int pos = 1; pos <= 5; ++pos) {
    ShowCard(pos, "BK");
    ShowHold(pos);
    ShowCoins(pos, pos);
  }
  // One Take gathers the output of all the calls above, so a single search covers them.
  EXPECT_EQ(Take().find("\x1b[25;"), std::string::npos);
}

}  // namespace
