// The machine between hands: coins, the deal, changing machine, redrawing,
// the instructions and quitting.
#include <cctype>
#include <string>

#include "game/driver/game_state.h"
#include "game/driver/leaving.h"
#include "game/driver/play.h"
#include "game/driver/terminal.h"
#include "game/poker/cards_play.h"
#include "game/poker/win.h"
#include "game/screens/screens.h"

namespace {

// The first coin of a hand clears the last hand's display.
void PrepareNewHand() {
  ShowGameState(1);
  for (int pos = 1; pos <= 5; ++pos) {
    if (Game.Held[pos] == 1) {
      Game.Held[pos] = 0;
      ShowHold(pos);
    }
  }
  ShowWin(0);
  Game.WinLine = 0;
  // CoinsPlayed is already 0 here, so the number of coins to clear comes from LastCoinsPlayed,
  // which PlayHand kept.
  ShowCoins(static_cast<int>(Game.LastCoinsPlayed), 0);
  for (int pos = 1; pos <= 5; ++pos) ShowCard(pos, "BK");
}

// Moves one dollar from Credits to the bet, up to five coins. The test for the first coin comes
// before the count rises, since 0 coins is what marks a new hand.
void InsertCoin() {
  if (Game.CoinsPlayed == 5 || Game.Credits < 1) return;
  if (Game.CoinsPlayed == 0) PrepareNewHand();
  Game.Credits -= 1;
  Game.CoinsPlayed += 1;
  ShowCredits();
  ShowCoins(static_cast<int>(Game.CoinsPlayed) - 1, static_cast<int>(Game.CoinsPlayed));
}

void InsertMaximumCoins() {
  // All or nothing: with 2 coins in, 3 credits are needed, and with only 2 left nothing is
  // inserted.
  if (Game.CoinsPlayed == 5 || Game.Credits - (5 - Game.CoinsPlayed) < 0) return;
  if (Game.CoinsPlayed == 0) PrepareNewHand();
  // Charged before CoinsPlayed becomes 5, as the price is worked out from it: 10 credits with 2
  // coins in leave 7.
  Game.Credits -= 5 - Game.CoinsPlayed;
  const int old = static_cast<int>(Game.CoinsPlayed);
  Game.CoinsPlayed = 5;
  ShowCredits();
  ShowCoins(old, 5);
}

void RedrawScreen() {
  DrawMachineScreen();
  DrawPayTable();
  ShowCredits();
  ShowHandsPlayed();
  ShowJackpot();
  DrawKeyPanel();
  if (Game.CoinsPlayed == 0) {
    ShowGameState(0);
  } else {
    ShowCoins(0, static_cast<int>(Game.CoinsPlayed));
  }
  for (int pos = 1; pos <= 5; ++pos) {
    // With coins in, the next hand is not dealt yet: card backs.
    ShowCard(pos, Game.CoinsPlayed == 0 ? Game.Hand[pos] : std::string("BK"));
  }
  ShowWin(1);
  ShowWinnings(Game.WinAmount);
}

}  // namespace

void MainLoop() {
  DrawKeyPanel();
  for (;;) {
    std::string key = GetKey("\r MmCcRrIiQq");
    if (key.empty()) continue;
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    switch (k) {
      case '\r':
        // Without a bet Enter does nothing, so PlayHand starts with 1 to 5 coins in.
        if (Game.CoinsPlayed == 0) break;
        PlayHand();
        // Tested after the payout, so a last dollar that wins plays on. The key wait leaves the
        // final hand on the screen until OutOfMoney clears it.
        if (Game.Credits == 0) {
          WaitKey();
          OutOfMoney();
        }
        break;
      case ' ':
        InsertCoin();
        break;
      case 'M':
        InsertMaximumCoins();
        break;
      case 'C':
        ClearSidePanel();
        ChangeMachine();
        DrawPayTable();
        ClearSidePanel();
        DrawKeyPanel();
        break;
      case 'R':
        RedrawScreen();
        break;
      case 'I':
        ShowInstructions();
        RedrawScreen();
        break;
      case 'Q':
        SaveAndLeave();
        return;
      default:
        break;
    }
  }
}
