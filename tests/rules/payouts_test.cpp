// The payout rules outside the pay tables' cells: which line with which bet
// takes the jackpot, what the bought Second Chance card pays, and machine F's
// gamble.
#include <gtest/gtest.h>

#include <string>

#include "game/poker/double_down.h"
#include "game/poker/pay_table.h"
#include "game/poker/second_chance.h"

namespace {

TEST(Jackpot, OnlyTheJackpotLineWithFiveCoinsTakesIt) {
  // The top line of every machine but E, whose jackpot is four deuces and a
  // joker (line 1) while its natural royal (line 2) pays a fixed 1500.
  for (char variant : std::string("ABCDEF")) {
    const int lines = PayTableFor(variant)->Lines;
    for (int line = 0; line <= lines + 1; ++line) {
      for (int coins = 1; coins <= 5; ++coins) {
        const bool expected = line == 1 && coins == 5;
        EXPECT_EQ(WinsJackpot(variant, line, coins), expected) << variant << " line " << line << ", " << coins;
        if (expected) {
          EXPECT_EQ(LineAmount(variant, line, coins, 54321), 54321) << variant;
        }
      }
    }
  }
  EXPECT_EQ(LineAmount('E', 2, 5, 54321), 1500);
  EXPECT_FALSE(WinsJackpot('G', 1, 5));
  EXPECT_EQ(StartingJackpot, 10000);
}

TEST(SecondChancePayout, TheRoyalWithFiveCoinsPaysHalfTheJackpot) {
  EXPECT_TRUE(SecondChanceWinsJackpot(1, 5));
  EXPECT_EQ(SecondChanceAmount(1, 5, 20001), 10000);  // the remainder is dropped
  EXPECT_EQ(SecondChanceAmount(1, 5, StartingJackpot), 5000);
  // With fewer coins the royal pays its line, 250 a coin.
  EXPECT_FALSE(SecondChanceWinsJackpot(1, 3));
  EXPECT_EQ(SecondChanceAmount(1, 3, 20001), 750);
  // The other lines a bought card can make pay as machine B's table.
  for (int line : {2, 5, 6}) {
    for (int coins = 1; coins <= 5; ++coins) {
      EXPECT_FALSE(SecondChanceWinsJackpot(line, coins));
      EXPECT_EQ(SecondChanceAmount(line, coins, 20001), LineAmount('B', line, coins, 20001)) << line;
    }
  }
  EXPECT_EQ(SecondChanceAmount(0, 5, 20001), 0);
}

TEST(DoubleDownRules, AcesHighSuitsIgnored) {
  const std::string ranks = "23456789TJQKA";
  for (std::size_t i = 0; i < ranks.size(); ++i) EXPECT_EQ(GambleValue(ranks[i]), static_cast<int>(i) + 2);
  EXPECT_EQ(GambleOf('K', 'A'), GambleOutcome::Won);
  EXPECT_EQ(GambleOf('A', '2'), GambleOutcome::Lost);
  EXPECT_EQ(GambleOf('T', 'T'), GambleOutcome::Tied);
  EXPECT_EQ(GambleOf('9', 'T'), GambleOutcome::Won);
}

TEST(DoubleDownRules, NoOfferOnceTheDoubledWinWouldPassThirtyTwoBits) {
  EXPECT_TRUE(DoubleDownOffered(1));
  EXPECT_TRUE(DoubleDownOffered(1073741823));   // doubled: 2147483646
  EXPECT_FALSE(DoubleDownOffered(1073741824));  // doubled: 2147483648
  EXPECT_FALSE(DoubleDownOffered(2147483647));
}

}  // namespace
