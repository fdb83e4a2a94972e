// The machine between hands and the hand itself, as key scripts through the
// binary with a fixed seed: what each key does to the screen, and what the
// visit leaves in DRAVLEN.USR and JACKPOT.DVL.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/poker/second_chance.h"
#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// Rows and columns count from 1, as elsewhere in the screen checks.
struct TextAt {
  int row = 0;
  int col = 0;
  std::string text;
};

// What the player's screen shows after a step; unset fields are not checked.
struct Expect {
  // An empty optional means "not checked", so that 0 can be demanded as a value. The flags work
  // differently: false skips the check and does not demand the opposite. Scripts name the fields
  // in designated initializers, which must follow the order declared here.
  std::optional<long> credits = std::nullopt;
  std::optional<int> coins = std::nullopt;  // the lit coin column, 0 = none
  bool backs = false;                       // five card backs
  std::optional<std::string> cards = std::nullopt;
  std::optional<std::string> message = std::nullopt;
  std::optional<char> machine = std::nullopt;
  std::optional<long> jackpot = std::nullopt;
  std::optional<long> today = std::nullopt;
  std::optional<long> total = std::nullopt;
  std::optional<std::string> held = std::nullopt;  // "00100": position 3 held
  std::vector<TextAt> texts = {};
  // The last three flags are not judged by ExpectScreen. They need the bytes sent during the step
  // or the result of an earlier draw, which only the loop in Plays has.
  bool silent = false;    // the key sent the caller nothing at all
  bool redrawn = false;   // the key cleared and redrew the caller's screen
  bool lastHand = false;  // the last drawn hand and its result are on show
};

// Deal and Draw are kept apart from Keys, though both just send Enter, because they run the full
// checks of a hand and pass the dealt cards from one step to the next.
enum class Do {
  Look,   // nothing sent
  Keys,   // each byte sent on its own, each waited for
  Deal,   // Enter with coins in
  Draw,   // Enter after the holds; the payout checked against the cards
  Quit,   // Q, N to the high scores, the end
};

// `keys` is used only by the Keys action. For the others it stays empty and serves at most as a
// label in failure messages.
struct Step {
  Do action = Do::Look;
  std::string keys = "";
  Expect expect = {};
};

// These helpers keep the table short. DealHand takes no expectation because Deal checks the cards
// itself, and what is given to DrawHand comes on top of the payout check.
Step Look(Expect e) { return {Do::Look, "", std::move(e)}; }
Step Press(std::string keys, Expect e = {}) { return {Do::Keys, std::move(keys), std::move(e)}; }
Step DealHand() { return {Do::Deal, "", {}}; }
Step DrawHand(Expect e = {}) { return {Do::Draw, "", std::move(e)}; }
// Ends a script: the loop stops at this action, so steps placed after it would not run and an
// expectation would not be looked at.
Step QuitVisit() { return {Do::Quit, "", {}}; }

// Plain numbers in the order money, total, today: Saved{0, 10, 1} is a broke player with ten
// hands, one of them today.
struct Saved {
  long money;
  long total;
  long today;
};

// `setup` runs before the visit is created and decides the stored player, the seed and the files
// it starts from.
struct Script {
  const char* name;
  std::function<void(VisitSetup&)> setup;
  std::vector<Step> steps;
  // When left unset in a script that quits, the record is compared with the last machine screen
  // instead. A script that sets this or jackpotFile must end the visit, or the test fails.
  std::optional<Saved> saved = std::nullopt;        // the record after quitting
  std::optional<std::string> jackpotFile = std::nullopt;  // JACKPOT.DVL after quitting
};

// The name has to be that of the caller the visits log in as, or the program would treat the
// caller as a new player and ignore this record.
StoredPlayer John(long money, const std::string& date, long total, long today) {
  StoredPlayer p;
  p.name = "JOHN DOE";
  p.lastPlayed = date;
  p.money = static_cast<int32_t>(money);
  p.totalHands = static_cast<int32_t>(total);
  p.handsToday = static_cast<int32_t>(today);
  return p;
}

