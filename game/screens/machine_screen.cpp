// The static machine picture: the cabinet on the left, the three boxed
// read-outs on the right, and the key help of the side panel.
//
// Colours carry over from one string to the next (rows 17-23 of the cabinet
// start with no colour code of their own and inherit the bold cyan of the row
// before), so the strings go out in exactly this order.
#include "game/screens/screens.h"

#include "common/numbers.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screen_text.h"

using namespace glyph;

namespace {

std::string Row(int row) { return CursorTo(row, 6); }

// Right-hand box pieces, from the cabinet's right edge on.
std::string BoxTop() { return "\x1b[6C\x1b[0;34m" + TopLeft + Repeat(21, HLine) + TopRight; }
std::string BoxBottom() { return "\x1b[6C\x1b[0;34m" + BottomLeft + Repeat(21, HLine) + BottomRight; }

// Rows 6-9: the cabinet edge and the five white card slots.
std::string CardSlotRow(int row) {
  std::string slots;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) slots += "\x1b[3C";
    slots += "     ";
  }
  return Row(row) + "\x1b[1;36m" + LeftHalf + "  \x1b[36;47m" + slots + "\x1b[2C\x1b[0;1;36m" + RightHalf;
}

// Rows 14-16: the cabinet edge and the blue separators of the pay grid.
std::string GridRow(int row) {
  return Row(row) + "\x1b[1;36m" + LeftHalf + "\x1b[15C\x1b[0;34m" + VLine + Repeat(5, "    " + VLine);
}

// Rows 17-23: as the grid rows, but inheriting the cabinet colour.
std::string PlainGridRow(int row) {
  return Row(row) + LeftHalf + "\x1b[15C\x1b[0;34m" + VLine + Repeat(5, "    " + VLine) + "\x1b[1;36m" + RightHalf;
}

}  // namespace

void DrawMachineScreen() {
  SendText("\x1b[0m");
  ClearLocal();
  SendRemote(RemoteClear);
  ForgetJackpotField();

  SendText("\x1b[1;26H\x1b[0;1;36m" + Repeat(3, LowerHalf));
  SendText("\x1b[2;25H" + RightHalf + "\x1b[30m" + Repeat(3, FullBlock) + "\x1b[36m" + LeftHalf +
           "\x1b[29C\x1b[0;36mDRAV-LEN  v" + Game.Version);
  SendText(Row(3) + "\x1b[1;36m" + FullBlock + Repeat(19, UpperHalf) + "   " + Repeat(19, UpperHalf) + FullBlock +
           BoxTop());
  SendText(Row(4) + "\x1b[1;36m" + LeftHalf + "   \x1b[0;31mPROGRESSIVE JACKPOT: \x1b[0;31;41m" +
           std::string(14, ' ') + "\x1b[3C\x1b[0;1;36m" + RightHalf + "\x1b[6C\x1b[0;34m" + VLine +
           "  \x1b[33mHands Played...    \x1b[34m" + VLine);
  ClockTick(1);

  SendText(Row(5) + "\x1b[1;36m" + LeftHalf + "\x1b[41C" + RightHalf + "\x1b[6C\x1b[0;34m" + VLine +
           "  \x1b[0mToday:\x1b[13C\x1b[34m" + VLine);
  SendText(CardSlotRow(6) + "\x1b[6C\x1b[0;34m" + VLine + "  \x1b[0mTotal:\x1b[13C\x1b[34m" + VLine);
  SendText(CardSlotRow(7) + BoxBottom());
  SendText(CardSlotRow(8) + BoxTop());
  ClockTick(1);

  SendText(CardSlotRow(9) + "\x1b[6C\x1b[0;34m" + VLine + "\x1b[5C\x1b[31mCredits...\x1b[6C\x1b[34m" + VLine);
  SendText(Row(10) + "\x1b[1;36m" + LeftHalf + "  \x1b[1;30mHOLD1   HOLD2   HOLD3   HOLD4   HOLD5  \x1b[0;1;36m" +
           RightHalf + "\x1b[6C\x1b[0;34m" + VLine + "   \x1b[34;47m" + std::string(15, ' ') + "\x1b[3C\x1b[0;34m" +
           VLine);
  SendText(Row(11) + "\x1b[1;36m" + LeftHalf + "\x1b[41C" + RightHalf + BoxBottom());
  SendText(Row(12) + "\x1b[1;36m" + LeftHalf + "\x1b[18C\x1b[0;35m1    2    3    4    5  \x1b[1;36m" + RightHalf +
           BoxTop());
  ClockTick(1);

  SendText(Row(13) + "\x1b[1;36m" + LeftHalf + " \x1b[1;35mCoins Played  \x1b[0;34m" + VLine +
           Repeat(5, "\x1b[35mCoin\x1b[34m" + VLine) + "\x1b[1;36m" + RightHalf + "\x1b[6C\x1b[0;34m" + VLine +
           "\x1b[4C\x1b[1;33mWinnings...\x1b[6C\x1b[0;34m" + VLine);
  SendText(GridRow(14) + "\x1b[1;36m" + RightHalf + "\x1b[6C\x1b[0;34m" + VLine + "   \x1b[34;47m" +
           std::string(15, ' ') + "\x1b[3C\x1b[0;34m" + VLine);
  SendText(GridRow(15) + "\x1b[1;36m" + RightHalf + BoxBottom());
  SendText(GridRow(16) + "\x1b[1;36m" + RightHalf);
  ClockTick(1);

  for (int row = 17; row <= 20; ++row) SendText(PlainGridRow(row));
  ClockTick(1);

  for (int row = 21; row <= 23; ++row) SendText(PlainGridRow(row));
  SendText(Row(24) + FullBlock + Repeat(41, LowerHalf) + FullBlock + "\x1b[0m");
  ClockTick(1);
}

void DrawKeyPanel() {
  static const char* const Lines[8] = {
      "\x1b[17;55H\x1b[0;1;37mENTER = \x1b[33mDeal/Draw",
      "\x1b[18;55H\x1b[0;1;37mSPACE = \x1b[33mInsert Coin",
      "\x1b[19;55H\x1b[0;1;37m    M = \x1b[33mMaximum Coins",
      "\x1b[20;55H\x1b[0;1;37m    C = \x1b[33mChange Machine",
      "\x1b[21;55H\x1b[0;1;37m    R = \x1b[33mRedraw Screen",
      "\x1b[22;55H\x1b[0;1;37m    I = \x1b[33mInstructions",
      "\x1b[23;55H\x1b[0;1;37m    Q = \x1b[33mQuit",
      "\x1b[24;51H\x1b[0;1;37m1,2,3,4,5 = \x1b[33mHold/Discard",
  };
  for (int i = 0; i < 8; ++i) {
    SendText(Lines[i]);
    if (i == 3 || i == 7) ClockTick(1);
  }
}

void ClearSidePanel() {
  for (int row = 17; row <= 24; ++row) SendText("\x1b[0m\x1b[" + IntegerText(row) + ";50H" + std::string(27, ' '));
}
