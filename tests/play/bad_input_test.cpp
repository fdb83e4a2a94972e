// Keys the game must not act on: outside a wait's allowed set, bursts of
// hundreds at once, NUL and extended keys, 8-bit bytes, typing while the
// screen is being drawn. Each case ends with a hand judged from the screen and
// the saved record checked against it: no wrong payout, no lost coin, no
// stuck screen.
#include <gtest/gtest.h>

#include <functional>

#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

// One more hand, then quit; the record must hold what the screen showed.
void FinishVisit(Visit& v) {
  if (v.CardAt(1) != "BK") v.Key(" ");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const Dealt d = Deal(v);
  ExpectPaidAsShown(v, d, Draw(v, d));
  const long credits = v.CreditsValue();
  const long today = v.TodayValue();
  const long total = v.TotalValue();
  v.Quit();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const auto record = v.Record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->money, credits);
  EXPECT_EQ(record->handsToday, today);
  EXPECT_EQ(record->totalHands, total);
}

std::string HeldMask(Visit& v) {
  std::string mask;
  for (int pos = 1; pos <= 5; ++pos) mask += v.Held(pos) ? '1' : '0';
  return mask;
}

// Each of `keys` alone from the caller: nothing at all comes back.
void ExpectIgnored(Visit& v, const std::vector<std::string>& keys, const std::string& where) {
  for (const std::string& key : keys) {
    const size_t before = v.P().CallerBytes().size();
    v.Key(key);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(v.P().CallerBytes().substr(before), "")
        << where << ": key " << ::testing::PrintToString(key) << " was acted on";
  }
}

const std::vector<std::string> Controls = {std::string(1, '\0'), "\t", "\x08", "\x7f", "\x1b", "\x03", "\x1a"};
const std::vector<std::string> HighBytes = {"\x80", "\x9b", "\xa0", "\xb3", "\xdb", "\xe9", "\xfe", "\xff\xff"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct WaitCase {
  const char* name;
  // From the machine screen to the wait; the hand when the wait is inside one.
  std::function<std::optional<Dealt>(Visit&)> reach;
  std::vector<std::string> ignored;
  std::function<void(Visit&)> after;  // the wait still takes its keys
};

const WaitCase Waits[] = {
    {"MachineIdle", [](Visit&) -> std::optional<Dealt> { return std::nullopt; },
     With(With({"x", "1", "5", "y", "N", "Z", "=", "0"}, Controls), HighBytes),
     [](Visit& v) {
       EXPECT_EQ(v.CreditsValue(), 200);
       v.Key(" ");
       EXPECT_EQ(v.CreditsValue(), 199);
       EXPECT_EQ(v.CoinColumn(), 1);
     }},
    {"MachineWithCoins",
     [](Visit& v) -> std::optional<Dealt> {
       v.Keys("  ");
       return std::nullopt;
     },
     With({"x", "3", "y", "h", "z"}, Controls),
     [](Visit& v) {
       EXPECT_EQ(v.CreditsValue(), 198);
       EXPECT_EQ(v.CoinColumn(), 2);
     }},
    {"HoldPhase",
     [](Visit& v) -> std::optional<Dealt> {
       v.Key(" ");
       return Deal(v);
     },
     With(With({" ", "M", "m", "q", "Q", "C", "R", "I", "6", "0", "y"}, Controls), HighBytes),
     [](Visit& v) {
       EXPECT_EQ(HeldMask(v), "00000");
       v.Key("4");
       EXPECT_EQ(HeldMask(v), "00010");
     }},
    {"MachineMenu",
     [](Visit& v) -> std::optional<Dealt> {
       v.Key("C");
       return std::nullopt;
     },
     With({"G", "g", "1", "\r", " ", "Q", "M", "Z"}, Controls),
     [](Visit& v) {
       EXPECT_TRUE(v.S().Shows(22, 55, "F = Double Down"));
       v.Key("e");
       EXPECT_EQ(MachineOfTitle(v.TitleLine()), 'E');
       EXPECT_TRUE(v.S().Shows(17, 55, "ENTER = Deal/Draw"));
     }},
};

class IgnoredKeys : public ::testing::TestWithParam<WaitCase> {};

TEST_P(IgnoredKeys, LeaveTheWaitAsItWas) {
  const WaitCase& c = GetParam();
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const std::optional<Dealt> hand = c.reach(v);
  ASSERT_FALSE(HasFatalFailure());
  ExpectIgnored(v, c.ignored, c.name);
  ASSERT_FALSE(HasFatalFailure());
  c.after(v);
  ASSERT_FALSE(HasFatalFailure());
  if (hand) ExpectPaidAsShown(v, *hand, Draw(v, *hand));
  FinishVisit(v);
}

INSTANTIATE_TEST_SUITE_P(BadInput, IgnoredKeys, ::testing::ValuesIn(Waits),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(BadInput, FarewellQuestionTakesOnlyYesOrNo) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("Q");
  ASSERT_TRUE(v.P().WaitForText(Side::Caller, 17, 55, "Would you like to see"));
  ExpectIgnored(v, With({"x", "\r", " ", "Q", "1"}, Controls), "farewell question");
  v.Key("n");
  ASSERT_TRUE(v.P().WaitForExit());
  EXPECT_NE(v.P().CallerBytes().find("Thank you for playing"), std::string::npos);
}

// A caller's burst is one key and type-ahead: the first byte is acted on or
// refused, the rest is purged by the next wait.
TEST(BadInput, CallerBurstCountsItsFirstKeyOnly) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Burst(std::string(400, ' '), Side::Caller);
  EXPECT_EQ(v.CreditsValue(), 199);
  EXPECT_EQ(v.CoinColumn(), 1);
  // A burst led by a refused key does nothing, the Q and Enter in it included.
  std::string junk = "x";
  for (int k = 0; k < 60; ++k) junk += "M\rQ 12345yYnN\x1b[6~";
  const size_t before = v.P().CallerBytes().size();
  v.Burst(junk, Side::Caller);
  EXPECT_EQ(v.P().CallerBytes().substr(before), "");
  EXPECT_EQ(v.CreditsValue(), 199);
  EXPECT_FALSE(v.P().Exited());
  // In the hold phase: one toggle for 301 presses.
  const Dealt d = Deal(v);
  v.Burst(std::string(301, '1'), Side::Caller);
  EXPECT_EQ(HeldMask(v), "10000");
  ExpectPaidAsShown(v, d, Draw(v, d));
  FinishVisit(v);
}

