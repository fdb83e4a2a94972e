// Machine F: double or nothing on a win, as often as the player dares.
#include <string>

#include "common/numbers.h"
#include "game/driver/game_state.h"
#include "game/driver/play.h"
#include "game/driver/terminal.h"
#include "game/poker/cards_play.h"
#include "game/poker/double_down.h"
#include "game/screens/screens.h"

namespace {

// Runs the gamble that follows a win: each round asks on the title row whether to risk
// Game.WinAmount, deals five new cards, turns up the first and compares it with the one the player
// picks. Won doubles the amount, Lost makes it 0, and another result leaves it unchanged for the
// next offer. Credits are not touched here; EvaluateAndPay adds what is left in Game.WinAmount.
const std::string TitleRow = "\x1b[11;15H\x1b[0;1;33m";
const std::string Title = "    DOUBLE DOWN POKER   ";

std::string OfferText(int amount) {
  std::string digits = IntegerText(amount);
  std::string text = digits + " Double Down?(Y/N)";
  // Pads to the 24 columns of Title, so each text covers the last: 200 gives 21 characters and 3
  // blanks.
  if (digits.size() < 6) text += std::string(6 - digits.size(), ' ');
  return text;
}

}  // namespace

void DoubleDown() {
  for (;;) {
    if (!DoubleDownOffered(Game.WinAmount)) {
      SendText(TitleRow + Title);
      return;
    }
    SendText(TitleRow + OfferText(Game.WinAmount));
    const std::string answer = GetKey("YyNn");
    if (answer != "Y" && answer != "y") {
      SendText(TitleRow + Title);
      return;
    }
    for (int pos = 1; pos <= 5; ++pos) {
      ReturnCard(pos);
      Game.Hand[pos] = "";
      if (Game.Held[pos] == 1) {
        Game.Held[pos] = 0;
        ShowHold(pos);
      }
    }
    ShuffleDeck();
    for (int pos = 1; pos <= 5; ++pos) {
      DealCard(pos);
      ShowCard(pos, "BK");
    }
    ShowCard(1, Game.Hand[1]);
    SendText(TitleRow + "Select A Card (2,3,4,5) ");
    const std::string pick = GetKey("2345");
    if (pick.empty()) return;  // the line is gone; the visit is being saved
    const int pos = pick[0] - '0';
    ShowCard(pos, Game.Hand[pos]);
    const GambleOutcome outcome = GambleOf(Game.Hand[1][0], Game.Hand[pos][0]);
    if (outcome == GambleOutcome::Won) {
      Game.WinAmount *= 2;
    } else if (outcome == GambleOutcome::Lost) {
      Game.WinAmount = 0;
      SendText(TitleRow + Title);
      return;
    }
  }
}
