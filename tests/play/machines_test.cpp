// Sixty hands on each of machines B to F through the binary with a fixed seed:
// payouts, the Second Chance offer and its card, and the Double Down offers and
// picks, each checked against the rules for the cards on the caller's screen;
// then the visit's record and jackpot against what the screen showed.
#include <gtest/gtest.h>

#include "game/poker/second_chance.h"
#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// The title area is 24 wide and shorter offers are filled with blanks: amount 5 gives 19
// characters and five blanks. Six digits fit exactly, and a longer amount is left uncut.
std::string OfferText(long long amount) {
  std::string text = std::to_string(amount) + " Double Down?(Y/N)";
  if (text.size() < 24) text.resize(24, ' ');
  return text;
}

// Ranks only, ace high: '2' gives 2, 'T' gives 10 and 'A' gives 14. Suits play no part, so two
// cards of one rank are equal. The card has to start with one of these 13 ranks.
int GambleValue(const std::string& card) {
  const std::string order = "23456789TJQKA";
  return static_cast<int>(order.find(card[0])) + 2;
}

// `wins` and `paidHands` differ on purpose. On F a win is counted at the draw, even when it is
// gambled away later, while paidHands looks at the winnings shown once the hand is over. Machine B
// leaves `wins` at 0.
struct Tally {
  int jokers = 0, paidHands = 0;
  int offers = 0, bought = 0, boughtPaid = 0, declined = 0, gambles = 0, doubled = 0, pushes = 0, lost = 0, kept = 0, wins = 0;
  bool jackpotHit = false;
};

// Machine B after the draw: a losing hand one card short of a flush or a
// straight is offered a card, bought or declined by turns.
void SettleSecondChance(Visit& v, const Dealt& d, const std::array<std::string, 5>& cards, Tally& t) {
  // The offer takes the place of the machine's title, so the title coming back is the sign that
  // the offer is closed.
  const std::string title = PayTableFor('B')->Title;
  const FiveCards five = CardsFromText(CardsText(cards));
  const int line = JudgeNatural(five);
  const std::string what = "machine B " + CardsText(cards) + " on " + std::to_string(d.coins) + " coins";
  // Credits need no check here. A hand costs at most 5 coins and 5 more for the card, so sixty
  // hands take no more than 600 of the 5000 the player starts with, and the price can be paid each
  // time.
  if (line != 0 || !SecondChanceQualifies(five)) {
    EXPECT_EQ(v.TitleLine(), title) << what << ": no offer was due";
    const bool jackpot = IsJackpotLine('B', line, d.coins);
    t.jackpotHit |= jackpot;
    ExpectSettled(v, d, line, LineAmount('B', line, d.coins, d.jackpot + 1), jackpot, what);
    return;
  }
  ++t.offers;
  ASSERT_EQ(v.TitleLine(), "Buy second chance? (Y/N)") << what << ": the offer was due\n" << v.S().Dump();
  EXPECT_EQ(CardsText(v.Cards()), CardsText(cards)) << "the new card is shown before it is bought";
  // The offer itself costs nothing. The price is taken only with the answer Y.
  EXPECT_EQ(v.CreditsValue(), d.credits);
  // A key outside Y/N changes nothing.
  const size_t sent = v.P().CallerBytes().size();
  // Both keys must be ignored, among them "1", which toggles a hold in the phase before. Comparing
  // the byte count proves that nothing was sent, not even a redraw of the same screen.
  v.Key(t.offers % 3 == 0 ? "x" : "1");
  EXPECT_EQ(v.P().CallerBytes().size(), sent) << "a key outside Y/N was acted on";

  // Even offers are declined and odd ones bought, in both letter cases: offers 1 and 5 send "y", 3
  // sends "Y", 2 sends "N" and 4 sends "n".
  if (t.offers % 2 == 0) {
    ++t.declined;
    v.Key(t.offers % 4 == 0 ? "n" : "N");
    EXPECT_EQ(v.TitleLine(), title) << what << ": title after declining";
    EXPECT_EQ(CardsText(v.Cards()), CardsText(cards)) << what << ": declining shows no card";
    ExpectSettled(v, d, 0, 0, false, what + ", declined");
    return;
  }
  ++t.bought;
  // The position (1 to 5) is worked out from the drawn hand before the key is sent, so the rule
  // predicts the replaced card instead of reading it off the screen.
  const int replaced = SecondChancePosition(five);
  v.Key(t.offers % 4 == 1 ? "y" : "Y");
  const auto now = v.Cards();
  EXPECT_EQ(v.TitleLine(), title) << what << ": title after buying";
  for (int pos = 1; pos <= 5; ++pos) {
    if (pos == replaced) {
      EXPECT_TRUE(IsCardCode(now[pos - 1])) << now[pos - 1];
      // The new card is compared with the five cards after the draw. Cards discarded earlier in
      // the hand are not looked at.
      EXPECT_EQ(std::find(cards.begin(), cards.end(), now[pos - 1]), cards.end())
          << what << ": the second-chance card " << now[pos - 1] << " was already in the hand";
    } else {
      EXPECT_EQ(now[pos - 1], cards[pos - 1]) << what << ": position " << pos << " changed, " << replaced
                                              << " was to be replaced";
    }
  }
  // A bought hand is judged by SecondChanceLine, not by JudgeNatural as the hand before it was.
  const int paid = SecondChanceLine(CardsFromText(CardsText(now)));
  long long amount = LineAmount('B', paid, d.coins, d.jackpot + 1);
  const bool jackpot = paid == 1 && d.coins == 5;
  // A jackpot reached with a bought card pays half, rounded down, after this hand's dollar is
  // added: with 15000 shown at the deal it is 15001 / 2 = 7500.
  if (jackpot) amount = (d.jackpot + 1) / 2;
  if (paid != 0) ++t.boughtPaid;
  t.jackpotHit |= jackpot;
  // The card costs as much as the bet, hence d.coins as the extra cost. With 97 credits left after
  // 3 coins, buying leaves 94 plus the win.
  ExpectSettled(v, d, paid, amount, jackpot, what + ", bought " + CardsText(now), d.coins);
}