std::function<void(VisitSetup&)> Stored(long money, const std::string& date, long total, long today,
                                        const std::string& seed = "1") {
  // Captures by copy, because the lambda runs long after the arguments of this call are gone: the
  // table is built at program start and the setup called inside the test.
  return [=](VisitSetup& s) {
    s.players = {John(money, date, total, today)};
    s.seed = seed;
  };
}
// Changes nothing, so the program meets a caller it has no record of. Such a player starts with
// 200 credits and no hands, as the first script checks.
void NewPlayer(VisitSetup&) {}

// Has to stand above the script table, which copies it while the file's globals are initialized in
// order of definition.
const std::string OutOfMoneyText = "You are out of money!  You will be given $200 tomorrow!";

// Each entry becomes a test of its own with a fresh visit. Scripts that need particular cards name
// a seed; the rest take payouts from whatever is dealt and fix only what the keys themselves
// change.
const Script Scripts[] = {
    {"EnterWithNoCoinsDoesNothing",
     NewPlayer,
     {Look({.credits = 200, .coins = 0, .cards = "ASKSQSJSTS", .message = "GAME OVER", .machine = 'A',
            .jackpot = 10000, .today = 0, .total = 0}),
      Press("\r", {.credits = 200, .cards = "ASKSQSJSTS", .message = "GAME OVER", .silent = true}),
      Press(" ", {.credits = 199, .coins = 1, .backs = true, .message = "         "})}},

    {"CreditsThreeTakeThreeSingleCoinsButNotTheMaximum",
     Stored(3, TestDate, 50, 7),
     {Look({.credits = 3, .coins = 0, .today = 7, .total = 50}),
      Press("M", {.credits = 3, .coins = 0, .cards = "ASKSQSJSTS", .silent = true}),
      Press(" ", {.credits = 2, .coins = 1, .backs = true}),
      Press(" ", {.credits = 1, .coins = 2, .backs = true}),
      Press(" ", {.credits = 0, .coins = 3, .backs = true}),
      Press(" ", {.credits = 0, .coins = 3, .silent = true}),
      DealHand(),
      DrawHand()}},

    {"MaximumWithTwoCoinsInTakesTheLastThree",
     Stored(5, TestDate, 0, 0),
     {Press("  ", {.credits = 3, .coins = 2}),
      Press("M", {.credits = 0, .coins = 5, .backs = true}),
      Press("M", {.credits = 0, .coins = 5, .silent = true}),
      DealHand(),
      DrawHand()}},

    {"SixthCoinCostsNothing",
     NewPlayer,
     {Press("     ", {.credits = 195, .coins = 5, .backs = true}),
      Press(" ", {.credits = 195, .coins = 5, .silent = true}),
      Press("m", {.credits = 195, .coins = 5, .silent = true})}},

    {"LowerCaseMaximumKeyCounts",
     NewPlayer,
     {Press("m", {.credits = 195, .coins = 5, .backs = true})}},

    // Seed 3 deals a losing hand first, which the player keeps whole.
    {"OutOfMoneyAfterTheLastHandWaitsForAKey",
     Stored(1, DayBeforeTestDate, 9, 4, "3"),
     {Look({.credits = 1, .today = 0, .total = 9}),
      Press(" ", {.credits = 0, .coins = 1}),
      DealHand(),
      Press("12345", {.held = "11111"}),
      DrawHand({.credits = 0, .message = "GAME OVER"}),
      Press("x", {.texts = {{10, 12, OutOfMoneyText}, {12, 25, "Press <ANY KEY> to continue..."}}}),
      QuitVisit()},
     Saved{0, 10, 1},
     " 10001 \r\n"},

    {"ChangingMachineKeepsCoinsAndHighlight",
     NewPlayer,
     {Press("   ", {.credits = 197, .coins = 3}),
      Press("C", {.coins = 3, .backs = true,
                  .texts = {{17, 55, "A = Straight Poker"}, {18, 55, "B = Second Chance"}, {19, 55, "C = Jokers Wild"},
                            {20, 55, "D = Deuces Wild"}, {21, 55, "E = Deuces & Jokers"}, {22, 55, "F = Double Down"},
                            {23, 55, "          "}, {24, 51, "                        "}}}),
      Press("d", {.credits = 197, .coins = 3, .backs = true, .machine = 'D',
                  .texts = {{15, 8, "4 Deuces      "}, {23, 8, "3 of a Kind   "}, {17, 55, "ENTER = Deal/Draw"},
                            {22, 55, "    I = Instructions"}, {24, 51, "1,2,3,4,5 = Hold/Discard"}}}),
      DealHand(),
      DrawHand(),
      Press("C"),
      Press("A", {.machine = 'A', .texts = {{23, 8, "              "}, {23, 22, "│    │    │    │    │    │"}}})}},

    {"RedrawWithCoinsShowsBacks",
     NewPlayer,
     {Press("  ", {.credits = 198, .coins = 2}),
      Press("R", {.credits = 198, .coins = 2, .backs = true, .message = "         ", .machine = 'A', .jackpot = 10000,
                  .today = 0, .total = 0, .redrawn = true}),
      DealHand(),
      DrawHand(),
      Press("R", {.coins = 0, .redrawn = true, .lastHand = true})}},

    {"HoldKeyTogglesEveryPress",
     NewPlayer,
     {Press(" "),
      DealHand(),
      Press("3", {.held = "00100"}),
      Press("3", {.held = "00000"}),
      DrawHand(),
      Press(" "),
      DealHand(),
      Press("333", {.held = "00100"}),
      DrawHand({.held = "00100"})}},

    {"AllHeldDrawsNothingNoneHeldReplacesAll",
     NewPlayer,
     {Press("M"),
      DealHand(),
      Press("12345", {.held = "11111"}),
      DrawHand({.held = "11111"}),
      Press(" ", {.backs = true, .held = "00000"}),
      DealHand(),
      DrawHand({.held = "00000"})}},

    {"OneCoinHandGrowsJackpotAndBothCounters",
     [](VisitSetup& s) {
       // Written out as a lambda because Stored sets only the player and the seed, and this case
       // needs a jackpot file too. One hand must then raise 12345 to 12346, today 4 to 5 and the
       // total 20 to 21.
       s.players = {John(100, TestDate, 20, 4)};
       s.jackpotFile = " 12345 \r\n";
     },
     {Look({.credits = 100, .jackpot = 12345, .today = 4, .total = 20}),
      Press(" "),
      DealHand(),
      DrawHand({.jackpot = 12346, .today = 5, .total = 21}),
      QuitVisit()},
     std::nullopt,
     " 12346 \r\n"},

    {"CoinsAreLostWhenQuittingBeforeTheDeal",
     NewPlayer,
     {Press("    ", {.credits = 196, .coins = 4}),
      QuitVisit()},
     Saved{196, 0, 0},
     " 10000 \r\n"},

    {"DayAfterABrokeVisitGivesTwoHundred",
     Stored(0, DayBeforeTestDate, 100, 37),
     {Look({.credits = 200, .today = 0, .total = 100}),
      QuitVisit()},
     Saved{200, 100, 0}},

    {"MoneyIsKeptFromDayToDayWithoutTopUp",
     Stored(57, DayBeforeTestDate, 8, 8),
     {Look({.credits = 57, .today = 0, .total = 8}),
      QuitVisit()},
     Saved{57, 8, 0}},
};

