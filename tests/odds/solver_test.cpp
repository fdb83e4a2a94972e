// The odds solver's pieces checked against plain enumeration: the classes
// of dealt hands, the draws of every hold, the judgements it relies on being
// blind to card order and suit names, machine B's purchase values, and the
// shuffle it simulates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "game/driver/game_state.h"
#include "game/poker/cards_play.h"
#include "game/poker/evaluate.h"
#include "game/poker/second_chance.h"
#include "platform/random.h"
#include "tools/odds/odds.h"

namespace {

// Cards by the game's own deck string, so a mistake in the solver's card
// numbering shows.
FiveCards FromDeck(const int cards[5], int deckSize) {
  const std::string& deck = deckSize > 52 ? JokerDeck : StandardDeck;
  std::string text;
  for (int i = 0; i < 5; ++i) text += deck.substr(2 * static_cast<size_t>(cards[i]), 2);
  return CardsFromText(text);
}

int CardNumber(const std::string& code) {
  size_t at = StandardDeck.find(code);
  while (at != std::string::npos && at % 2 != 0) at = StandardDeck.find(code, at + 1);
  return static_cast<int>(at / 2);
}

DealtClass HandOf(const std::string& text) {
  DealtClass h;
  for (int i = 0; i < 5; ++i) h.Card[i] = CardNumber(text.substr(2 * static_cast<size_t>(i), 2));
  std::sort(h.Card, h.Card + 5);
  h.Weight = 1;
  return h;
}

// Every hand of the deck falls in exactly one class, and each class's weight
// is the number of hands in it.
TEST(OddsClasses, CoverEveryDealtHandOnce) {
  for (int deckSize : {52, 54}) {
    std::vector<DealtClass> classes = DealtClasses(deckSize);
    auto key = [](const int* cards) {
      std::array<int, 4> masks{};
      int jokers = 0;
      for (int i = 0; i < 5; ++i) {
        if (cards[i] >= 52) {
          ++jokers;
        } else {
          masks[cards[i] / 13] |= 1 << (cards[i] % 13);
        }
      }
      std::sort(masks.begin(), masks.end());
      return std::make_pair(masks, jokers);
    };
    std::map<std::pair<std::array<int, 4>, int>, uint64_t> weight;
    for (const DealtClass& c : classes) {
      auto [it, fresh] = weight.emplace(key(c.Card), c.Weight);
      EXPECT_TRUE(fresh) << "two classes for one hand";
    }
    std::map<std::pair<std::array<int, 4>, int>, uint64_t> seen;
    int cards[5] = {0, 1, 2, 3, 4};
    uint64_t hands = 0;
    do {
      ++seen[key(cards)];
      ++hands;
    } while (NextSubset(cards, 5, deckSize));
    EXPECT_EQ(hands, Binomial(deckSize, 5));
    EXPECT_EQ(seen, weight) << deckSize;
    if (deckSize == 52) {
      EXPECT_EQ(classes.size(), 134459u);
    }
  }
}

TEST(OddsClasses, SubsetRanksRunInOrder) {
  for (int k = 1; k <= 5; ++k) {
    int cards[5] = {0, 1, 2, 3, 4};
    uint32_t expected = 0;
    do {
      ASSERT_EQ(SubsetRank(cards, k), expected);
      int back[5];
      SubsetOfRank(expected, k, back);
      ASSERT_TRUE(std::equal(cards, cards + k, back));
      ++expected;
    } while (NextSubset(cards, k, 54));
    EXPECT_EQ(expected, Binomial(54, k));
  }
}

// A stand-in judgement, blind to order and suit names like the game's: four
// of a kind 1, three of a kind or a full house 2, a pair or two 3, a flush 4.
int StandIn(const FiveCards& c) {
  int most = 0;
  for (int i = 0; i < 5; ++i) {
    int same = 0;
    for (int j = 0; j < 5; ++j) same += c.Rank[j] == c.Rank[i];
    most = std::max(most, same);
  }
  if (most >= 4) return 1;
  if (most == 3) return 2;
  if (most == 2) return 3;
  for (int i = 1; i < 5; ++i)
    if (c.Suit[i] != c.Suit[0]) return 0;
  return 4;
}

// The counts of every hold, by walking every draw.
void BruteHoldCounts(const int hand[5], int deckSize, int (*judge)(const FiveCards&),
                     int64_t counts[32][MaxLines + 1]) {
  std::vector<int> rest;
  for (int c = 0; c < deckSize; ++c)
    if (std::find(hand, hand + 5, c) == hand + 5) rest.push_back(c);
  for (int mask = 0; mask < 32; ++mask) {
    for (int l = 0; l <= MaxLines; ++l) counts[mask][l] = 0;
    int kept[5], k = 0;
    for (int i = 0; i < 5; ++i)
      if (mask & (1 << i)) kept[k++] = hand[i];
    int d = 5 - k;
    std::vector<int> pick(static_cast<size_t>(d));
    for (int i = 0; i < d; ++i) pick[static_cast<size_t>(i)] = i;
    for (;;) {
      int final[5];
      for (int i = 0; i < k; ++i) final[i] = kept[i];
      for (int i = 0; i < d; ++i) final[k + i] = rest[static_cast<size_t>(pick[static_cast<size_t>(i)])];
      ++counts[mask][judge(FromDeck(final, deckSize))];
      if (d == 0 || !NextSubset(pick.data(), d, static_cast<int>(rest.size()))) break;
    }
  }
}

TEST(OddsHolds, DrawCountsMatchEveryDrawWalked) {
  struct Case {
    int deckSize;
    std::vector<int> hand;
  };
  // A pair with a flush draw; four of a suit; two jokers and a pair.
  std::vector<Case> cases = {{52, {0, 13, 5, 7, 9}}, {52, {40, 41, 45, 50, 3}},
                             {54, {52, 53, 4, 17, 30}}, {54, {52, 0, 1, 2, 3}}};
  for (int deckSize : {52, 54}) {
    OddsMachine m;
    m.Variant = 'X';
    m.DeckSize = deckSize;
    m.Lines = 4;
    m.Judge = StandIn;
    FinalHandTable table;
    BuildFinalHandTable(m, 2, 0, table);
    EXPECT_EQ(table.Dealt[1] + table.Dealt[2] + table.Dealt[3] + table.Dealt[4] + table.Dealt[0],
              Binomial(deckSize, 5));
    for (const Case& c : cases) {
      if (c.deckSize != deckSize) continue;
      int hand[5];
      std::copy(c.hand.begin(), c.hand.end(), hand);
      std::sort(hand, hand + 5);
      int32_t n[32][MaxLines + 1];
      HoldCounts(table, hand, n);
      int64_t brute[32][MaxLines + 1];
      BruteHoldCounts(hand, deckSize, StandIn, brute);
      for (int mask = 0; mask < 32; ++mask)
        for (int l = 1; l <= 4; ++l)
          EXPECT_EQ(n[mask][l - 1], brute[mask][l]) << "hold " << mask << " line " << l;
      // The solve of this one hand keeps the hold worth most, over the
      // number of dealt hands: best / (C(n-5, d) C(n, 5)).
      LineAmounts amounts;
      amounts.Lines = 4;
      const int64_t pay[4] = {60, 9, 1, 7};
      for (int l = 0; l < 4; ++l) amounts.Amount[l] = pay[l];
      Wide bestNum = -1, bestDen = 1;
      int bestMask = -1;
      for (int mask : HoldOrder) {
        Wide ev = 0;
        for (int l = 1; l <= 4; ++l) ev += pay[l - 1] * brute[mask][l];
        Wide den = static_cast<Wide>(Binomial(deckSize - 5, 5 - __builtin_popcount(mask)));
        if (bestMask < 0 || ev * bestDen > bestNum * den) {
          bestNum = ev;
          bestDen = den;
          bestMask = mask;
        }
      }
      DealtClass one;
      std::copy(hand, hand + 5, one.Card);
      one.Weight = 1;
      BetResult r = SolveHolds(table, {one}, {amounts}, 1, 0)[0];
      EXPECT_TRUE(r.ReturnNum * bestDen * static_cast<Wide>(Binomial(deckSize, 5)) ==
                  bestNum * r.Den);
      for (int l = 1; l <= 4; ++l)
        EXPECT_TRUE(r.LineNum[l] * bestDen * static_cast<Wide>(Binomial(deckSize, 5)) ==
                    static_cast<Wide>(brute[bestMask][l]) * r.Den)
            << "line " << l;
    }
  }
}

// The game's judgements see only which cards are in the hand: the order of
// the five and the names of the suits do not matter. The solver counts sets
// of cards and classes of hands up to suits, so it relies on both.
TEST(OddsJudgements, BlindToCardOrderAndSuitNames) {
  struct Judgement {
    char variant;
    int (*judge)(const FiveCards&);
  };
  std::mt19937 gen(5);
  for (Judgement j : {Judgement{'A', JudgeNatural}, Judgement{'C', JudgeJokersWild},
                      Judgement{'D', JudgeDeucesWild}, Judgement{'E', JudgeDeucesJokers}}) {
    int deckSize = j.variant == 'C' || j.variant == 'E' ? 54 : 52;
    const std::string& deck = deckSize > 52 ? JokerDeck : StandardDeck;
    for (int trial = 0; trial < 1500; ++trial) {
      std::vector<int> all(static_cast<size_t>(deckSize));
      for (int c = 0; c < deckSize; ++c) all[static_cast<size_t>(c)] = c;
      // Half the trials from one suit plus jokers and deuces, where the
      // flush tests work hardest.
      if (trial % 2 == 0) {
        all = {0, 1, 2, 3, 4, 9, 10, 11, 12, 14, 27, 40};
        if (deckSize > 52) all.insert(all.end(), {52, 53});
      }
      std::shuffle(all.begin(), all.end(), gen);
      int cards[5] = {all[0], all[1], all[2], all[3], all[4]};
      int line = j.judge(FromDeck(cards, deckSize));
      std::sort(cards, cards + 5);
      std::array<int, 4> perm = {0, 1, 2, 3};
      std::shuffle(perm.begin(), perm.end(), gen);
      do {
        std::string text;
        for (int c : cards) {
          std::string code = deck.substr(2 * static_cast<size_t>(c), 2);
          if (c < 52) code[1] = "CSDH"[perm[static_cast<size_t>(c / 13)]];
          text += code;
        }
        ASSERT_EQ(j.judge(CardsFromText(text)), line) << j.variant << " " << text;
      } while (std::next_permutation(cards, cards + 5));
    }
  }
}

// Machine B's rules likewise: whether a hand is offered a card, what the
// rank of the card replaced is, and what a hand pays after the purchase.
TEST(OddsJudgements, SecondChanceRulesBlindToCardOrderAndSuitNames) {
  std::mt19937 gen(8);
  int offered = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<int> all(52);
    for (int c = 0; c < 52; ++c) all[static_cast<size_t>(c)] = c;
    // Mostly four of a suit or four in a row, where the rules have work.
    std::shuffle(all.begin(), all.end(), gen);
    int cards[5] = {all[0], all[1], all[2], all[3], all[4]};
    if (trial % 3 == 0)
      for (int i = 1; i < 4; ++i) cards[i] = cards[0] / 13 * 13 + (cards[0] % 13 + 3 * i) % 13;
    if (trial % 3 == 1)
      for (int i = 1; i < 4; ++i) cards[i] = (cards[i] / 13) * 13 + (cards[0] % 13 + i + (i == 3 && trial % 2)) % 13;
    std::sort(cards, cards + 5);
    if (std::adjacent_find(cards, cards + 5) != cards + 5) continue;
    FiveCards first = FromDeck(cards, 52);
    bool q = SecondChanceQualifies(first);
    int line = SecondChanceLine(first);
    char replacedRank = q ? first.Rank[SecondChancePosition(first) - 1] : 0;
    offered += q;
    std::array<int, 4> perm = {0, 1, 2, 3};
    std::shuffle(perm.begin(), perm.end(), gen);
    do {
      std::string text;
      for (int c : cards) text += StandardDeck.substr(2 * static_cast<size_t>(c), 1) + "CSDH"[perm[static_cast<size_t>(c / 13)]];
      FiveCards five = CardsFromText(text);
      ASSERT_EQ(SecondChanceQualifies(five), q) << text;
      ASSERT_EQ(SecondChanceLine(five), line) << text;
      if (q) {
        ASSERT_EQ(five.Rank[SecondChancePosition(five) - 1], replacedRank) << text;
      }
    } while (std::next_permutation(cards, cards + 5));
  }
  EXPECT_GT(offered, 1000);
}

