// The hand judgements: every hand of each machine's deck counted per pay line,
// and each machine's tricky hands, in every order of the five cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "game/poker/cards.h"
#include "game/poker/evaluate.h"

namespace {

using Counts = std::array<long long, 11>;  // index = pay line, 0 = no win

// Counts the lines of every five-card hand of `deck`, judged by `judge`; also
// tallies hands without a joker separately when `jokerFree` is given.
template <typename Judge>
Counts CountLines(const std::string& deck, Judge judge, Counts* jokerFree = nullptr) {
  Counts counts{};
  if (jokerFree) *jokerFree = Counts{};
  int n = static_cast<int>(deck.size() / 2);
  FiveCards c{};
  int k[5];
  for (k[0] = 0; k[0] < n; ++k[0])
    for (k[1] = k[0] + 1; k[1] < n; ++k[1])
      for (k[2] = k[1] + 1; k[2] < n; ++k[2])
        for (k[3] = k[2] + 1; k[3] < n; ++k[3])
          for (k[4] = k[3] + 1; k[4] < n; ++k[4]) {
            bool joker = false;
            for (int i = 0; i < 5; ++i) {
              c.Rank[i] = deck[2 * k[i]];
              c.Suit[i] = deck[2 * k[i] + 1];
              joker = joker || c.Rank[i] == 'P';
            }
            int line = judge(c);
            ++counts[line];
            if (jokerFree && !joker) ++(*jokerFree)[line];
          }
  return counts;
}

long long Choose(int n, int k) {
  long long r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

long long Total(const Counts& c) {
  long long t = 0;
  for (long long x : c) t += x;
  return t;
}

TEST(Enumeration, NaturalGivesThePublishedCounts) {
  Counts c = CountLines(StandardDeck, JudgeNatural);
  EXPECT_EQ(c[1], 4);
  EXPECT_EQ(c[2], 36);
  EXPECT_EQ(c[3], 624);
  EXPECT_EQ(c[4], 3744);
  EXPECT_EQ(c[5], 5108);
  EXPECT_EQ(c[6], 10200);
  EXPECT_EQ(c[7], 54912);
  EXPECT_EQ(c[8], 123552);
  EXPECT_EQ(c[9], 337920);
  EXPECT_EQ(c[10], 0);
  EXPECT_EQ(Total(c), 2598960);
}

TEST(Enumeration, DeucesWildGivesThePublishedCounts) {
  Counts c = CountLines(StandardDeck, JudgeDeucesWild);
  EXPECT_EQ(c[1], 4);        // natural royal
  EXPECT_EQ(c[2], 48);       // four deuces
  EXPECT_EQ(c[3], 480);      // royal with deuces
  EXPECT_EQ(c[4], 624);      // five of a kind
  EXPECT_EQ(c[5], 2068);     // straight flush
  EXPECT_EQ(c[6], 31552);    // four of a kind
  EXPECT_EQ(c[7], 12672);    // full house
  EXPECT_EQ(c[8], 14472);    // flush
  EXPECT_EQ(c[9], 62232);    // straight
  EXPECT_EQ(c[10], 355080);  // three of a kind
  EXPECT_EQ(Total(c), 2598960);
}

// Four-card (or three-card) rank sets, ace low, that fit in five consecutive
// ranks: span 3 (10 starts) + span 4 (9 starts x 3 ways to drop a middle
// rank) = 37; three-card sets: span 2 (11) + span 3 (10 x 2) + span 4 (9 x 3)
// = 58. Of these, the sets made only of royal ranks are {T,J,Q,K} and the four
// three-card subsets of it.
TEST(Enumeration, JokersWildLinesWorkedOutByHand) {
  Counts jokerFree;
  Counts c = CountLines(JokerDeck, JudgeJokersWild, &jokerFree);
  EXPECT_EQ(Total(c), Choose(54, 5));  // 3,162,510

  // Line 1, natural royal: one per suit.
  EXPECT_EQ(c[1], 4);
  // Line 2, five of a kind: a joker and four of a rank (2 x 13), or both
  // jokers and three of a rank (13 x 4).
  EXPECT_EQ(c[2], 2 * 13 + 13 * Choose(4, 3));  // 78
  // Line 3, royal with joker: one joker and four of the five royal ranks of a
  // suit, or both jokers and three of them.
  EXPECT_EQ(c[3], 2 * 4 * Choose(5, 4) + 4 * Choose(5, 3));  // 80
  // Line 4, straight flush: the 36 natural ones; one joker with a suited
  // four-card set that fits five ranks, less {T,J,Q,K} (a royal):
  // 2 x 4 x (37 - 1); both jokers with a three-card set: 4 x (58 - 4).
  EXPECT_EQ(c[4], 36 + 2 * 4 * (37 - 1) + 4 * (58 - 4));  // 540
  // Line 5, four of a kind (never suited): natural quads and a kicker; a joker
  // with trips and a kicker; both jokers with a pair and a kicker.
  EXPECT_EQ(c[5], 13 * 48 + 2 * 13 * Choose(4, 3) * 48 + 13 * Choose(4, 2) * 48);  // 9,360
  // Line 6, full house: the natural 3,744, and a joker with two pair.
  EXPECT_EQ(c[6], 3744 + 2 * Choose(13, 2) * Choose(4, 2) * Choose(4, 2));  // 9,360

  // Without a joker the machine reads the natural lines, with kings or aces
  // as its lowest pair: two pair 123,552 and two of the four ranks of the
  // jacks-or-better count (337,920 / 4 a rank).
  EXPECT_EQ(jokerFree[1], 4);
  EXPECT_EQ(jokerFree[2], 0);
  EXPECT_EQ(jokerFree[3], 0);
  EXPECT_EQ(jokerFree[4], 36);
  EXPECT_EQ(jokerFree[5], 624);
  EXPECT_EQ(jokerFree[6], 3744);
  EXPECT_EQ(jokerFree[7], 5108);
  EXPECT_EQ(jokerFree[8], 10200);
  EXPECT_EQ(jokerFree[9], 54912);
  EXPECT_EQ(jokerFree[10], 123552 + 2 * (337920 / 4));
}

TEST(Enumeration, DeucesJokersLinesWorkedOutByHand) {
  Counts jokerFree;
  Counts c = CountLines(JokerDeck, JudgeDeucesJokers, &jokerFree);
  EXPECT_EQ(Total(c), Choose(54, 5));

  // Line 1: the four deuces and either joker.
  EXPECT_EQ(c[1], 2);
  // Line 2: natural royal, one per suit.
  EXPECT_EQ(c[2], 4);
  // Line 3: the four deuces and one of the 48 natural cards.
  EXPECT_EQ(c[3], 48);
  // Line 4: only deuces are wild for the flush, so with naturals it is k
  // deuces and 5 - k royal ranks of one suit: 4 suits x C(5, 5-k) x C(4, k)
  // for k = 1, 2, 3; and the three deuces with both jokers (no natural).
  EXPECT_EQ(c[4], 4 * (Choose(5, 4) * 4 + Choose(5, 3) * 6 + Choose(5, 2) * 4) + Choose(4, 3));  // 484
  // Line 5, five of a kind. Wild sets by size: 1 = 4 deuces + 2 jokers = 6;
  // 2 = C(4,2) + 4 x 2 + 1 = 15; 3 = C(4,3) + C(4,2) x 2 + 4 = 20; four wild
  // cards without all four deuces = 4 x 2 + 6 = 14. Each with the rest of a
  // rank among the 12 natural ranks: quads, trips, a pair, or any natural.
  EXPECT_EQ(c[5], 6 * 12 + 15 * 12 * Choose(4, 3) + 20 * 12 * Choose(4, 2) + 14 * 48);  // 2904
  // Line 6: a hand with a joker and a natural is never a flush here, so every
  // straight flush is a deuces-wild one: the 2,068 of that machine.
  EXPECT_EQ(c[6], 2068);
  // Line 8, full house: over the 12 natural ranks, trips and a pair, or one
  // wild card (4 deuces + 2 jokers) with two pair.
  EXPECT_EQ(c[8], 12 * Choose(4, 3) * 11 * Choose(4, 2) + 6 * Choose(12, 2) * Choose(4, 2) * Choose(4, 2));  // 17,424

  // Without a joker the machine is Deuces Wild with its own line numbers
  // (flush and straight share line 9).
  Counts d = CountLines(StandardDeck, JudgeDeucesWild);
  EXPECT_EQ(jokerFree[2], d[1]);
  EXPECT_EQ(jokerFree[3], d[2]);
  EXPECT_EQ(jokerFree[4], d[3]);
  EXPECT_EQ(jokerFree[5], d[4]);
  EXPECT_EQ(jokerFree[6], d[5]);
  EXPECT_EQ(jokerFree[7], d[6]);
  EXPECT_EQ(jokerFree[8], d[7]);
  EXPECT_EQ(jokerFree[9], d[8] + d[9]);
  EXPECT_EQ(jokerFree[10], d[10]);
  EXPECT_EQ(jokerFree[0], d[0]);
}

struct HandCase {
  const char* Name;
  const char* Cards;  // five codes, position 1 first
  int Line;
};

std::string CaseName(const testing::TestParamInfo<HandCase>& info) { return info.param.Name; }
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.Cards << " line " << c.Line; }

// Every order of the five cards must give the same line: none of the machines'
// tests depends on where a card lies (the flush references included).
void ExpectLineInEveryOrder(int (*judge)(const FiveCards&), const HandCase& hc) {
  std::string text = hc.Cards;
  ASSERT_EQ(text.size(), 10u);
  std::array<std::string, 5> codes;
  for (int i = 0; i < 5; ++i) codes[i] = text.substr(2 * i, 2);
  std::sort(codes.begin(), codes.end());
  int orders = 0;
  do {
    std::string joined;
    for (const auto& code : codes) joined += code;
    ASSERT_EQ(judge(CardsFromText(joined)), hc.Line) << joined;
    ++orders;
  } while (std::next_permutation(codes.begin(), codes.end()));
  EXPECT_GE(orders, 20);  // at least the two identical jokers swapped away
}

class NaturalHands : public testing::TestWithParam<HandCase> {};
TEST_P(NaturalHands, PayTheLine) { ExpectLineInEveryOrder(JudgeNatural, GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    Natural, NaturalHands,
    testing::Values(
        HandCase{"RoyalFlush", "ASKSQSJSTS", 1},
        HandCase{"AceLowStraightFlushIsNoRoyal", "AS2S3S4S5S", 2},
        HandCase{"NineToKingStraightFlush", "9HTHJHQHKH", 2},
        HandCase{"TenToAceMixed", "TCJDQHKSAC", 6},
        HandCase{"AceToFiveMixed", "AC2D3H4S5C", 6},
        HandCase{"NineToKingMixed", "9CTDJHQSKC", 6},
        HandCase{"NoWrapAround", "JCQDKHAS2C", 0},
        HandCase{"PairOfAces", "ACADKS7H3C", 9},
        HandCase{"PairOfJacks", "JCJD4S7H3C", 9},
        HandCase{"PairOfTensPaysNothing", "TCTD4S7H3C", 0},
        HandCase{"TwoPairOddHighest", "KC5D5S3H3C", 8},
        HandCase{"TwoPairOddMiddle", "9C9D7S3H3C", 8},
        HandCase{"TwoPairOddLowest", "KCKD9S9H3C", 8},
        HandCase{"FourOddHighest", "KC5D5S5H5C", 3},
        HandCase{"FourOddLowest", "3CKDKSKHKC", 3},
        HandCase{"FullHouseTripsHigh", "KCKDKS3H3C", 4},
        HandCase{"FullHouseTripsLow", "KCKD3S3H3D", 4},
        HandCase{"Flush", "2H5H9HKH7H", 5},
        HandCase{"ThreeOfAKind", "7C7D7SKH2C", 7},
        HandCase{"Nothing", "2C5D9HKS7C", 0}),
    CaseName);

class JokersWildHands : public testing::TestWithParam<HandCase> {};
TEST_P(JokersWildHands, PayTheLine) { ExpectLineInEveryOrder(JudgeJokersWild, GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    JokersWild, JokersWildHands,
    testing::Values(
        HandCase{"NaturalRoyal", "ASKSQSJSTS", 1},
        HandCase{"JokerForTheAce", "PKKSQSJSTS", 3},
        HandCase{"JokerForTheTen", "PKKSQSJSAS", 3},
        HandCase{"TwoJokersWithThreeRoyalRanks", "PKPKASQSTS", 3},
        HandCase{"JokerNineToKing", "PK9SJSQSKS", 4},
        HandCase{"JokerAceToFourIsNoRoyal", "PKAS2S3S4S", 4},
        HandCase{"TwoJokersGapStraightFlush", "PKPK4D5D8D", 4},
        HandCase{"FourSevensAndJoker", "7C7D7S7HPK", 2},
        HandCase{"ThreeSevensAndTwoJokers", "7C7D7SPKPK", 2},
        HandCase{"TwoJokersPairOddCard", "PKPK5C5D9H", 5},
        HandCase{"TwoJokersUnrelatedLow", "PKPK3C6D9H", 9},
        HandCase{"TwoJokersLowStraight", "PKPK3C5D7H", 8},
        HandCase{"NaturalFour", "9C9D9H9SKC", 5},
        HandCase{"ThreeAndJoker", "9C9D9HPKKC", 5},
        HandCase{"JokerTwoPairs", "PK5C5D9H9S", 6},
        HandCase{"NaturalFullHouse", "9C9D9HKSKC", 6},
        HandCase{"FlushOneJoker", "2H5HPK9HKH", 7},
        HandCase{"FlushTwoJokers", "2H5H9HPKPK", 7},
        HandCase{"JokerInsideStraight", "PK5C6D8H9S", 8},
        HandCase{"JokerTenToAce", "PKACKDQHJS", 8},
        HandCase{"JokerPairMakesThree", "PK9C9D3S5C", 9},
        HandCase{"NaturalThree", "9C9D9H3S5C", 9},
        HandCase{"JokerAndKing", "PKKC3D5H8S", 10},
        HandCase{"JokerAndAce", "PKAC3D5H8S", 10},
        HandCase{"JokerAndQueen", "PKQC3D5H8S", 0},
        HandCase{"PairOfKings", "KCKD3H5S8C", 10},
        HandCase{"NaturalTwoPair", "5C5D9H9S3C", 10},
        HandCase{"PairOfQueens", "QCQD3H5S8C", 0}),
    CaseName);

class DeucesWildHands : public testing::TestWithParam<HandCase> {};
TEST_P(DeucesWildHands, PayTheLine) { ExpectLineInEveryOrder(JudgeDeucesWild, GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    DeucesWild, DeucesWildHands,
    testing::Values(
        HandCase{"FourDeucesAndAce", "2C2D2H2SAS", 2},
        HandCase{"FourDeucesAndKing", "2C2D2H2SKH", 2},
        HandCase{"NaturalRoyal", "ASKSQSJSTS", 1},
        HandCase{"DeuceWithAKQJ", "2CASKSQSJS", 3},
        HandCase{"TwoDeucesTenQueenKing", "2C2DTSQSKS", 3},
        HandCase{"ThreeSevensTwoDeuces", "7C7D7S2H2C", 4},
        HandCase{"FourSevensAndDeuce", "7C7D7S7H2C", 4},
        HandCase{"ThreeDeucesFiveSevenSuited", "2C2D2H5S7S", 5},
        HandCase{"ThreeDeucesFiveNineMixed", "2C2D2H5S9D", 6},
        HandCase{"DeuceThreeToSixSuited", "2C3H4H5H6H", 5},
        HandCase{"DeuceThreeToSixMixed", "2C3H4D5H6S", 9},
        HandCase{"NaturalFour", "9C9D9H9SKC", 6},
        HandCase{"DeuceAndThree", "2C9D9H9SKC", 6},
        HandCase{"DeuceTwoPairs", "2C5C5D9H9S", 7},
        HandCase{"FlushReferencePastTheDeuce", "2H5S7S9SJS", 8},
        HandCase{"FlushTwoDeuces", "2H2D5S9SJS", 8},
        HandCase{"NaturalStraight", "3C4D5H6S7C", 9},
        HandCase{"NaturalTenToAce", "TCJDQHKSAC", 9},
        HandCase{"DeuceTenToAce", "2CACKDQHJS", 9},
        HandCase{"TwoDeucesUnrelated", "2C2D4H8SKC", 10},
        HandCase{"DeucePair", "2C7D7H3S9C", 10},
        HandCase{"NaturalThree", "7C7D7H3S9C", 10},
        HandCase{"PairOfKings", "KCKD3H5S8C", 0},
        HandCase{"Nothing", "3C5D7H9SJC", 0}),
    CaseName);

class DeucesJokersHands : public testing::TestWithParam<HandCase> {};
TEST_P(DeucesJokersHands, PayTheLine) { ExpectLineInEveryOrder(JudgeDeucesJokers, GetParam()); }
INSTANTIATE_TEST_SUITE_P(
    DeucesJokers, DeucesJokersHands,
    testing::Values(
        HandCase{"FourDeucesAndJoker", "2C2D2H2SPK", 1},
        HandCase{"FourDeucesAndAce", "2C2D2H2SAS", 3},
        HandCase{"NaturalRoyal", "ASKSQSJSTS", 2},
        HandCase{"DeuceWithAKQJ", "2CASKSQSJS", 4},
        HandCase{"JokerWithAKQJIsAStraight", "PKASKSQSJS", 9},
        HandCase{"ThreeDeucesTwoJokers", "2C2D2HPKPK", 4},
        HandCase{"ThreeDeucesJokerAndCard", "2C2D2HPK9S", 5},
        HandCase{"TwoDeucesTwoJokersAndCard", "2C2DPKPK9S", 5},
        HandCase{"FourSevensAndJoker", "7C7D7S7HPK", 5},
        HandCase{"ThreeDeucesFiveSevenSuited", "2C2D2H5S7S", 6},
        HandCase{"ThreeDeucesFiveNineMixed", "2C2D2H5S9D", 7},
        HandCase{"ThreeWildFiveNineMixed", "2CPKPK5S9D", 7},
        HandCase{"TwoJokersAndPair", "PKPK5C5D9H", 7},
        HandCase{"JokerTwoPairs", "PK5C5D9H9S", 8},
        HandCase{"DeuceFlush", "2H5S7S9SJS", 9},
        HandCase{"JokerWithFourHeartsIsNoFlush", "PK5H7H9HJH", 0},
        HandCase{"JokerStraight", "PK3C4D5H6S", 9},
        HandCase{"DeuceAndJokerUnrelatedLow", "2CPK3D6H9S", 10},
        HandCase{"PairOfAcesPaysNothing", "ACADKS7H3C", 0}),
    CaseName);

TEST(RankValues, SortDescendingWithEachMachinesWildCards) {
  struct Case {
    char Variant;
    const char* Cards;
    std::array<int, 5> Values;
  } cases[] = {
      {'A', "TS2CAHKD9C", {13, 10, 9, 2, 1}},
      {'C', "TS2CPKKD9C", {15, 13, 10, 9, 2}},
      {'D', "TS2CAH2D9C", {15, 15, 10, 9, 1}},
      {'E', "PK2CAHJD9C", {15, 15, 11, 9, 1}},
  };
  for (const auto& c : cases) {
    int v[5];
    RankValues(CardsFromText(c.Cards), c.Variant, v);
    EXPECT_EQ((std::array<int, 5>{v[0], v[1], v[2], v[3], v[4]}), c.Values) << c.Variant << " " << c.Cards;
  }
}

TEST(JudgeHand, PicksEachMachinesJudgement) {
  FiveCards fourDeuces = CardsFromText("2C2D2H2SPK");
  EXPECT_EQ(JudgeHand('A', fourDeuces), 3);
  EXPECT_EQ(JudgeHand('B', fourDeuces), 3);
  EXPECT_EQ(JudgeHand('F', fourDeuces), 3);
  EXPECT_EQ(JudgeHand('C', fourDeuces), 2);
  EXPECT_EQ(JudgeHand('D', CardsFromText("2C2D2H2SAS")), 2);
  EXPECT_EQ(JudgeHand('E', fourDeuces), 1);
}

TEST(CardsFrom, CodesAndTextKeepPositions) {
  std::string codes[5] = {"AS", "PK", "2C", "TD", "9H"};
  FiveCards a = CardsFromCodes(codes);
  FiveCards b = CardsFromText("ASPK2CTD9H");
  EXPECT_EQ(std::string(a.Rank, 5), "AP2T9");
  EXPECT_EQ(std::string(a.Suit, 5), "SKCDH");
  EXPECT_EQ(std::string(b.Rank, 5), "AP2T9");
  EXPECT_EQ(std::string(b.Suit, 5), "SKCDH");
}

}  // namespace
