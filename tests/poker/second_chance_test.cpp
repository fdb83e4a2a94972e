// Second Chance: which hands are offered a card, which card is replaced, and
// what the hand pays with its new card.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/poker/evaluate.h"
#include "game/poker/second_chance.h"

namespace {

struct OfferCase {
  const char* Name;
  const char* Cards;
  bool Offered;
  int Position;  // the card replaced (checked when offered)
};

void PrintTo(const OfferCase& c, std::ostream* os) {
  *os << c.Cards << (c.Offered ? " offered, replace " + std::to_string(c.Position) : " not offered");
}

class SecondChanceOffer : public testing::TestWithParam<OfferCase> {};

TEST_P(SecondChanceOffer, QualifiesAndReplaces) {
  const OfferCase& c = GetParam();
  FiveCards cards = CardsFromText(c.Cards);
  EXPECT_EQ(SecondChanceQualifies(cards), c.Offered);
  if (c.Offered) {
    EXPECT_EQ(SecondChancePosition(cards), c.Position);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SecondChanceOffer,
    testing::Values(
        // Four to a flush, the odd suit last or first.
        OfferCase{"FourHeartsSevenOfClubsLast", "2H5H9HKH7C", true, 5},
        OfferCase{"SevenOfClubsFirstFourHearts", "7C2H5H9HKH", true, 1},
        OfferCase{"OddSuitInTheMiddle", "2H5H7C9HKH", true, 3},
        // A flush draw wins over a straight draw: the club goes, not the king.
        OfferCase{"FlushBeforeStraight", "KH6H7H8H5C", true, 5},
        // Four to a straight: the king is the odd card (c = 4).
        OfferCase{"OpenStraightAndKing", "5C6DKH7H8S", true, 3},
        OfferCase{"InsideStraightAndKing", "5C6D8H9SKC", true, 5},
        // The lowest card is the odd one.
        OfferCase{"LowCardBelowInsideStraight", "7C3D9H5S8C", true, 2},   // c = 3
        OfferCase{"DeuceBelowInsideStraight", "2C5D7H8S9C", true, 1},     // c = 2
        OfferCase{"DeuceBelowHighStraight", "QCKD9HTS2C", true, 5},       // c = 1
        // Ten to ace.
        OfferCase{"AceCourtsAndThree", "ACJDQHKS3C", true, 5},            // c = 2: the 3
        OfferCase{"AceSevenCourts", "AC7DJHQSKC", true, 1},               // c = 1, k = 1: the ace
        // A pair inside a straight draw: the first five in hand order.
        OfferCase{"PairOfFivesSixSevenEight", "6C5D7H5S8C", true, 2},
        OfferCase{"PairOfFivesFirst", "5C6D5H7S8C", true, 1},
        // No offer.
        OfferCase{"NothingClose", "2C5D9HKS7C", false, 0},
        OfferCase{"ThreeToAFlush", "2H5H9HKC7C", false, 0},
        OfferCase{"AceAndTwoCourts", "AC7DJH4SKC", false, 0},
        // A hand that already won is never offered, draw or not.
        OfferCase{"WinningPairOfJacks", "JCJD9HTS8C", false, 0},
        OfferCase{"WinningStraight", "5C6D7H8S9C", false, 0},
        OfferCase{"WinningFlush", "2H5H9HKH7H", false, 0}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.Name); });

struct LineCase {
  const char* Name;
  const char* Cards;  // the hand with its second-chance card
  int Line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Cards << " line " << c.Line; }

class SecondChancePays : public testing::TestWithParam<LineCase> {};

TEST_P(SecondChancePays, OnlyFlushesAndStraights) {
  EXPECT_EQ(SecondChanceLine(CardsFromText(GetParam().Cards)), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SecondChancePays,
    testing::Values(
        LineCase{"RoyalFlush", "TSASKSQSJS", 1},
        LineCase{"StraightFlush", "9STSJSQSKS", 2},
        LineCase{"AceLowStraightFlush", "AH2H3H4H5H", 2},
        LineCase{"Flush", "2H5H9HKHJH", 5},
        LineCase{"Straight", "5C6D7H8S9C", 6},
        LineCase{"TenToAce", "TCJDQHKSAC", 6},
        LineCase{"AceToFive", "AC2D3H4S5C", 6},
        LineCase{"JacksOrBetterPaysNothing", "JCJD4S7H3C", 0},
        LineCase{"TwoPairPaysNothing", "KCKD9S9H3C", 0},
        LineCase{"ThreeOfAKindPaysNothing", "7C7D7SKH2C", 0},
        LineCase{"FullHousePaysNothing", "KCKDKS3H3C", 0},
        LineCase{"FourOfAKindPaysNothing", "KC5D5S5H5C", 0},
        LineCase{"NoWrapAround", "JCQDKHAS2C", 0}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Name); });

}  // namespace