// ---- Machine B: the purchase values of single holds, by walking every draw ----------

int Line(int line) { return line; }

struct SecondChanceFixture : testing::Test {
  static void SetUpTestSuite() {
    table_ = new FinalHandTable;
    BuildFinalHandTable(MachineFor('B'), 4, 0, *table_);
    finals_ = new std::vector<Completable>(SecondChanceFinals(*table_, 4, 0));
  }
  static void TearDownTestSuite() {
    delete table_;
    delete finals_;
  }
  static FinalHandTable* table_;
  static std::vector<Completable>* finals_;

  // max(0, what the unseen cards pay - cost U) summed over the draws of `mask`.
  static int64_t BruteGain(const DealtClass& hand, int mask, const SecondChanceAmounts& sc) {
    std::vector<int> rest;
    for (int c = 0; c < 52; ++c)
      if (std::find(hand.Card, hand.Card + 5, c) == hand.Card + 5) rest.push_back(c);
    int kept[5], k = 0;
    for (int i = 0; i < 5; ++i)
      if (mask & (1 << i)) kept[k++] = hand.Card[i];
    int d = 5 - k;
    std::vector<int> pick(static_cast<size_t>(d));
    for (int i = 0; i < d; ++i) pick[static_cast<size_t>(i)] = i;
    int64_t total = 0;
    for (;;) {
      int final[5];
      for (int i = 0; i < k; ++i) final[i] = kept[i];
      for (int i = 0; i < d; ++i) final[k + i] = rest[static_cast<size_t>(pick[static_cast<size_t>(i)])];
      FiveCards five = FromDeck(final, 52);
      if (JudgeNatural(five) == 0 && SecondChanceQualifies(five)) {
        int p = SecondChancePosition(five) - 1;
        int64_t paid = 0;
        int unseen = 0;
        for (int c : rest) {
          if (std::find(final, final + 5, c) != final + 5) continue;
          ++unseen;
          int replaced[5] = {final[0], final[1], final[2], final[3], final[4]};
          replaced[p] = c;
          int line = SecondChanceLine(FromDeck(replaced, 52));
          if (line != 0) paid += sc.Amount[Line(line) - 1];
        }
        EXPECT_EQ(unseen, 47 - d);
        total += std::max<int64_t>(0, paid - sc.Cost * unseen);
      }
      if (d == 0 || !NextSubset(pick.data(), d, static_cast<int>(rest.size()))) break;
    }
    return total;
  }
};
FinalHandTable* SecondChanceFixture::table_ = nullptr;
std::vector<Completable>* SecondChanceFixture::finals_ = nullptr;

