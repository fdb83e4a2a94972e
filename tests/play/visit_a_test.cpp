// A whole visit at Straight Poker: forty hands with a fixed seed, each payout
// judged from the cards on the caller's screen, and the files the visit
// leaves equal to what the screen showed last.
#include <gtest/gtest.h>

#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// Coins for hand k: every bet from 1 to 5, five of them by M.
void InsertCoins(Visit& v, int hand) {
  const int coins = 1 + hand % 5;
  if (coins == 5 && hand % 2 == 0) {
    v.Key("M");
  } else {
    v.Keys(std::string(static_cast<size_t>(coins), ' '));
  }
  EXPECT_EQ(v.CoinColumn(), coins);
  EXPECT_EQ(CardsText(v.Cards()), "BKBKBKBKBK");
  EXPECT_EQ(v.Message(), "         ");
  EXPECT_EQ(v.LitLine(), 0) << "the last win's line stays lit after a coin";
  EXPECT_FALSE(v.LampOn());
}

TEST(StraightPokerVisit, FortyHandsPayWhatTheCardsShow) {
  VisitSetup setup;
  setup.seed = "4040";
  setup.jackpotFile = " 12000 \r\n";
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(v.CreditsValue(), 200);
  ASSERT_EQ(v.JackpotValue(), 12000);

  const int hands = 40;
  bool jackpotHit = false;
  long long won = 0;
  int wins = 0;
  for (int hand = 0; hand < hands; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand + 1));
    const long before = v.CreditsValue();
    InsertCoins(v, hand);
    ASSERT_EQ(v.CreditsValue(), before - (1 + hand % 5)) << "coins are paid as they go in";
    const Dealt d = Deal(v);
    Hold(v, ChooseHolds('A', d.cards, hand));
    const auto cards = Draw(v, d);
    const long long amount = ExpectPaidAsShown(v, d, cards);
    ASSERT_FALSE(HasFatalFailure());
    won += amount;
    if (amount > 0) ++wins;
    if (IsJackpotLine('A', JudgeShown('A', cards), d.coins)) jackpotHit = true;
  }
  // Forty hands of a fair strategy win now and then; a visit that never wins
  // or always wins would say the payout is not looking at the cards.
  EXPECT_GT(wins, 5);
  EXPECT_LT(wins, 35);
  EXPECT_EQ(v.TodayValue(), hands);
  EXPECT_EQ(v.TotalValue(), hands);
  const long credits = v.CreditsValue();
  EXPECT_EQ(credits, 200 - (8 * 15) + won) << "40 hands bet 1+2+3+4+5 coins eight times";

  // The sysop watched the same game.
  const Screen& caller = v.P().CallerScreen();
  ASSERT_TRUE(v.P().WaitFor(
      [&] { return v.P().ConsoleScreen().Text(4, 31, 13) == caller.Text(4, 31, 13); }, "the console's jackpot"));
  for (int row = 1; row <= 24; ++row) {
    const Screen& console = v.P().ConsoleScreen();
    EXPECT_EQ(console.Text(row, 1, 80), caller.Text(row, 1, 80)) << "row " << row;
    EXPECT_EQ(console.ForegroundPicture(row, 1, 80), caller.ForegroundPicture(row, 1, 80)) << "row " << row;
    EXPECT_EQ(console.BackgroundPicture(row, 1, 80), caller.BackgroundPicture(row, 1, 80)) << "row " << row;
    EXPECT_EQ(console.BlinkPicture(row, 1, 80), caller.BlinkPicture(row, 1, 80)) << "row " << row;
  }

  v.Quit();
  ASSERT_FALSE(HasFatalFailure());
  const auto record = v.Record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->money, credits);
  EXPECT_EQ(record->totalHands, hands);
  EXPECT_EQ(record->handsToday, hands);
  EXPECT_EQ(record->lastPlayed, TestDate);
  EXPECT_EQ(v.Players().size(), 1u);
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), jackpotHit ? std::string(" 10000 \r\n") : JackpotFileText(12000 + hands));
}

}  // namespace
}  // namespace play
