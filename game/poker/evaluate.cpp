// The hand judgements: which pay line five cards win on each machine.
//
// Pure functions of the five cards. Each machine tests its lines in its own
// fixed order and the first test that holds wins, so a hand that fits several
// lines pays the one its machine reaches first. They take no game state and
// write nothing: the play, the tests, the benchmarks and the odds tool share
// them, and the enumerations call them millions of times.
#include "game/poker/evaluate.h"

namespace {

constexpr int Wild = 15;

// Which rank characters a machine treats as wild.
enum WildSet { NoWild = 0, JokersWild = 1, DeucesWild = 2, BothWild = 3 };

inline int RankValueOf(char rank, int wild) {
  switch (rank) {
    case 'A': return 1;
    case 'T': return 10;
    case 'J': return 11;
    case 'Q': return 12;
    case 'K': return 13;
    case 'P': return Wild;  // only the joker decks hold one
    case '2': return (wild & DeucesWild) ? Wild : 2;
    default:
      if (rank >= '3' && rank <= '9') return rank - '0';
      return 0;
  }
}

inline void SwapDown(int& a, int& b) {
  if (a < b) {
    int t = a;
    a = b;
    b = t;
  }
}

// Descending order by a fixed network of nine exchanges (the enumerations sort
// millions of hands).
inline void SortDescending(int v[5]) {
  SwapDown(v[0], v[1]);
  SwapDown(v[3], v[4]);
  SwapDown(v[2], v[4]);
  SwapDown(v[2], v[3]);
  SwapDown(v[0], v[3]);
  SwapDown(v[0], v[2]);
  SwapDown(v[1], v[4]);
  SwapDown(v[1], v[3]);
  SwapDown(v[1], v[2]);
}

// v[0..4] below stand for v(1)..v(5).
inline void Values(const FiveCards& c, int wild, int v[5]) {
  for (int i = 0; i < 5; ++i) v[i] = RankValueOf(c.Rank[i], wild);
  SortDescending(v);
}

inline int WildCount(const int v[5]) {
  int w = 0;
  for (int i = 0; i < 5; ++i) w += (v[i] == Wild);
  return w;
}

// Neighbouring steps of one in the sorted list.
inline int RunCount(const int v[5]) {
  int n = 0;
  for (int i = 1; i < 5; ++i) n += (v[i] + 1 == v[i - 1]);
  return n;
}

// The same, with a wild card above counting as a step.
inline int WildRunCount(const int v[5]) {
  int n = 0;
  for (int i = 1; i < 5; ++i) n += (v[i] + 1 == v[i - 1] || v[i - 1] == Wild);
  return n;
}

inline int FiveOfAKindCount(const int v[5]) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n += (v[i] == v[4] || v[i] == Wild);
  return n;
}

// v(k)..v(5) fit in five consecutive ranks starting at some s from 1 to 10.
// v(k) is the largest of them and v(5) the smallest, so the best start is
// the smallest s that still reaches v(k).
inline bool WindowTest(const int v[5], int k) {
  int high = v[k - 1];
  int low = v[4];
  int s = high - 4;
  if (s < 1) s = 1;
  return s <= 10 && s <= low && high <= s + 4;
}

inline bool Between(int x, int lo, int hi) { return x >= lo && x <= hi; }

// Five different values in a row, ace low, or ten to ace.
inline bool NaturalStraight(const int v[5], int runCount) {
  if (runCount == 4) return true;
  return v[1] + 1 == v[0] && v[2] + 1 == v[1] && v[3] + 1 == v[2] && v[0] == 13 && v[4] == 1;
}

inline bool OneWildStraight(const int v[5]) {
  if (v[1] == v[2] || v[1] == v[3] || v[1] == v[4] || v[2] == v[3] || v[2] == v[4] || v[3] == v[4])
    return false;
  if (v[1] <= v[4] + 4) return true;
  return v[4] == 1 && Between(v[1], 10, 13) && Between(v[2], 10, 13) && Between(v[3], 10, 13);
}

inline bool TwoWildStraight(const int v[5]) {
  if (v[2] == v[3] || v[2] == v[4] || v[3] == v[4]) return false;
  if (v[2] <= v[4] + 4) return true;
  return v[4] == 1 && Between(v[2], 10, 13) && Between(v[3], 10, 13);
}

inline bool NaturalFourOfAKind(const int v[5]) {
  return (v[0] == v[1] && v[1] == v[2] && v[2] == v[3]) ||
         (v[1] == v[2] && v[2] == v[3] && v[3] == v[4]);
}