TEST_F(SecondChanceFixture, HoldValuesMatchEveryDrawWalked) {
  SecondChanceAmounts oneCoin;
  oneCoin.Cost = 1;
  oneCoin.Amount[0] = 250;
  oneCoin.Amount[1] = 50;
  oneCoin.Amount[4] = 5;
  oneCoin.Amount[5] = 4;
  SecondChanceAmounts fiveCoins;  // a jackpot of 20001: the royal pays 10000
  fiveCoins.Cost = 5;
  fiveCoins.Amount[0] = 10000;
  fiveCoins.Amount[1] = 250;
  fiveCoins.Amount[4] = 25;
  fiveCoins.Amount[5] = 20;
  SecondChanceAmounts richStraights = oneCoin;  // straights worth buying too
  richStraights.Amount[5] = 11;
  struct Case {
    const char* hand;
    const SecondChanceAmounts* sc;
    int maxDiscards;  // the holds walked: those with at most this many discards
  };
  // Four hearts and a club; four to a royal; an open straight of mixed suits
  // (with straights worth buying or not); and a hand to throw away whole
  // with a suit missing, where per-suit sums stand in for that suit.
  std::vector<Case> cases = {{"2H5H9HKH7C", &oneCoin, 4},
                             {"AHKHQHJH3C", &fiveCoins, 3},
                             {"5C6D7H8SKC", &oneCoin, 3},
                             {"5C6D7H8SKC", &richStraights, 3},
                             {"9H5C6D7H8S", &richStraights, 3},
                             {"3C8D9CJSKC", &oneCoin, 5}};
  for (const Case& c : cases) {
    DealtClass hand = HandOf(c.hand);
    std::vector<int64_t> gains = SecondChanceGains(*finals_, {hand}, *c.sc)[0];
    for (int mask = 0; mask < 32; ++mask) {
      int d = 5 - __builtin_popcount(mask);
      if (d > c.maxDiscards || (c.maxDiscards == 5 && d != 5)) continue;
      EXPECT_EQ(gains[static_cast<size_t>(mask)], BruteGain(hand, mask, *c.sc))
          << c.hand << " hold " << mask;
    }
  }
}

