// Second Chance: which losing hands are offered a card, which card goes, and
// what the hand pays once the new card is in. Pure functions of five cards.
#include "game/poker/second_chance.h"

#include "game/poker/pay_table.h"

namespace {

// Positions (0-based) other than `ref` among `from`..`to` with the suit of
// `ref`.
int SuitMatches(const FiveCards& c, int ref, int from, int to) {
  int n = 0;
  for (int i = from; i <= to; ++i) n += (c.Suit[i] == c.Suit[ref]);
  return n;
}

// Different values of v[from..to] lying in lo..hi (a pair counts once).
int DistinctBetween(const int v[5], int from, int to, int lo, int hi) {
  int n = 0;
  for (int i = from; i <= to; ++i) {
    if (v[i] < lo || v[i] > hi) continue;
    if (i > from && v[i] == v[i - 1]) continue;  // sorted: equal values sit together
    ++n;
  }
  return n;
}

char RankCharacter(int value) {
  switch (value) {
    case 1: return 'A';
    case 10: return 'T';
    case 11: return 'J';
    case 12: return 'Q';
    case 13: return 'K';
    default: return static_cast<char>('0' + value);
  }
}

int RunCount(const int v[5]) {
  int n = 0;
  for (int i = 1; i < 5; ++i) n += (v[i] + 1 == v[i - 1]);
  return n;
}

}  // namespace

bool SecondChanceQualifies(const FiveCards& c) {
  // Only a losing hand is offered a card.
  if (JudgeNatural(c) != 0) return false;
  if (SuitMatches(c, 0, 1, 4) == 3 || SuitMatches(c, 4, 0, 3) == 3) return true;
  int v[5];
  RankValues(c, 'B', v);
  for (int s = 1; s <= 10; ++s)
    if (DistinctBetween(v, 0, 4, s, s + 4) == 4) return true;
  return v[4] == 1 && DistinctBetween(v, 0, 3, 10, 13) == 3;
}

int SecondChancePosition(const FiveCards& c) {
  if (SuitMatches(c, 0, 1, 4) == 3) {
    for (int i = 1; i < 5; ++i)
      if (c.Suit[i] != c.Suit[0]) return i + 1;
  }
  if (SuitMatches(c, 4, 0, 3) == 3) {
    for (int i = 0; i < 4; ++i)
      if (c.Suit[i] != c.Suit[4]) return i + 1;
  }
  int v[5];
  RankValues(c, 'B', v);
  int near = 0;
  for (int i = 0; i < 5; ++i) near += (v[i] >= v[4] && v[i] <= v[4] + 4);
  int t = v[4];
  if (near == 5) {
    // A losing hand this tight always holds a pair; without one keep the lowest.
    for (int i = 0; i < 4; ++i) {
      if (v[i] == v[i + 1]) {
        t = v[i];
        break;
      }
    }
  } else if (near == 4) {
    t = v[0];
  } else if (near == 3) {
    t = v[4];
  } else if (near == 2) {
    t = ((v[0] == 12 || v[0] == 13) && v[4] == 1) ? v[3] : v[4];
  } else if (v[4] == 1) {
    int courts = 0;
    for (int i = 2; i < 5; ++i) courts += (v[i] >= 11 && v[i] <= 13);
    t = courts > 1 ? v[3] : v[4];
  }
  char rank = RankCharacter(t);
  for (int i = 0; i < 5; ++i)
    if (c.Rank[i] == rank) return i + 1;
  return 1;
}

int SecondChanceLine(const FiveCards& c) {
  int v[5];
  RankValues(c, 'B', v);
  int flushCount = SuitMatches(c, 0, 1, 4);
  int run = RunCount(v);
  if (flushCount == 4 && v[4] == 1 && v[3] == 10) return 1;
  if (flushCount == 4 && run == 4) return 2;
  if (flushCount == 4) return 5;
  if (run == 4) return 6;
  if (v[1] + 1 == v[0] && v[2] + 1 == v[1] && v[3] + 1 == v[2] && v[0] == 13 && v[4] == 1) return 6;
  return 0;
}

// The card is sold on machine B, so its royal is B's jackpot line.
bool SecondChanceWinsJackpot(int line, int coins) { return WinsJackpot('B', line, coins); }

long long SecondChanceAmount(int line, int coins, long long jackpot) {
  if (SecondChanceWinsJackpot(line, coins)) return jackpot / 2;
  return LineAmount('B', line, coins, jackpot);
}
