// The record a visit leaves, assembled from Credits, the caller's name and
// the hand counters: what a save writes however the visit ends.
#include <string>

#include "common/user_record.h"
#include "game/door/error_guard.h"
#include "game/door/saving.h"
#include "platform/clock.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;

struct CountersCase {
  const char* name;
  VisitPhase reached;
  bool lastPlayedToday;
  int expectedHandsToday;
};

// The stored record says 7 hands on its day; this visit has played on.
const CountersCase CountersCases[] = {
    // Left from the title on the same day: the stored day's hands stand.
    {"TitleSameDay", VisitPhase::Visit, true, 7},
    // Left from the title on another day: no hand was played today.
    {"TitleAnotherDay", VisitPhase::Visit, false, 0},
    // After the money rule the counters are today's, even past midnight.
    {"AfterTheMoneyRule", VisitPhase::MoneyRuleDone, true, 7},
    {"AfterTheMoneyRulePastMidnight", VisitPhase::MoneyRuleDone, false, 7},
};

class VisitRecordCounters : public DoorTest, public ::testing::WithParamInterface<CountersCase> {};

TEST_P(VisitRecordCounters, HandsTodayFollowTheMoneyRule) {
  const CountersCase& c = GetParam();
  Drop.UserName = "JOHN DOE  ";
  Game.Credits = 321;
  Game.Player.LastPlayed = c.lastPlayedToday ? TodayDate() : "01-01-2020";
  Game.Player.HandsToday = 7;
  Game.Player.TotalHands = 90;
  const UserRecord record = VisitRecord(c.reached);
  EXPECT_EQ(record.Name, "JOHN DOE");
  EXPECT_EQ(record.LastPlayed, TodayDate());
  EXPECT_EQ(record.Money, 321);
  EXPECT_EQ(record.TotalHands, 90);
  EXPECT_EQ(record.HandsToday, c.expectedHandsToday);
  EXPECT_EQ(record.Deleted, 'N');
}

INSTANTIATE_TEST_SUITE_P(Phases, VisitRecordCounters, ::testing::ValuesIn(CountersCases),
                         [](const auto& info) { return std::string(info.param.name); });

class VisitRecordMoney : public DoorTest {};

TEST_F(VisitRecordMoney, StopsAtWhatTheRecordHolds) {
  ErrorGuard saving(GuardKind::Saving);
  Game.Credits = 12.5f;
  EXPECT_EQ(VisitRecord(VisitPhase::MoneyRuleDone).Money, 12);  // halves to even
  Game.Credits = 3e9f;
  EXPECT_EQ(VisitRecord(VisitPhase::MoneyRuleDone).Money, 2147483647);
  Game.Credits = -200;
  EXPECT_EQ(VisitRecord(VisitPhase::MoneyRuleDone).Money, -200);
}

}  // namespace