// The whole solve on a sample of dealt hands: buying only when it pays never
// lowers a return, and choosing the holds for it never lowers it either.
TEST_F(SecondChanceFixture, OptimumAtLeastBaseHoldsAtLeastBaseGame) {
  std::vector<DealtClass> all = DealtClasses(52);
  std::vector<DealtClass> sample;
  for (size_t i = 0; i < all.size(); i += 97) sample.push_back(all[i]);
  SecondChanceBet bet;
  bet.Base.Lines = 9;
  int64_t perCoin[9] = {250, 50, 25, 8, 5, 4, 3, 2, 1};
  for (int l = 0; l < 9; ++l) bet.Base.Amount[l] = perCoin[l];
  bet.Sc.Cost = 1;
  for (int line : {1, 2, 5, 6}) bet.Sc.Amount[line - 1] = perCoin[line - 1];
  SecondChanceResult r = SolveSecondChance(*table_, sample, *finals_, {bet}, 4, 0)[0];
  BetResult base = SolveHolds(*table_, sample, {bet.Base}, 4, 0)[0];
  Wide baseOnScDen = base.ReturnNum * (r.Den / base.Den);
  EXPECT_TRUE(r.BaseHoldsNum >= baseOnScDen);
  EXPECT_TRUE(r.OptimumNum >= r.BaseHoldsNum);
  EXPECT_TRUE(r.OptimumNum > baseOnScDen);
  // The base lines under the optimum and the bought card's lines add up to
  // every final hand; buying happens only when offered.
  Wide lines = 0;
  for (int l = 0; l <= 9; ++l) lines += r.BaseLineNum[l];
  Wide weight = 0;
  for (const DealtClass& c : sample) weight += c.Weight;
  EXPECT_TRUE(lines * static_cast<Wide>(Binomial(52, 5)) == r.Den * weight);
  EXPECT_TRUE(r.BoughtNum <= r.OfferedNum);
  Wide bought = 0;
  for (int l = 0; l <= MaxLines; ++l) bought += r.ScLineNum[l];
  EXPECT_TRUE(bought == r.BoughtNum);
}

