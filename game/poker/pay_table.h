// Each machine's pay table, the amount of a win and the win display.
#pragma once

struct PayLine {
  const char* Label;  // 14 characters, as the panel shows it
  int PerCoin;        // dollars per coin
  int FiveCoins;      // with 5 coins: PayJackpot, or a fixed amount, or 0 = PerCoin x 5
};

constexpr int PayJackpot = -1;

struct PayTable {
  int Lines;             // 9 or 10
  PayLine Line[10];      // line 1 first
  const char* Title;     // 24 characters, row 11
};

// The table of machine 'A'-'F' (nullptr for any other letter).
const PayTable* PayTableFor(char variant);
// What line `line` pays for `coins` coins with the jackpot at `jackpot`
// (0 for line 0). The Second Chance half-jackpot is not included.
long long LineAmount(char variant, int line, int coins, long long jackpot);

// Sets WinLine and WinAmount for the line won; the jackpot award on 5 coins.
void SettleWin(int line);
// 1: the lamp on and the winning line highlighted; 0: both off.
void ShowWin(int flag);