inline bool NaturalFullHouse(const int v[5]) {
  return (v[0] == v[1] && v[1] == v[2] && v[3] == v[4]) ||
         (v[0] == v[1] && v[2] == v[3] && v[3] == v[4]);
}

inline bool NaturalThreeOfAKind(const int v[5]) {
  for (int i = 0; i < 3; ++i)
    if (v[i] == v[i + 1] && v[i + 1] == v[i + 2]) return true;
  return false;
}

inline bool TwoPair(const int v[5]) {
  return (v[0] == v[1] || v[1] == v[2]) && (v[2] == v[3] || v[3] == v[4]);
}

// Four of a kind with one or two wild cards; the deuce machines also count
// any three wild cards, which the joker machine (two jokers) cannot hold.
inline bool WildFourOfAKind(const int v[5], int w) {
  if (NaturalFourOfAKind(v)) return true;
  if (w == 1) return (v[1] == v[2] && v[2] == v[3]) || (v[2] == v[3] && v[3] == v[4]);
  if (w == 2) return v[2] == v[3] || v[3] == v[4];
  return false;
}

inline bool WildFullHouse(const int v[5]) {
  return NaturalFullHouse(v) || (v[0] == Wild && v[1] == v[2] && v[3] == v[4]);
}

inline bool WildThreeOfAKind(const int v[5], int w) {
  if (NaturalThreeOfAKind(v)) return true;
  if (v[0] == Wild && (v[4] == v[3] || v[3] == v[2] || v[2] == v[1])) return true;
  return w == 2;
}

inline bool WildStraight(const int v[5], int w) {
  return NaturalStraight(v, RunCount(v)) || (w == 2 && TwoWildStraight(v)) ||
         (w == 1 && OneWildStraight(v));
}

// The royal test of a flush that holds wild cards: the naturals are all ranks
// of a royal.
inline bool WildRoyal(const int v[5]) { return (v[4] == 1 && v[3] > 9) || v[4] > 9; }

// Machines A, B, F: positions 2-5 matching the suit of position 1.
inline int NaturalFlushCount(const FiveCards& c) {
  int n = 0;
  for (int i = 1; i < 5; ++i) n += (c.Suit[i] == c.Suit[0]);
  return n;
}

// Machine C: the reference card is the last one that is not a joker, from
// position 5 down (at most two jokers), and jokers match.
inline bool JokerFlush(const FiveCards& c) {
  int r = 4;
  int count = 0;
  if (c.Suit[4] == 'K') {
    count = 1;
    r = 3;
    if (c.Suit[3] == 'K') {
      count = 2;
      r = 2;
    }
  }
  for (int i = 0; i < r; ++i) count += (c.Suit[i] == c.Suit[r] || c.Suit[i] == 'K');
  return count == 4;
}

// Machines D and E: the reference is the first card that is not a deuce
// (on E possibly a joker, whose suit matches no natural), deuces match.
inline bool DeuceFlush(const FiveCards& c) {
  char ref = 0;
  for (int i = 0; i < 5; ++i) {
    if (c.Rank[i] != '2') {
      ref = c.Suit[i];
      break;
    }
  }
  int count = 0;
  for (int i = 0; i < 5; ++i) count += (c.Suit[i] == ref || c.Rank[i] == '2');
  return count == 5;
}

inline int DeuceCount(const FiveCards& c) {
  int n = 0;
  for (int i = 0; i < 5; ++i) n += (c.Rank[i] == '2');
  return n;
}

inline bool HasJoker(const FiveCards& c) {
  for (int i = 0; i < 5; ++i)
    if (c.Rank[i] == 'P') return true;
  return false;
}

int WildSetOf(char variant) {
  switch (variant) {
    case 'C': return JokersWild;
    case 'D': return DeucesWild;
    case 'E': return BothWild;
    default: return NoWild;
  }
}

}  // namespace

FiveCards CardsFromCodes(const std::string codes[5]) {
  FiveCards c{};
  for (int i = 0; i < 5; ++i) {
    c.Rank[i] = codes[i].size() > 0 ? codes[i][0] : ' ';
    c.Suit[i] = codes[i].size() > 1 ? codes[i][1] : ' ';
  }
  return c;
}