// Machine F after the draw: a win is offered double or nothing; the player
// gambles up to `dares` times, picking the cards by turns.
void SettleDoubleDown(Visit& v, const Dealt& d, const std::array<std::string, 5>& cards, int hand, Tally& t) {
  const std::string title = PayTableFor('F')->Title;
  // Natural judging is enough, as machine F has no wild cards.
  const int line = JudgeNatural(CardsFromText(CardsText(cards)));
  const std::string what = "machine F " + CardsText(cards) + " on " + std::to_string(d.coins) + " coins";
  if (line == 0) {
    EXPECT_EQ(v.TitleLine(), title) << what << ": a losing hand is offered nothing";
    ExpectSettled(v, d, 0, 0, false, what);
    return;
  }
  ++t.wins;
  const bool jackpot = IsJackpotLine('F', line, d.coins);
  t.jackpotHit |= jackpot;
  long long amount = LineAmount('F', line, d.coins, d.jackpot + 1);
  EXPECT_EQ(v.LitLine(), line) << what << ": the win shows while it is offered";
  EXPECT_TRUE(v.LampOn());
  // Taken from the hand number, so that wins are kept at once as well as after one, two or three
  // gambles.
  const int dares = hand % 4;  // 0 to 3 gambles
  // The loop ends when the dares are used up or a gamble is lost. A tie uses up a dare but leaves
  // the amount alone: a win of 5 that doubles and then ties is offered as 10 both times.
  for (int round = 0;; ++round) {
    ASSERT_EQ(v.TitleLine(), OfferText(amount)) << what << " round " << round << "\n" << v.S().Dump();
    if (round >= dares) {
      ++t.kept;
      v.Key(round % 2 ? "n" : "N");
      EXPECT_EQ(v.TitleLine(), title);
      ExpectSettled(v, d, line, amount, jackpot, what + ", kept " + std::to_string(amount));
      return;
    }
    ++t.gambles;
    const size_t sent = v.P().CallerBytes().size();
    // A digit is valid only at the pick that follows, so here it must send nothing.
    v.Key("5");  // not an answer to the offer
    EXPECT_EQ(v.P().CallerBytes().size(), sent) << "a digit was taken as an answer to the offer";
    v.Key(round % 2 ? "y" : "Y");
    ASSERT_EQ(v.TitleLine(), "Select A Card (2,3,4,5) ");
    const std::string dealer = v.CardAt(1);
    ASSERT_TRUE(IsCardCode(dealer) && dealer != "PK") << dealer;
    for (int pos = 2; pos <= 5; ++pos) EXPECT_EQ(v.CardAt(pos), "BK") << "position " << pos;
    for (int pos = 1; pos <= 5; ++pos) EXPECT_FALSE(v.Held(pos)) << "hold " << pos << " still lit in the gamble";
    v.Key("1");  // the dealer's card is not the player's to pick
    EXPECT_EQ(v.TitleLine(), "Select A Card (2,3,4,5) ");
    // Stays within 2 to 5 and moves on with each hand and round: hand 6 in round 1 gives 2 + 7 % 4
    // = 5.
    const int pick = 2 + (hand + round) % 4;
    v.Key(std::string(1, static_cast<char>('0' + pick)));
    const std::string mine = v.CardAt(pick);
    // Whole codes are compared, so the same card may not appear twice, while the same rank in
    // another suit is allowed and counts as a tie.
    ASSERT_TRUE(IsCardCode(mine) && mine != dealer) << mine;
    EXPECT_EQ(v.CardAt(1), dealer);
    for (int pos = 2; pos <= 5; ++pos) {
      if (pos != pick) {
        EXPECT_EQ(v.CardAt(pos), "BK") << "position " << pos << " turned over";
      }
    }
    if (GambleValue(mine) > GambleValue(dealer)) {
      ++t.doubled;
      amount *= 2;
    } else if (GambleValue(mine) == GambleValue(dealer)) {
      ++t.pushes;
    } else {
      ++t.lost;
      EXPECT_EQ(v.TitleLine(), title) << what << ": " << mine << " lost to " << dealer;
      // The lost gamble clears line and amount, but `jackpot` is passed on as it was: a jackpot
      // hand resets the jackpot even when its win is gambled away.
      ExpectSettled(v, d, 0, 0, jackpot, what + ", lost the gamble " + mine + " against " + dealer);
      return;
    }
  }
}