// ---- The shuffle the simulation deals with ---------------------------------------------

TEST(OddsShuffle, SwapsExactlyAsTheGame) {
  for (char variant : {'F', 'C'}) {
    ResetGameState();
    Game.Variant = variant;
    Game.Deck = DeckFor(variant);
    int n = static_cast<int>(Game.Deck.size() / 2);
    std::mt19937_64 gen(99);
    std::vector<double> values;
    for (int i = 0; i < 3 * n; ++i) values.push_back(static_cast<double>(gen() >> 11) * 0x1.0p-53);
    values[7] = 0.9999999999999999;  // the largest: r must stay within the deck
    values[8] = 0.0;
    size_t next = 0;
    ScriptRandom([&] { return values[next++]; });
    ShuffleDeck();
    ScriptRandom(nullptr);
    EXPECT_EQ(next, values.size());
    std::vector<int> deck(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) deck[static_cast<size_t>(c)] = c;
    size_t i = 0;
    ShuffleCards(deck.data(), n, [&] { return values[i++]; });
    std::string mine;
    for (int c : deck) mine += DeckFor(variant).substr(2 * static_cast<size_t>(c), 2);
    EXPECT_EQ(mine, Game.Deck) << variant;
  }
}

// Where two cards end after the game's shuffle, by the chain over pairs of
// positions, against all 3^9 ways the shuffle of three cards can go (enough
// for each card to be at the swapped place, or neither).
TEST(OddsShuffle, TwoCardChainMatchesEverySwapSequence) {
  const int n = 3;
  std::vector<double> count(n * n * n * n, 0.0);  // [a][b][u][v]
  uint64_t sequences = 1;
  for (int i = 0; i < 3 * n; ++i) sequences *= n;
  for (uint64_t code = 0; code < sequences; ++code) {
    uint64_t c = code;
    std::vector<double> values;
    for (int i = 0; i < 3 * n; ++i) {
      values.push_back((static_cast<double>(c % n) + 0.5) / n);
      c /= n;
    }
    int deck[n] = {0, 1, 2};
    size_t next = 0;
    ShuffleCards(deck, n, [&] { return values[next++]; });
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        if (a != b) count[((a * n + b) * n + deck[a]) * n + deck[b]] += 1;
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      if (a == b) continue;
      std::vector<double> f = ShuffleEndOdds(n, a, b);
      for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v)
          EXPECT_NEAR(f[u * n + v], count[((a * n + b) * n + u) * n + v] / sequences, 1e-12)
              << a << b << u << v;
    }
}

}  // namespace
