// The evaluators the play calls: the line and amount they settle on Hand, and
// which wins light the lamp at once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/driver/game_state.h"
#include "game/poker/evaluate_play.h"
#include "game/poker/pay_table.h"
#include "tests/poker/poker_fixture.h"

namespace {

// Feeds fixed five-card hands to the machine evaluators and compares what each leaves in the game
// state and sends to the caller. Each table row at the end becomes one test. The body sets the
// machine, jackpot and bet before the evaluator runs, then checks the line, the amount, the
// jackpot and the captured bytes. PokerScreen resets the state for each row, so a jackpot won in
// one cannot reach the next.
struct EvaluatorCase {
  const char* Name;
  char Machine;
  const char* Cards;
  int Coins;
  int Line;
  int Amount;
  bool LampNow;  // the evaluator itself shows the win
};

// googletest finds this through the argument's namespace, so it must stay beside the struct;
// otherwise a failing row prints as raw bytes.
void PrintTo(const EvaluatorCase& c, std::ostream* os) {
  *os << c.Machine << " " << c.Cards << " x" << c.Coins << " -> line " << c.Line << " $" << c.Amount;
}

// PokerScreen already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Evaluators : public PokerScreen, public testing::WithParamInterface<EvaluatorCase> {};

TEST_P(Evaluators, SettleHandAndLightTopLines) {
  const EvaluatorCase& c = GetParam();
  Game.Variant = c.Machine;
  Game.Jackpot = 20001;
  Game.JackpotDelta = 3;
  Game.CoinsPlayed = static_cast<float>(c.Coins);
  SetHand(c.Cards);
  switch (c.Machine) {
    case 'C': EvaluateJokersWild(); break;
    case 'D': EvaluateDeucesWild(); break;
    case 'E': EvaluateDeucesJokers(); break;
    default: EvaluateNatural(); break;
  }
  EXPECT_EQ(Game.WinLine, c.Line);
  EXPECT_EQ(Game.WinAmount, c.Amount);
  // 20001 matches no fixed prize in the table, so the amount alone tells a jackpot row.
  bool jackpot = c.Amount == 20001;
  EXPECT_EQ(Game.Jackpot, jackpot ? 10000 : 20001);
  EXPECT_EQ(Game.JackpotDelta, jackpot ? -10000 : 3);
  if (c.LampNow) {
    EXPECT_EQ(sent_, std::string(LampOn) + "\033[" + std::to_string(c.Line + 13) + ";8H" +
                         PayTableFor(c.Machine)->Line[c.Line - 1].Label);
  } else {
    EXPECT_EQ(sent_, "");
  }
  EXPECT_EQ(Game.Hand[1], std::string(c.Cards).substr(0, 2));  // the hand stays as dealt
}

// The last argument turns Name into the test name, so names must be unique and alphanumeric.
// Amounts are for the whole bet: DRoyalWithDeuces pays 25 a coin, so three coins give 75.
INSTANTIATE_TEST_SUITE_P(
    Machines, Evaluators,
    testing::Values(
        EvaluatorCase{"ARoyalJackpot", 'A', "TSJSQSKSAS", 5, 1, 20001, true},
        EvaluatorCase{"ARoyalFourCoins", 'A', "TSJSQSKSAS", 4, 1, 1000, true},
        EvaluatorCase{"AStraightFlush", 'A', "9SJSQSKSTS", 5, 2, 250, false},
        EvaluatorCase{"BJacks", 'B', "JCJD4S7H3C", 2, 9, 2, false},
        EvaluatorCase{"FFlush", 'F', "2H5H9HKH7H", 3, 5, 15, false},
        EvaluatorCase{"ANothing", 'A', "2C5D9HKS7C", 5, 0, 0, false},
        EvaluatorCase{"CNaturalRoyal", 'C', "ASKSQSJSTS", 5, 1, 20001, true},
        EvaluatorCase{"CFiveOfAKind", 'C', "7C7D7S7HPK", 5, 2, 1000, true},
        EvaluatorCase{"CRoyalWithJoker", 'C', "PKKSQSJSTS", 5, 3, 500, true},
        EvaluatorCase{"CStraightFlush", 'C', "PK9SJSQSKS", 2, 4, 100, false},
        EvaluatorCase{"CKings", 'C', "PKKC3D5H8S", 1, 10, 1, false},
        EvaluatorCase{"DFourDeuces", 'D', "2C2D2H2SAS", 5, 2, 1000, true},
        EvaluatorCase{"DNaturalRoyal", 'D', "ASKSQSJSTS", 5, 1, 20001, true},
        EvaluatorCase{"DRoyalWithDeuces", 'D', "2C2DTSQSKS", 3, 3, 75, true},
        EvaluatorCase{"DFiveOfAKind", 'D', "7C7D7S7H2C", 1, 4, 15, true},
        EvaluatorCase{"DStraightFlush", 'D', "2C3H4H5H6H", 5, 5, 45, false},
        EvaluatorCase{"EFourDeucesJokerJackpot", 'E', "2C2D2H2SPK", 5, 1, 20001, true},
        EvaluatorCase{"EFourDeucesJokerFourCoins", 'E', "2C2D2H2SPK", 4, 1, 4000, true},
        EvaluatorCase{"ENaturalRoyal", 'E', "ASKSQSJSTS", 5, 2, 1500, true},
        EvaluatorCase{"EFourDeuces", 'E', "2C2D2H2SAS", 5, 3, 1000, true},
        EvaluatorCase{"EWildRoyal", 'E', "2CASKSQSJS", 5, 4, 50, true},
        EvaluatorCase{"EFiveOfAKind", 'E', "7C7D7S2HPK", 5, 5, 40, true},
        EvaluatorCase{"EStraightFlush", 'E', "2C2D2H5S7S", 5, 6, 25, false},
        EvaluatorCase{"EJokerAKQJ", 'E', "PKASKSQSJS", 5, 9, 10, false}),
    [](const testing::TestParamInfo<EvaluatorCase>& info) { return std::string(info.param.Name); });

}  // namespace
