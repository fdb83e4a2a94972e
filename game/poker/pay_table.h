// Each machine's pay table, the amount a line pays and the jackpot rules.
// Pure data and arithmetic; settling a win into Game and the win display
// are in win.h.
#pragma once

struct PayLine {
  const char* Label;  // 14 characters, as the panel shows it
  int PerCoin;        // dollars per coin
  int FiveCoins;      // with 5 coins: PayJackpot, or a fixed amount, or 0 = PerCoin x 5
};

constexpr int PayJackpot = -1;

// The jackpot of a new JACKPOT.DVL, and the jackpot again after every award
// (the whole jackpot, or Second Chance's half of it).
constexpr int StartingJackpot = 10000;

struct PayTable {
  int Lines;             // 9 or 10
  PayLine Line[10];      // line 1 first
  const char* Title;     // 24 characters, row 11
};

// The table of machine 'A'-'F' (nullptr for any other letter).
const PayTable* PayTableFor(char variant);
// True when line `line` with `coins` coins wins the whole jackpot: the
// machine's jackpot line with five coins.
bool WinsJackpot(char variant, int line, int coins);
// What line `line` pays for `coins` coins with the jackpot at `jackpot`
// (0 for line 0). The Second Chance half-jackpot is not included.
long long LineAmount(char variant, int line, int coins, long long jackpot);