// The sysop's keys are never purged: a burst at the console is read key by
// key, each under the rules of the moment.
TEST(BadInput, ConsoleBurstIsReadKeyByKey) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Burst(std::string(300, ' '), Side::Console);
  ASSERT_TRUE(v.Settle());
  EXPECT_EQ(v.CreditsValue(), 195) << "five coins, then the machine is full";
  EXPECT_EQ(v.CoinColumn(), 5);
  const Dealt d = Deal(v);
  v.Burst(std::string(301, '2') + std::string(300, '4'), Side::Console);
  ASSERT_TRUE(v.Settle());
  EXPECT_EQ(HeldMask(v), "01000") << "301 toggles hold, 300 release";
  ExpectPaidAsShown(v, d, Draw(v, d));
  FinishVisit(v);
}

// Extended keys at the sysop's keyboard (xterm sequences) are one key each and
// never match, even where their bytes hold a digit of the hold set.
TEST(BadInput, ExtendedKeysAtTheConsoleAreIgnored) {
  VisitSetup setup;
  setup.local = true;
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  v.Key("\x1b[6~", Side::Console);  // PgDn
  EXPECT_EQ(v.CreditsValue(), 200);
  v.Burst("\x1b[6~ ", Side::Console);
  ASSERT_TRUE(v.Settle());
  EXPECT_EQ(v.CreditsValue(), 199) << "the key after PgDn counts";
  const Dealt d = Deal(v);
  for (const char* key : {"\x1b[2~", "\x1b[3~", "\x1b[1~", "\x1b[4~", "\x1b[5~", "\x1b[A", "\x1b[D", "\x1bOP",
                          "\x1bOQ", "\x1b[15~", "\x1b[H", "\x1b[F"}) {
    v.Key(key, Side::Console);
    EXPECT_EQ(HeldMask(v), "00000") << "key " << ::testing::PrintToString(std::string(key));
  }
  v.Key("\x1b", Side::Console);  // a lone ESC is a key of its own
  v.Key("3", Side::Console);
  EXPECT_EQ(HeldMask(v), "00100") << "the key after a lone ESC was lost";
  v.Key("\xc3\xa9", Side::Console);  // é typed at a UTF-8 console
  v.Key("5", Side::Console);
  EXPECT_EQ(HeldMask(v), "00101");
  ExpectPaidAsShown(v, d, Draw(v, d));
  FinishVisit(v);
}

