// The evaluators the play calls: judge Hand, settle the win, and light the
// display at once for each machine's top lines.
#include "game/poker/evaluate_play.h"

#include "game/driver/game_state.h"
#include "game/poker/win.h"

namespace {

FiveCards HandCards() { return CardsFromCodes(&Game.Hand[1]); }

void Settle(int line, bool showNow) {
  SettleWin(line);
  if (showNow) ShowWin(1);
}

}  // namespace

void EvaluateNatural() {
  int line = JudgeNatural(HandCards());
  Settle(line, line == 1);
}

void EvaluateJokersWild() {
  int line = JudgeJokersWild(HandCards());
  Settle(line, line >= 1 && line <= 3);
}

void EvaluateDeucesWild() {
  int line = JudgeDeucesWild(HandCards());
  Settle(line, line >= 1 && line <= 4);
}

void EvaluateDeucesJokers() {
  int line = JudgeDeucesJokers(HandCards());
  Settle(line, line >= 1 && line <= 5);
}
