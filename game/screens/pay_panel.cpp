// The pay grid of the cabinet and the machine's title.
//
// The cells show what the payout pays (LineAmount), so the panel can never
// promise a different amount than a win brings; the jackpot cell reads JKPT.
#include "common/numbers.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/poker/pay_table.h"
#include "game/screens/screen_text.h"
#include "game/screens/screens.h"

std::string PayTableLine(char variant, int line) {
  const PayTable* table = PayTableFor(variant);
  if (table == nullptr || line < 1 || line > 10) return "";
  std::string text = CursorTo(13 + line, 8) + "\x1b[0;1;32m";
  if (line > table->Lines) {
    // The blank last row of a nine-line table wipes a ten-line one.
    return text + std::string(14, ' ') + Repeat(5, "\x1b[1C    ");
  }
  const PayLine& pay = table->Line[line - 1];
  text += PadRight(pay.Label, 14);
  for (int coins = 1; coins <= 5; ++coins) {
    text += "\x1b[1C";
    if (WinsJackpot(variant, line, coins)) {
      text += "JKPT";
    } else {
      text += PadLeft(IntegerText(LineAmount(variant, line, coins, Game.Jackpot)), 4);
    }
  }
  return text;
}

void DrawPayTable() {
  const PayTable* table = PayTableFor(Game.Variant);
  if (table != nullptr) {
    for (int line = 1; line <= 4; ++line) SendText(PayTableLine(Game.Variant, line));
    ClockTick(1);
    for (int line = 5; line <= 8; ++line) SendText(PayTableLine(Game.Variant, line));
    ClockTick(1);
    // Nine-line tables get the blank row 23 as line 10.
    for (int line = 9; line <= 10; ++line) SendText(PayTableLine(Game.Variant, line));
    SendText("\x1b[11;15H\x1b[1;33m" + PadRight(table->Title, 24));
    ClockTick(1);
  }
  ClockTick(1);
}
