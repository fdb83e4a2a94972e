// The shuffle, dealing and returning cards, and the machine menu.
#include "game/poker/cards_play.h"

#include <cctype>

#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "platform/random.h"

void ShuffleDeck() {
  std::string& deck = Game.Deck;
  int n = static_cast<int>(deck.size() / 2);
  // A joker machine's passes always run over the 54 positions of its deck.
  if (JokerMachine(Game.Variant)) n = static_cast<int>(JokerDeck.size() / 2);
  int held = static_cast<int>(deck.size() / 2);
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 1; j <= n; ++j) {
      int r = static_cast<int>(Rnd() * n + 1);
      // Rnd() just below 1 can round the product up to n + 1 in double.
      if (r > n) r = n;
      // A joker machine with a short deck cannot happen; skip rather than
      // reach past the string if it ever did.
      if (j > held || r > held || r == j) continue;
      std::swap(deck[2 * j - 2], deck[2 * r - 2]);
      std::swap(deck[2 * j - 1], deck[2 * r - 1]);
    }
  }
}

void DealCard(int pos) {
  Game.Hand[pos] = Game.Deck.substr(0, 2);
  Game.Deck.erase(0, 2);
}

void ReturnCard(int pos) { Game.Deck += Game.Hand[pos]; }

void ChangeMachine() {
  SendText("\033[17;55H\033[0;1;37mA = \033[33mStraight Poker");
  SendText("\033[18;55H\033[0;1;37mB = \033[33mSecond Chance");
  SendText("\033[19;55H\033[0;1;37mC = \033[33mJokers Wild");
  SendText("\033[20;55H\033[0;1;37mD = \033[33mDeuces Wild");
  ClockTick(1);
  SendText("\033[21;55H\033[0;1;37mE = \033[33mDeuces & Jokers");
  SendText("\033[22;55H\033[0;1;37mF = \033[33mDouble Down");
  std::string key = GetKey("AaBbCcDdEeFf");
  // An empty answer means the visit is ending under the wait: keep the machine.
  if (key.empty()) return;
  Game.Variant = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  Game.Deck = DeckFor(Game.Variant);
}
