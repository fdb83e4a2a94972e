// The evaluators the play calls: each judges Hand for its machine, settles
// the win through SettleWin (WinLine, WinAmount, the jackpot award) and
// lights the display at once for the machine's top lines.
#pragma once
#include "game/poker/evaluate.h"

void EvaluateNatural();       // machines A, B, F
void EvaluateJokersWild();    // machine C
void EvaluateDeucesWild();    // machine D
void EvaluateDeucesJokers();  // machine E
