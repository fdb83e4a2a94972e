// A caller who hangs up in the middle of a hand: in the hold phase, at the
// Second Chance offer, at a Double Down offer or pick. The visit is saved as
// it stands: the coins and the hand count stay spent, a win being gambled or
// a card not yet bought is not paid.
#include <gtest/gtest.h>

#include <functional>

#include "game/poker/second_chance.h"
#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

struct HangUpCase {
  const char* name;
  char machine;
  // Plays from the machine screen up to the wait the caller hangs up in;
  // false when no such wait came within the hands allowed.
  std::function<bool(Visit&)> reach;
};

// Hands of five coins until `stop` says the screen after the draw is the one.
bool PlayUntil(Visit& v, const std::function<bool(Visit&, const Dealt&, const std::array<std::string, 5>&)>& stop) {
  for (int hand = 0; hand < 80; ++hand) {
    v.Key("M");
    const Dealt d = Deal(v);
    Hold(v, ChooseHolds(d.variant, d.cards, hand));
    const auto cards = Draw(v, d);
    if (::testing::Test::HasFailure()) return false;
    if (stop(v, d, cards)) return true;
    // Not the wait wanted: settle the hand as the machine asks.
    if (v.TitleLine() == "Buy second chance? (Y/N)") v.Key("N");
    if (v.TitleLine().find("Double Down?") != std::string::npos) v.Key("N");
  }
  return false;
}

const HangUpCase Cases[] = {
    {"HoldPhase", 'A',
     [](Visit& v) {
       v.Key("M");
       Deal(v);
       v.Key("2");
       return true;
     }},
    {"SecondChanceOffer", 'B',
     [](Visit& v) {
       return PlayUntil(v, [](Visit& w, const Dealt&, const std::array<std::string, 5>&) {
         return w.TitleLine() == "Buy second chance? (Y/N)";
       });
     }},
    {"DoubleDownOffer", 'F',
     [](Visit& v) {
       return PlayUntil(v, [](Visit& w, const Dealt&, const std::array<std::string, 5>&) {
         return w.TitleLine().find("Double Down?(Y/N)") != std::string::npos;
       });
     }},
    {"DoubleDownPick", 'F',
     [](Visit& v) {
       const bool offered = PlayUntil(v, [](Visit& w, const Dealt&, const std::array<std::string, 5>&) {
         return w.TitleLine().find("Double Down?(Y/N)") != std::string::npos;
       });
       if (!offered) return false;
       v.Key("Y");
       return v.TitleLine() == "Select A Card (2,3,4,5) ";
     }},
};

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, SavesTheVisitAsItStands) {
  const HangUpCase& c = GetParam();
  VisitSetup setup;
  setup.seed = "77";
  setup.jackpotFile = " 30000 \r\n";
  setup.players = {StoredPlayer{"JOHN DOE", TestDate, 1000, 50, 5, 'N'}};
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  if (c.machine != 'A') {
    v.Key("C");
    v.Key(std::string(1, c.machine));
  }
  ASSERT_TRUE(c.reach(v)) << "the wait never came";
  ASSERT_FALSE(HasFatalFailure());
  // The screen's counters and jackpot are shown at the end of a hand; this
  // hand has counted already.
  const long credits = v.CreditsValue();
  const long total = v.TotalValue() + 1;
  const long today = v.TodayValue() + 1;
  const long hands = today - 5;
  v.P().HangUpCaller();
  ASSERT_TRUE(v.P().WaitForExit());
  EXPECT_EQ(v.P().ExitCode(), 0);
  const auto players = v.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(RecordBytes(players[0]),
            RecordBytes(StoredPlayer{"JOHN DOE", TestDate, static_cast<int32_t>(credits),
                                     static_cast<int32_t>(total), static_cast<int32_t>(today), 'N'}));
  const std::string jackpot = v.Dir().Read("JACKPOT.DVL");
  EXPECT_TRUE(jackpot == JackpotFileText(30000 + hands) || jackpot == " 10000 \r\n") << jackpot;
}

INSTANTIATE_TEST_SUITE_P(Play, HangUp, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace play
