// Cards, HOLD labels and the coin columns: the moving parts of the machine.
#include "common/numbers.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screen_text.h"
#include "game/screens/screens.h"

using namespace glyph;

namespace {

// Down one row and back to the picture's left edge.
const std::string NextRow = "\x1b[1B\x1b[5D";

// Colour string and glyph of a suit letter; false for anything else.
bool SuitLook(char suit, std::string& colour, std::string& mark) {
  switch (suit) {
    case 'C': colour = "\x1b[0;30;47m"; mark = Clubs; return true;
    case 'S': colour = "\x1b[0;30;47m"; mark = Spades; return true;
    case 'D': colour = "\x1b[0;31;47m"; mark = Diamonds; return true;
    case 'H': colour = "\x1b[0;31;47m"; mark = Hearts; return true;
    default: return false;
  }
}

// The label of a rank letter ("T" shows as "10"); "" for anything else.
std::string RankLabel(char rank) {
  if (rank == 'T') return "10";
  if (rank == 'A' || rank == 'J' || rank == 'Q' || rank == 'K' || (rank >= '2' && rank <= '9')) {
    return std::string(1, rank);
  }
  return "";
}

// The top-left corner of card slot 1-5.
int SlotColumn(int position) { return 9 + 8 * (position - 1); }

}  // namespace

std::string CardPicture(const std::string& code) {
  if (code == "PK") {
    return "\x1b[0;30;47mJOKER" + NextRow + " " + Joker + " " + Joker + " " + NextRow + " " + Joker + " " + Joker +
           " " + NextRow + "JOKER";
  }
  if (code == "BK") {
    const std::string row = Repeat(5, Diamonds);
    return "\x1b[0;34;46m" + row + NextRow + row + NextRow + row + NextRow + row;
  }
  if (code.size() != 2) return "";
  const std::string label = RankLabel(code[0]);
  std::string colour, mark;
  if (label.empty() || !SuitLook(code[1], colour, mark)) return "";
  const std::string middle = "  " + mark + "  ";
  return colour + PadRight(label, 5) + NextRow + middle + NextRow + middle + NextRow + PadLeft(label, 5);
}

void ShowCard(int position, const std::string& code) {
  if (position >= 1 && position <= 5) SendText(CursorTo(6, SlotColumn(position)));
  DrawCard(code);
}

void DrawCard(const std::string& code) {
  const std::string picture = CardPicture(code);
  if (!picture.empty()) SendText(picture);
  ClockTick(1);
}

void ShowHold(int position) {
  if (position >= 1 && position <= 5) {
    const char* colour = Game.Held[position] == 1 ? "\x1b[1;33;44m" : "\x1b[0;1;30m";
    SendText(CursorTo(10, SlotColumn(position)) + colour + "HOLD" + IntegerText(position));
  }
  ClockTick(1);
}

namespace {

// Coin column k, plain (magenta on black) or highlighted (magenta on blue).
std::string CoinColumn(int k, bool highlighted) {
  return CursorTo(12, 23 + 5 * (k - 1)) + (highlighted ? "\x1b[0;35;44m" : "\x1b[0;35m") + "  " + IntegerText(k) +
         " \x1b[1B\x1b[4DCoin";
}

}  // namespace

void ShowCoins(int previous, int current) {
  if (previous >= 1 && previous <= 5) SendText(CoinColumn(previous, false));
  if (current >= 1 && current <= 5) SendText(CoinColumn(current, true));
  ClockTick(1);
}