// Escape sequences and NUL from the caller: single bytes that no wait allows.
TEST(BadInput, EscapeSequencesAndNulFromTheCallerDoNothing) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const size_t before = v.P().CallerBytes().size();
  v.Burst("\x1b[6~", Side::Caller);
  v.Burst(std::string("\0\0\0", 3), Side::Caller);
  EXPECT_EQ(v.P().CallerBytes().substr(before), "");
  v.Key("M");
  v.Key("\n");  // a lone LF is an Enter too
  const auto dealt = v.Cards();
  for (int pos = 1; pos <= 5; ++pos) EXPECT_TRUE(IsCardCode(dealt[pos - 1])) << "not dealt by LF";
  v.Burst("\x1b[2~", Side::Caller);
  v.Burst("\x1b[3~", Side::Caller);
  EXPECT_EQ(HeldMask(v), "00000");
  // Enter as CR NUL is one Enter: the draw happens once.
  v.Burst(std::string("\r\0", 2), Side::Caller);
  EXPECT_NE(CardsText(v.Cards()), CardsText(dealt));
  EXPECT_EQ(v.CoinColumn(), 5);
  EXPECT_TRUE(v.Message() == "GAME OVER" || v.Message() == " WINNER! ");
  FinishVisit(v);
}

// Keys typed while the screen is being redrawn are type-ahead: purged for the
// caller, read in turn for the sysop.
TEST(BadInput, TypingDuringARedraw) {
  Visit v;
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  const size_t before = v.P().CallerBytes().size();
  v.Burst("R  M\r5Q", Side::Caller);
  EXPECT_NE(v.P().CallerBytes().find("\x1b[2J", before), std::string::npos) << "no redraw";
  EXPECT_FALSE(v.P().Exited()) << "the Q typed during the redraw was taken";
  EXPECT_EQ(v.CreditsValue(), 200);
  EXPECT_EQ(v.CoinColumn(), 0);
  EXPECT_TRUE(v.S().Shows(24, 51, "1,2,3,4,5 = Hold/Discard"));
  // The sysop's key typed during the redraw is read afterwards.
  v.Burst("R ", Side::Console);
  ASSERT_TRUE(v.Settle());
  EXPECT_EQ(v.CreditsValue(), 199);
  EXPECT_EQ(v.CoinColumn(), 1);
  // Typing during the deal: the holds typed ahead are purged.
  v.Burst("\r12345\r", Side::Caller);
  for (int pos = 1; pos <= 5; ++pos) EXPECT_TRUE(IsCardCode(v.CardAt(pos))) << "position " << pos;
  EXPECT_EQ(HeldMask(v), "00000");
  const Dealt d{'A', 1, 199, 10000, 0, 0, v.Cards()};
  ExpectPaidAsShown(v, d, Draw(v, d));
  // Typing while the instructions are drawn does not dismiss them.
  v.Burst("Ixxxx", Side::Caller);
  EXPECT_TRUE(v.S().Find("Press <ANY KEY> to continue...").has_value()) << v.S().Dump();
  v.Key("x");
  EXPECT_TRUE(v.S().Shows(24, 51, "1,2,3,4,5 = Hold/Discard"));
  FinishVisit(v);
}

// A sysop's console under a Latin-1 (C) locale sends single 8-bit bytes.
TEST(BadInput, EightBitBytesAtAPlainConsole) {
  VisitSetup setup;
  setup.local = true;
  setup.utf8Console = false;
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  for (const char* key : {"\xe9", "\x80", "\xff", "\xa0", "\xdb"}) {
    v.Key(key, Side::Console);
    EXPECT_EQ(v.CreditsValue(), 200) << "key " << ::testing::PrintToString(std::string(key));
  }
  v.Key(" ", Side::Console);
  EXPECT_EQ(v.CreditsValue(), 199);
  FinishVisit(v);
}

}  // namespace
}  // namespace play
