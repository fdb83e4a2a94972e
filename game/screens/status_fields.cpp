// The read-outs redrawn whenever their values change: jackpot, hands played,
// credits, winnings and the game-state message.
#include "common/numbers.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screen_text.h"
#include "game/screens/screens.h"

namespace {

// Length of the jackpot text now on screen: a shorter value must wipe the
// leading digits of the longer one it replaces.
int JackpotShownLength = 0;

// A value right-aligned in the 14 cells of the credits or winnings field.
std::string BoxValue(int row, const std::string& text) {
  return CursorTo(row, 59) + "\x1b[0;34;47m" + PadLeft(text, 14);
}

}  // namespace

void ForgetJackpotField() { JackpotShownLength = 0; }

void ShowJackpot() {
  const std::string text = IntegerText(Game.Jackpot);
  const int n = static_cast<int>(text.size());
  if (n < JackpotShownLength) {
    SendText(CursorTo(4, 44 - JackpotShownLength) + "\x1b[1;33;41m" + std::string(JackpotShownLength - n, ' '));
  }
  SendText(CursorTo(4, 44 - n) + "\x1b[1;33;41m" + text);
  JackpotShownLength = n;
  ClockTick(1);
}

void ShowHandsPlayed() {
  const std::string today = IntegerText(Game.Player.HandsToday);
  const std::string total = IntegerText(Game.Player.TotalHands);
  SendText(CursorTo(5, 73 - static_cast<int>(today.size())) + "\x1b[0;36m" + today);
  SendText(CursorTo(6, 73 - static_cast<int>(total.size())) + "\x1b[0;36m" + total);
  ClockTick(1);
}

void ShowCredits() {
  SendText(BoxValue(10, SingleText(Game.Credits)));
  ClockTick(1);
}

void ShowWinnings(int amount) {
  SendText(BoxValue(14, IntegerText(amount)));
  ClockTick(1);
}

void ShowGameState(int clear) {
  if (clear != 0) {
    SendText("\x1b[12;9H\x1b[0m         ");
  } else if (Game.WinLine != 0) {
    SendText("\x1b[12;9H\x1b[0;1;5;31m WINNER! ");
  } else {
    SendText("\x1b[12;9H\x1b[0;1;5;31mGAME OVER");
  }
  ClockTick(1);
}