class SixtyHands : public ::testing::TestWithParam<char> {};

TEST_P(SixtyHands, PayWhatTheRulesGiveForTheCardsShown) {
  const char machine = GetParam();
  VisitSetup setup;
  // The character is added as a number, so each machine gets a seed of its own: 'B' is 66 and
  // gives "666", 'F' gives "670".
  setup.seed = std::to_string(600 + machine);
  setup.jackpotFile = " 15000 \r\n";
  // The last visit was the day before, so the 9 hands of that day must not be carried over, while
  // the total goes on from 321.
  setup.players = {StoredPlayer{"JOHN DOE", DayBeforeTestDate, 5000, 321, 9, 'N'}};
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("C");
  v.Key(std::string(1, machine));
  ASSERT_EQ(MachineOfTitle(v.TitleLine()), machine);
  ASSERT_EQ(v.CreditsValue(), 5000);

  const int hands = 60;
  Tally t;
  for (int hand = 0; hand < hands; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand + 1));
    // Gives 1, 4, 2, 5, 3 and repeats, so each bet is played twelve times in sixty hands. Five
    // coins go in with the M key, the others one by one.
    const int coins = 1 + (hand * 3) % 5;
    if (coins == 5) {
      v.Key("M");
    } else {
      v.Keys(std::string(static_cast<size_t>(coins), ' '));
    }
    const Dealt d = Deal(v);
    ASSERT_EQ(d.coins, coins);
    Hold(v, ChooseHolds(machine, d.cards, hand));
    const auto cards = Draw(v, d);
    ASSERT_FALSE(HasFatalFailure());
    if (machine == 'B') {
      SettleSecondChance(v, d, cards, t);
    } else if (machine == 'F') {
      SettleDoubleDown(v, d, cards, hand, t);
    } else {
      const long long amount = ExpectPaidAsShown(v, d, cards);
      if (amount > 0) ++t.wins;
      t.jackpotHit |= IsJackpotLine(machine, JudgeShown(machine, cards), d.coins);
    }
    // An ASSERT in a settle function leaves only that function. Without this check the loop would
    // play on from a screen in an unknown state.
    ASSERT_FALSE(HasFatalFailure());
    // A joker that is held is counted twice, once in the deal and once after the draw.
    t.jokers += static_cast<int>(std::count(d.cards.begin(), d.cards.end(), "PK") +
                                 std::count(cards.begin(), cards.end(), "PK"));
    if (v.WinningsValue() > 0) ++t.paidHands;
  }
  // A fair strategy wins now and then on every machine; jokers show on C and E.
  EXPECT_GE(t.paidHands, 5);
  // The bounds are wide, to catch a machine that pays almost never or almost always without
  // depending on exact odds.
  EXPECT_LT(t.paidHands, 55);
  if (machine == 'C' || machine == 'E') {
    EXPECT_GE(t.jokers, 3) << "sixty hands and hardly a joker";
  } else {
    EXPECT_EQ(t.jokers, 0);
  }
  if (machine == 'B') {
    // These minimums guard the test itself: if another seed or a change in dealing hardly reached
    // the offers, the checks above would pass without having tested much.
    EXPECT_GE(t.bought, 3) << "too few second chances bought to say anything";
    EXPECT_GE(t.declined, 3);
    EXPECT_GE(t.boughtPaid, 1) << "no bought card paid: this seed no longer shows the paying path";
  }
  if (machine == 'F') {
    EXPECT_GE(t.kept, 3);
    EXPECT_GE(t.doubled, 2);
    EXPECT_GE(t.lost, 2);
  }
  EXPECT_EQ(v.TodayValue(), hands);
  EXPECT_EQ(v.TotalValue(), 321 + hands);
  // Read before Quit, since the farewell replaces the machine screen.
  const long credits = v.CreditsValue();

  v.Quit();
  ASSERT_FALSE(HasFatalFailure());
  const auto players = v.Players();
  ASSERT_EQ(players.size(), 1u);
  // The record is compared byte by byte: today's date, the credits last shown, 381 hands in total
  // and 60 today.
  EXPECT_EQ(RecordBytes(players[0]),
            RecordBytes(StoredPlayer{"JOHN DOE", TestDate, static_cast<int32_t>(credits), 321 + hands, hands, 'N'}));
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), t.jackpotHit ? std::string(" 10000 \r\n") : JackpotFileText(15000 + hands));
  // Properties only go into the test report, to help choose another seed. Nothing is checked here.
  RecordProperty("offers", t.offers);
  RecordProperty("bought", t.bought);
  RecordProperty("boughtPaid", t.boughtPaid);
  RecordProperty("gambles", t.gambles);
  RecordProperty("doubled", t.doubled);
  RecordProperty("pushes", t.pushes);
  RecordProperty("lost", t.lost);
  RecordProperty("wins", t.wins);
  RecordProperty("jokers", t.jokers);
  RecordProperty("paidHands", t.paidHands);
}

INSTANTIATE_TEST_SUITE_P(Machines, SixtyHands, ::testing::Values('B', 'C', 'D', 'E', 'F'),
                         [](const ::testing::TestParamInfo<char>& info) { return std::string(1, info.param); });

}  // namespace
}  // namespace play