FiveCards CardsFromText(const std::string& text) {
  FiveCards c{};
  for (int i = 0; i < 5; ++i) {
    size_t at = 2 * static_cast<size_t>(i);
    c.Rank[i] = at < text.size() ? text[at] : ' ';
    c.Suit[i] = at + 1 < text.size() ? text[at + 1] : ' ';
  }
  return c;
}

void RankValues(const FiveCards& cards, char variant, int v[5]) {
  Values(cards, WildSetOf(variant), v);
}

int JudgeNatural(const FiveCards& c) {
  int v[5];
  Values(c, NoWild, v);
  bool flush = NaturalFlushCount(c) == 4;
  int run = RunCount(v);
  if (flush && v[4] == 1 && v[3] == 10) return 1;
  if (flush && run == 4) return 2;
  if (NaturalFourOfAKind(v)) return 3;
  if (NaturalFullHouse(v)) return 4;
  if (flush) return 5;
  if (NaturalStraight(v, run)) return 6;
  if (NaturalThreeOfAKind(v)) return 7;
  if (TwoPair(v)) return 8;
  for (int i = 0; i < 4; ++i)
    if (v[i] == v[i + 1] && (v[i] > 10 || v[i] == 1)) return 9;
  return 0;
}

int JudgeJokersWild(const FiveCards& c) {
  int v[5];
  Values(c, JokersWild, v);
  int w = WildCount(v);
  bool flush = JokerFlush(c);
  if (flush && w == 0 && v[4] == 1 && v[3] == 10) return 1;
  if (flush && w >= 1 && WildRoyal(v)) return 3;
  if (FiveOfAKindCount(v) == 4) return 2;
  if (flush && (WildRunCount(v) == 4 || (w == 1 && WindowTest(v, 2)) || (w == 2 && WindowTest(v, 3))))
    return 4;
  if (WildFourOfAKind(v, w)) return 5;
  if (WildFullHouse(v)) return 6;
  if (flush) return 7;
  if (WildStraight(v, w)) return 8;
  if (WildThreeOfAKind(v, w)) return 9;
  if (TwoPair(v)) return 10;
  for (int i = 0; i < 4; ++i)
    if (v[i] == v[i + 1] && (v[i] > 12 || v[i] == 1)) return 10;
  if (v[0] == Wild && (v[4] == 1 || v[1] == 13)) return 10;
  return 0;
}

int JudgeDeucesWild(const FiveCards& c) {
  int v[5];
  Values(c, DeucesWild, v);
  int w = WildCount(v);
  bool flush = DeuceFlush(c);
  if (DeuceCount(c) == 4) return 2;
  if (flush && w == 0 && v[4] == 1 && v[3] == 10) return 1;
  if (flush && w >= 1 && WildRoyal(v)) return 3;
  if (FiveOfAKindCount(v) == 4) return 4;
  if (flush && (WildRunCount(v) == 4 || (w == 1 && WindowTest(v, 2)) ||
                (w == 2 && WindowTest(v, 3)) || (w == 3 && WindowTest(v, 4))))
    return 5;
  if (WildFourOfAKind(v, w) || w == 3) return 6;
  if (WildFullHouse(v)) return 7;
  if (flush) return 8;
  if (WildStraight(v, w)) return 9;
  if (WildThreeOfAKind(v, w)) return 10;
  return 0;
}

int JudgeDeucesJokers(const FiveCards& c) {
  int v[5];
  Values(c, BothWild, v);
  int w = WildCount(v);
  bool flush = DeuceFlush(c);
  if (DeuceCount(c) == 4) return HasJoker(c) ? 1 : 3;
  if (flush && w == 0 && v[4] == 1 && v[3] == 10) return 2;
  if (flush && w >= 1 && WildRoyal(v)) return 4;
  if (FiveOfAKindCount(v) == 4) return 5;
  if (flush && (WildRunCount(v) == 4 || (w == 1 && WindowTest(v, 2)) ||
                (w == 2 && WindowTest(v, 3)) || (w == 3 && WindowTest(v, 4))))
    return 6;
  if (WildFourOfAKind(v, w) || w == 3) return 7;
  if (WildFullHouse(v)) return 8;
  if (flush) return 9;
  if (WildStraight(v, w)) return 9;
  if (WildThreeOfAKind(v, w)) return 10;
  return 0;
}

int JudgeHand(char variant, const FiveCards& cards) {
  switch (variant) {
    case 'C': return JudgeJokersWild(cards);
    case 'D': return JudgeDeucesWild(cards);
    case 'E': return JudgeDeucesJokers(cards);
    default: return JudgeNatural(cards);
  }
}
