// Second Chance on machine B: the offer, the purchase and its payout.
#include "game/poker/second_chance_play.h"

#include <cmath>

#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/poker/cards_play.h"
#include "game/poker/win.h"
#include "game/screens/screens.h"

namespace {

const char* const OfferText = "\033[11;15H\033[0;1;33mBuy second chance? (Y/N)";
const char* const TitleText = "\033[11;15H\033[0;1;33m   SECOND CHANCE POKER  ";

FiveCards HandCards() { return CardsFromCodes(&Game.Hand[1]); }

}  // namespace

void SecondChanceCheck() {
  // Only a player who can pay for the card is offered it: bought on credit,
  // it left the balance below zero, where no coin can go in and the
  // out-of-money exit never comes.
  if (Game.Credits < Game.CoinsPlayed) return;
  if (SecondChanceQualifies(HandCards())) SecondChance();
}

void SecondChance() {
  int p = SecondChancePosition(HandCards());
  // The replacement is drawn before the question, unseen.
  ReturnCard(p);
  DealCard(p);
  SendText(OfferText);
  std::string key = GetKey("YyNn");
  if (key != "Y" && key != "y") {
    SendText(TitleText);
    return;
  }
  ShowCard(p, "BK");
  // The price is the bet (the offer came only with the balance to pay it).
  Game.Credits = Game.Credits - Game.CoinsPlayed;
  ShowCredits();
  ShowCard(p, Game.Hand[p]);
  SendText(TitleText);
  int line = SecondChanceLine(HandCards());
  const int coins = static_cast<int>(std::lround(Game.CoinsPlayed));
  if (line == 1) {
    const int amount = static_cast<int>(SecondChanceAmount(line, coins, Game.Jackpot));
    if (SecondChanceWinsJackpot(line, coins)) {
      AwardJackpot(amount);
    } else {
      Game.WinAmount = amount;
    }
    Game.WinLine = 1;
    ShowWin(1);
  } else if (line != 0) {
    SettleWin(line);
  }
}
