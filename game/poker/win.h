// Settling a win into Game and the win display: the lamp on the cabinet and
// the winning line of the pay-table panel.
#pragma once
#include "game/poker/pay_table.h"

// Sets WinLine and WinAmount for the line won on Variant with CoinsPlayed;
// the jackpot award on 5 coins.
void SettleWin(int line);
// The jackpot award: WinAmount is `amount` (the jackpot, or Second Chance's
// half of it), Jackpot starts again at StartingJackpot, and JackpotDelta is
// -StartingJackpot, so the merge at the end of the visit writes the restart
// value whatever was played after the win.
void AwardJackpot(int amount);
// 1: the lamp on and the winning line highlighted; 0: both off.
void ShowWin(int flag);
