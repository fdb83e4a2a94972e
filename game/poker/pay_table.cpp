// The six machines' pay tables and the amount a line pays.
//
// Pure data and arithmetic: the odds tool and the panel drawing read the same
// tables the payout uses, so a printed cell and the amount paid can never
// disagree.
#include "game/poker/pay_table.h"

namespace {

// Straight Poker, Second Chance and Double Down share one table.
constexpr PayTable NaturalTable = {
    9,
    {
        {"Royal Flush   ", 250, PayJackpot},
        {"Straight Flush", 50, 0},
        {"4 of a Kind   ", 25, 0},
        {"Full House    ", 8, 0},
        {"Flush         ", 5, 0},
        {"Straight      ", 4, 0},
        {"3 of a Kind   ", 3, 0},
        {"2 Pair        ", 2, 0},
        {"Jacks/Better  ", 1, 0},
        {"              ", 0, 0},
    },
    nullptr,
};

constexpr const char* TitleA = "     STRAIGHT POKER     ";
constexpr const char* TitleB = "   SECOND CHANCE POKER  ";
constexpr const char* TitleF = "    DOUBLE DOWN POKER   ";

constexpr PayTable WithTitle(const PayTable& table, const char* title) {
  PayTable t = table;
  t.Title = title;
  return t;
}

constexpr PayTable TableA = WithTitle(NaturalTable, TitleA);
constexpr PayTable TableB = WithTitle(NaturalTable, TitleB);
constexpr PayTable TableF = WithTitle(NaturalTable, TitleF);

constexpr PayTable TableC = {
    10,
    {
        {"Royal Flush   ", 250, PayJackpot},
        {"5 of a Kind   ", 200, 0},
        {"Royal w/ Joker", 100, 0},
        {"Straight Flush", 50, 0},
        {"4 of a Kind   ", 20, 0},
        {"Full House    ", 7, 0},
        {"Flush         ", 5, 0},
        {"Straight      ", 3, 0},
        {"3 of a Kind   ", 2, 0},
        {"Kings/2 Pair  ", 1, 0},
    },
    "    JOKERS WILD POKER   ",
};

constexpr PayTable TableD = {
    10,
    {
        {"Royal Flush   ", 250, PayJackpot},
        {"4 Deuces      ", 200, 0},
        {"Royal with 2's", 25, 0},
        {"5 of a Kind   ", 15, 0},
        {"Straight Flush", 9, 0},
        {"4 of a Kind   ", 5, 0},
        {"Full House    ", 3, 0},
        {"Flush         ", 2, 0},
        {"Straight      ", 2, 0},
        {"3 of a Kind   ", 1, 0},
    },
    "    DEUCES WILD POKER   ",
};

// The natural royal pays 1500 on five coins, not 5 x 250, and never the jackpot.
constexpr PayTable TableE = {
    10,
    {
        {"4 2's & Joker ", 1000, PayJackpot},
        {"Royal no Wild ", 250, 1500},
        {"4 Deuces      ", 200, 0},
        {"Royal Flush   ", 10, 0},
        {"5 of a Kind   ", 8, 0},
        {"Straight Flush", 5, 0},
        {"4 of a Kind   ", 4, 0},
        {"Full House    ", 3, 0},
        {"Straight/Flush", 2, 0},
        {"3 of a Kind   ", 1, 0},
    },
    "  DEUCES & JOKERS WILD  ",
};

}  // namespace

const PayTable* PayTableFor(char variant) {
  switch (variant) {
    case 'A': return &TableA;
    case 'B': return &TableB;
    case 'C': return &TableC;
    case 'D': return &TableD;
    case 'E': return &TableE;
    case 'F': return &TableF;
    default: return nullptr;
  }
}

bool WinsJackpot(char variant, int line, int coins) {
  const PayTable* table = PayTableFor(variant);
  if (table == nullptr || line < 1 || line > table->Lines) return false;
  return coins == 5 && table->Line[line - 1].FiveCoins == PayJackpot;
}

long long LineAmount(char variant, int line, int coins, long long jackpot) {
  const PayTable* table = PayTableFor(variant);
  if (table == nullptr || line < 1 || line > table->Lines) return 0;
  const PayLine& pay = table->Line[line - 1];
  if (coins == 5 && pay.FiveCoins == PayJackpot) return jackpot;
  if (coins == 5 && pay.FiveCoins > 0) return pay.FiveCoins;
  return static_cast<long long>(coins) * pay.PerCoin;
}