class KeyScript : public ::testing::TestWithParam<Script> {};

// Looks only at the fields that are set. Numbers are compared as the text on the screen, unlike
// the numeric readers used for sums elsewhere.
void ExpectScreen(Visit& v, const Expect& e, const std::string& step) {
  SCOPED_TRACE(step);
  if (e.credits) { EXPECT_EQ(v.Credits(), std::to_string(*e.credits)); }
  if (e.coins) { EXPECT_EQ(v.CoinColumn(), *e.coins); }
  if (e.backs) { EXPECT_EQ(CardsText(v.Cards()), "BKBKBKBKBK"); }
  if (e.cards) { EXPECT_EQ(CardsText(v.Cards()), *e.cards); }
  if (e.message) { EXPECT_EQ(v.Message(), *e.message); }
  if (e.machine) { EXPECT_EQ(MachineOfTitle(v.TitleLine()), *e.machine) << "title '" << v.TitleLine() << "'"; }
  if (e.jackpot) { EXPECT_EQ(v.Jackpot(), std::to_string(*e.jackpot)); }
  if (e.today) { EXPECT_EQ(v.HandsToday(), std::to_string(*e.today)); }
  if (e.total) { EXPECT_EQ(v.HandsTotal(), std::to_string(*e.total)); }
  if (e.held) {
    std::string held;
    // Builds the same five-character form the scripts use, position 1 first: only the third card
    // held gives "00100".
    for (int pos = 1; pos <= 5; ++pos) held += v.Held(pos) ? '1' : '0';
    EXPECT_EQ(held, *e.held);
  }
  // Each text is checked where it should start. What stands around it on the row is not compared.
  for (const TextAt& t : e.texts) EXPECT_TRUE(v.S().Shows(t.row, t.col, t.text)) << v.S().Dump();
}

