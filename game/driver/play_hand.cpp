// One hand from the deal to the payout, the daily money rule and the
// out-of-money exit.
#include <string>

#include "common/numbers.h"
#include "game/driver/game_state.h"
#include "game/driver/leaving.h"
#include "game/driver/play.h"
#include "game/driver/terminal.h"
#include "game/poker/cards_play.h"
#include "game/poker/evaluate_play.h"
#include "game/poker/second_chance_play.h"
#include "game/poker/win.h"
#include "game/screens/screens.h"
#include "platform/clock.h"
#include "platform/program.h"

namespace {

// The jackpot and the hand counters stop at the largest 32-bit value rather
// than wrap to a negative one.
int OneMore(int count) { return count < LargestInt32 ? count + 1 : count; }

// Each digit flips the hold of its card, so a second press releases it: '3' - '0' gives position
// 3. Enter ends the choice, and so does an empty key, which keeps the marks made so far.
void HoldCards() {
  for (;;) {
    const std::string key = GetKey("\r12345");
    if (key.empty() || key == "\r") return;
    const int pos = key[0] - '0';
    Game.Held[pos] = Game.Held[pos] == 1 ? 0 : 1;
    ShowHold(pos);
  }
}

void DrawReplacements() {
  // Every discard turns face down before any replacement is drawn.
  for (int pos = 1; pos <= 5; ++pos) {
    if (Game.Held[pos] != 1) ShowCard(pos, "BK");
  }
  for (int pos = 1; pos <= 5; ++pos) {
    if (Game.Held[pos] == 1) continue;
    ReturnCard(pos);
    DealCard(pos);
    ShowCard(pos, Game.Hand[pos]);
  }
}

// The bet left Credits when the coins went in, so the win is added whole: 100 credits less 5 coins
// plus a win of 20 makes 115.
void PayWin() {
  Game.Credits += static_cast<float>(Game.WinAmount);
  ShowWinnings(Game.WinAmount);
  ShowWin(1);
}

void EvaluateAndPay() {
  switch (Game.Variant) {
    case 'A':
      EvaluateNatural();
      PayWin();
      break;
    case 'B':
      EvaluateNatural();
      if (Game.WinLine == 0) SecondChanceCheck();
      PayWin();
      break;
    case 'F':
      EvaluateNatural();
      // The win is credited only after DoubleDown, which may change WinAmount: 20 doubled twice
      // adds 80, while a lost gamble adds 0 and the win line is taken back.
      if (Game.WinLine != 0) {
        ShowWin(1);
        DoubleDown();
        Game.Credits += static_cast<float>(Game.WinAmount);
        ShowWinnings(Game.WinAmount);
        if (Game.WinAmount == 0) {
          ShowWin(0);
          Game.WinLine = 0;
        }
      } else {
        ShowWinnings(0);
      }
      break;
    case 'C':
      EvaluateJokersWild();
      PayWin();
      break;
    case 'D':
      EvaluateDeucesWild();
      PayWin();
      break;
    case 'E':
      EvaluateDeucesJokers();
      PayWin();
      break;
    default:
      break;
  }
}

}  // namespace

void PlayHand() {
  ShuffleDeck();
  // Every hand dealt grows the progressive jackpot by a dollar, whatever the bet.
  Game.Jackpot = OneMore(Game.Jackpot);
  Game.JackpotDelta = OneMore(Game.JackpotDelta);
  Game.Player.TotalHands = OneMore(Game.Player.TotalHands);
  Game.Player.HandsToday = OneMore(Game.Player.HandsToday);
  for (int pos = 1; pos <= 5; ++pos) {
    DealCard(pos);
    ShowCard(pos, Game.Hand[pos]);
  }
  HoldCards();
  DrawReplacements();
  EvaluateAndPay();
  ShowGameState(0);
  // Kept before the reset, so PrepareNewHand can clear the old coin highlight. CoinsPlayed at 0 is
  // what makes the next coin start a new hand.
  Game.LastCoinsPlayed = Game.CoinsPlayed;
  Game.CoinsPlayed = 0;
  ShowCredits();
  ShowJackpot();
  ShowHandsPlayed();
  for (int pos = 1; pos <= 5; ++pos) ReturnCard(pos);
}

// A balance below $1 turns the player away only on the day already stored in LastPlayed; on a new
// day the same balance becomes 200 credits. The phase moves on after the date and HandsToday are
// settled, because from then on the save takes the counters as they stand.
void CheckMoney() {
  const std::string today = TodayDate();
  if (today != Game.Player.LastPlayed) {
    Game.Player.LastPlayed = today;
    Game.Player.HandsToday = 0;
  } else if (Game.Player.Money < 1) {
    OutOfMoney();
  }
  Game.Phase = VisitPhase::MoneyRuleDone;
  Game.Credits = static_cast<float>(Game.Player.Money);
  if (Game.Credits < 1) Game.Credits = 200;
}

void OutOfMoney() {
  const std::string message =
      "\x1b[10;12H\x1b[0;1;35mYou are out of money!  You will be given $200 tomorrow!";
  const std::string prompt = "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...";
  ClearLocal();
  SendLocal(message);
  SendRemote(RemoteClear + message);
  SendLocal(prompt + "\r\n");
  SendRemote(prompt);
  WaitKey();
  SaveAndLeave();
  // SaveAndLeave returns at once when the visit is already leaving, so this call is needed for the
  // function never to return.
  EndProgram();
}