TEST_P(KeyScript, Plays) {
  const Script& script = GetParam();
  VisitSetup setup;
  script.setup(setup);
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());

  // Lives outside the loop because a Draw step needs what the Deal step before it saw. A script
  // must therefore not draw without having dealt.
  Dealt dealt;
  // Keeps the last settled hand so that a later redraw can be compared with it. Before the first
  // draw it is empty, so `lastHand` makes sense only after one.
  struct {
    std::string cards, message, winnings;
    int line = 0;
    bool lamp = false;
  } last;
  long credits = 0, today = 0, total = 0;

  for (size_t k = 0; k < script.steps.size(); ++k) {
    const Step& step = script.steps[k];
    // PrintToString makes keys such as Enter readable in a failure message, where a raw "\r" would
    // garble the line.
    const std::string name = "step " + std::to_string(k + 1) + " " + ::testing::PrintToString(step.keys);
    const size_t bytesBefore = v.P().CallerBytes().size();
    // Read before every action, so when the loop leaves at Quit these hold the last values of the
    // machine screen. Afterwards the farewell is on show and they could not be read.
    credits = v.CreditsValue();
    today = v.TodayValue();
    total = v.TotalValue();
    switch (step.action) {
      case Do::Look:
        break;
      case Do::Keys:
        v.Keys(step.keys);
        break;
      case Do::Deal:
        dealt = Deal(v);
        break;
      case Do::Draw: {
        const auto cards = Draw(v, dealt);
        // Runs for each drawn hand, so a script need not know its cards: the payout follows from
        // what is shown.
        ExpectPaidAsShown(v, dealt, cards);
        // The values are assigned by position and must keep the order of the fields in `last`.
        last = {CardsText(cards), v.Message(), v.Winnings(), v.LitLine(), v.LampOn()};
        break;
      }
      case Do::Quit:
        v.Quit();
        break;
    }
    ASSERT_FALSE(HasFatalFailure()) << name;
    // After quitting there is no machine screen left to compare, only the saved files below.
    if (step.action == Do::Quit) break;
    ExpectScreen(v, step.expect, name);
    // Covers the whole step, so a `silent` step with several keys demands that none of them sent
    // anything.
    const std::string sent = v.P().CallerBytes().substr(bytesBefore);
    if (step.expect.silent) { EXPECT_EQ(sent, "") << name << ": the key was to be ignored"; }
    // "\x1b[2J" is the ANSI sequence that clears the screen. Finding it tells a real redraw from a
    // screen that merely looks the same because nothing happened.
    if (step.expect.redrawn) { EXPECT_NE(sent.find("\x1b[2J"), std::string::npos) << name << ": no redraw"; }
    if (step.expect.lastHand) {
      EXPECT_EQ(CardsText(v.Cards()), last.cards) << name;
      EXPECT_EQ(v.Message(), last.message) << name;
      EXPECT_EQ(v.Winnings(), last.winnings) << name;
      EXPECT_EQ(v.LitLine(), last.line) << name;
      EXPECT_EQ(v.LampOn(), last.lamp) << name;
    }
  }

  // The files are final only once the program has ended, so a script that expects them but forgot
  // to quit fails here with a clear message.
  if (script.saved || script.jackpotFile) {
    ASSERT_TRUE(v.P().Exited()) << "the script was to end the visit";
  }
  if (script.saved) {
    const auto record = v.Record();
    ASSERT_TRUE(record.has_value()) << "no record for " << v.Name();
    EXPECT_EQ(record->money, script.saved->money);
    EXPECT_EQ(record->totalHands, script.saved->total);
    EXPECT_EQ(record->handsToday, script.saved->today);
    EXPECT_EQ(record->lastPlayed, TestDate);
    EXPECT_EQ(record->name, harness::NameField("JOHN DOE"));
    EXPECT_EQ(record->deleted, 'N');
  } else if (v.P().Exited()) {
    // Whatever the screen showed last is what was saved.
    const auto record = v.Record();
    ASSERT_TRUE(record.has_value());
    // For a script that plays a hand, money cannot be written into the table without knowing the
    // payout. The screen was checked against the cards before, so it can stand as the reference
    // here.
    EXPECT_EQ(record->money, credits);
    EXPECT_EQ(record->totalHands, total);
    EXPECT_EQ(record->handsToday, today);
  }
  if (script.jackpotFile) { EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), *script.jackpotFile); }
}

INSTANTIATE_TEST_SUITE_P(MainLoop, KeyScript, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// A player who went broke earlier today is turned away after the title.
TEST(MoneyRule, BrokeEarlierTodayIsSentAwayAfterAKey) {
  VisitSetup setup;
  // Same date as the visit, so no new money is due. With the day before, as in
  // DayAfterABrokeVisitGivesTwoHundred, the same empty balance would become 200.
  setup.players = {John(0, TestDate, 40, 12)};
  Visit v(setup);
  // ReachMachine cannot be used, since this player must never get to the machine. The visit is
  // taken only as far as the title.
  v.Start();
  ASSERT_TRUE(v.TitleShown());
  v.Key("x");
  EXPECT_TRUE(v.S().Shows(10, 12, OutOfMoneyText)) << v.S().Dump();
  EXPECT_TRUE(v.S().Shows(12, 25, "Press <ANY KEY> to continue..."));
  EXPECT_EQ(v.S().Find("Hold/Discard"), std::nullopt) << "the machine was drawn";
  v.Key("x");
  // The farewell starts with the question about the high scores, so even a player who is turned
  // away leaves by the normal exit with code 0.
  ASSERT_TRUE(v.P().WaitForText(Side::Caller, 17, 55, "Would you like to see"));
  v.Key("n");
  ASSERT_TRUE(v.P().WaitForExit());
  EXPECT_EQ(v.P().ExitCode(), 0);
  const auto players = v.Players();
  ASSERT_EQ(players.size(), 1u);
  // Nothing was played, so the record must come back byte for byte as it was stored, and the
  // jackpot must not have grown.
  EXPECT_EQ(RecordBytes(players[0]), RecordBytes(John(0, TestDate, 40, 12)));
  EXPECT_EQ(v.Dir().Read("JACKPOT.DVL"), " 10000 \r\n");
}

// A second chance is offered only to a player whose credits, after this
// hand's coins, still hold its price (the bet): bought on credit it left the
// balance below zero, where no coin goes in and the out-of-money exit (which
// needs exactly 0) never comes. Seed 16 deals machine B a losing hand that
// qualifies for a card, and the card pays nothing. A balance of 0 after the
// hand sends the player away.
struct PriceCase {
  // `money` is the balance before the coins go in, and `bet` has to match what the key in `coins`
  // inserts. An offer is due when money is at least twice the bet: 9 credits and five coins leave
  // 4, one short of the price, while 10 leave exactly 5.
  const char* name;
  int money;
  const char* coins;  // " " one coin, "M" five
  int bet;
  bool offered;
};

class SecondChancePrice : public ::testing::TestWithParam<PriceCase> {};

TEST_P(SecondChancePrice, OfferedOnlyWhenTheCreditsPayForIt) {
  const PriceCase& c = GetParam();
  VisitSetup setup;
  // The same seed in each case keeps the cards alike, so that the credits alone decide whether the
  // offer comes.
  setup.seed = "16";
  setup.players = {John(c.money, TestDate, 0, 0)};
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("C");
  // The machine is changed before the coins go in, and the check after the coins confirms the
  // balance from which the price would be paid.
  v.Key("B");
  v.Key(c.coins);
  ASSERT_EQ(v.CreditsValue(), c.money - c.bet);
  const Dealt d = Deal(v);
  // Hand number 0 keeps ChooseHolds away from its special turns, where it holds everything or
  // nothing, so the holds depend on the cards alone.
  Hold(v, ChooseHolds('B', d.cards, 0));
  const auto cards = Draw(v, d);
  // Without this a change in dealing could make the cases without an offer pass for the wrong
  // reason: the hand would not qualify, whatever the credits were.
  ASSERT_TRUE(SecondChanceQualifies(CardsFromText(CardsText(cards))))
      << "seed 16 no longer deals a hand that qualifies: " << CardsText(cards);
  if (c.offered) {
    ASSERT_EQ(v.TitleLine(), "Buy second chance? (Y/N)") << v.S().Dump();
    v.Key("y");
    ASSERT_EQ(v.TitleLine(), PayTableFor('B')->Title);
    // The balance worked out below assumes that the card wins nothing, so a paying card stops the
    // test here.
    ASSERT_EQ(v.Message(), "GAME OVER") << "the bought card paid: seed 16 no longer shows a losing purchase";
  } else {
    EXPECT_EQ(v.TitleLine(), PayTableFor('B')->Title) << "a card was offered\n" << v.S().Dump();
    EXPECT_EQ(v.Message(), "GAME OVER");
  }
  // The price equals the bet and is taken once more when a card is bought: 10 - 5 - 5 = 0 and 2 -
  // 1 - 1 = 0, while 9 - 5 leaves 4 because no card is sold.
  const int left = c.money - c.bet - (c.offered ? c.bet : 0);
  EXPECT_EQ(v.CreditsValue(), left);
  // Three of the four cases end at exactly 0 and leave through the out-of-money screen, where the
  // next key leads to the farewell. Only the one with 4 credits left can still quit from the
  // machine.
  if (left == 0) {
    v.Key("x");
    EXPECT_TRUE(v.S().Shows(10, 12, OutOfMoneyText)) << v.S().Dump();
    v.Key("x");
    ASSERT_TRUE(v.P().WaitForText(Side::Caller, 17, 55, "Would you like to see"));
    v.Key("n");
    ASSERT_TRUE(v.P().WaitForExit());
  } else {
    v.Quit();
  }
  const auto saved = v.Players();
  ASSERT_EQ(saved.size(), 1u);
  // Both counters are 1 in every case, as a bought card belongs to the same hand and is not
  // counted as another.
  EXPECT_EQ(RecordBytes(saved[0]), RecordBytes(John(left, TestDate, 1, 1)));
}

// The cases come in pairs around the limit for each bet: one credit short of the price, then just
// enough.
INSTANTIATE_TEST_SUITE_P(MoneyRule, SecondChancePrice,
                         ::testing::Values(PriceCase{"OneDollarOneCoin", 1, " ", 1, false},
                                           PriceCase{"TwoDollarsOneCoin", 2, " ", 1, true},
                                           PriceCase{"NineDollarsFiveCoins", 9, "M", 5, false},
                                           PriceCase{"TenDollarsFiveCoins", 10, "M", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace play
