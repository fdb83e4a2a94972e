// The procedures that wait for a key: the machine menu and the Second Chance
// offer, typed at through a real local console (a pty running poker_probe).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/driver/game_state.h"
#include "game/poker/cards.h"
#include "game/poker/win.h"
#include "game/screens/screens.h"
#include "tests/harness/runner.h"
#include "tests/harness/workdir.h"
#include "tests/poker/poker_fixture.h"

namespace {

struct ProbeRun {
  std::map<std::string, std::string> Fields;
  std::string Sent;  // bytes towards the caller
  bool PromptSeen = false;
  bool Ended = false;
};

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Starts the probe at a sysop's console, waits for `prompt` (empty: none is
// expected), types `keys` there, and reads the fields it wrote at its end.
ProbeRun RunProbe(std::vector<std::string> args, const std::string& prompt, const std::string& keys) {
  harness::WorkDir dir;
  args.insert(args.begin(), dir.PathOf("result"));
  harness::RunOptions options;
  options.program = "poker_probe";
  options.args = args;
  options.workdir = dir.Path();
  harness::Program probe(options);
  ProbeRun run;
  if (!prompt.empty()) {
    run.PromptSeen = static_cast<bool>(probe.WaitForTextAnywhere(harness::Side::Console, prompt));
    if (run.PromptSeen) probe.SendConsole(keys);
  }
  run.Ended = static_cast<bool>(probe.WaitForExit());
  std::istringstream in(dir.Read("result"));
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) run.Fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  run.Sent = Unhex(run.Fields["Sent"]);
  return run;
}

const char* const MenuText =
    "\033[17;55H\033[0;1;37mA = \033[33mStraight Poker"
    "\033[18;55H\033[0;1;37mB = \033[33mSecond Chance"
    "\033[19;55H\033[0;1;37mC = \033[33mJokers Wild"
    "\033[20;55H\033[0;1;37mD = \033[33mDeuces Wild"
    "\033[21;55H\033[0;1;37mE = \033[33mDeuces & Jokers"
    "\033[22;55H\033[0;1;37mF = \033[33mDouble Down";

TEST(MachineMenu, EitherCaseSelectsTheMachineWithAFreshDeck) {
  const struct {
    char From;
    const char* Keys;  // ignored keys first
    char Machine;
  } cases[] = {
      {'A', "xq1e", 'E'},
      {'C', "d", 'D'},
      {'D', "C", 'C'},
      {'B', "b", 'B'},  // the same machine still gets a new deck
      {'E', "Zf", 'F'},
  };
  for (const auto& c : cases) {
    ProbeRun run = RunProbe({"menu", std::string(1, c.From)}, "Double Down", c.Keys);
    SCOPED_TRACE(c.Keys);
    ASSERT_TRUE(run.PromptSeen);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Fields["Variant"], std::string(1, c.Machine));
    EXPECT_EQ(run.Fields["Deck"], DeckFor(c.Machine));
    EXPECT_EQ(run.Sent, MenuText);
  }
}

const char* const OfferText = "\033[11;15H\033[0;1;33mBuy second chance? (Y/N)";
const char* const TitleText = "\033[11;15H\033[0;1;33m   SECOND CHANCE POKER  ";

// The bytes a screen routine sends, recorded here in the test process.
class SecondChanceOffer : public PokerScreen {
 protected:
  std::string CardBytes(int pos, const std::string& code) {
    sent_.clear();
    ShowCard(pos, code);
    return sent_;
  }
  std::string CreditBytes(float credits) {
    sent_.clear();
    Game.Credits = credits;
    ShowCredits();
    return sent_;
  }
  std::string WinBytes(int line) {
    sent_.clear();
    Game.Variant = 'B';
    Game.WinLine = static_cast<float>(line);
    ShowWin(1);
    return sent_;
  }
};

struct OfferRun {
  const char* Name;
  const char* Hand;
  const char* Deck;  // its first card is the replacement
  int Coins;
  int Credits;
  int Jackpot;
  const char* Keys;
  // Expected:
  const char* HandAfter;
  const char* DeckAfter;
  int CreditsAfter;
  int Line;
  int Amount;
  int JackpotAfter;
};

TEST_F(SecondChanceOffer, DeclineBuyAndPay) {
  const OfferRun cases[] = {
      // Declining: the unseen card stays in the hand, nothing else changes.
      {"Decline", "2H5H9HKH7C", "3H4C", 2, 50, 12000, "xn", "2H5H9HKH3H", "4C7C", 50, 0, 0, 12000},
      // Buying costs the bet and pays the flush.
      {"BuyFlush", "2H5H9HKH7C", "3H4C", 2, 50, 12000, "Y", "2H5H9HKH3H", "4C7C", 48, 5, 10, 12000},
      // A straight on the inside draw, the king replaced.
      {"BuyStraight", "5C6D8H9SKC", "7D4C", 1, 10, 12000, "y", "5C6D8H9S7D", "4CKC", 9, 6, 4, 12000},
      // A balance of exactly the price can buy, and leaves nothing.
      {"BuyWithExactlyThePrice", "7C2H5H9HKH", "QSAD", 5, 5, 12000, "y", "QS2H5H9HKH", "AD7C", 0, 0, 0, 12000},
      // A pair made by the card pays nothing.
      {"BuyPair", "5C6D5H7S8C", "8DKS", 3, 20, 12000, "y", "8D6D5H7S8C", "KS5C", 17, 0, 0, 12000},
      // A royal with five coins: half the jackpot, and the jackpot starts over.
      {"RoyalHalfJackpot", "ASKSQSJS3C", "TSKD", 5, 100, 20001, "y", "ASKSQSJSTS", "KD3C", 95, 1, 10000, 10000},
      {"RoyalThreeCoins", "ASKSQSJS3C", "TSKD", 3, 100, 20001, "y", "ASKSQSJSTS", "KD3C", 97, 1, 750, 20001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ProbeRun run = RunProbe({"second", c.Hand, c.Deck, std::to_string(c.Coins), std::to_string(c.Credits),
                             std::to_string(c.Jackpot)},
                            "Buy second chance? (Y/N)", c.Keys);
    ASSERT_TRUE(run.PromptSeen);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Fields["Hand"], c.HandAfter);
    EXPECT_EQ(run.Fields["Deck"], c.DeckAfter);
    EXPECT_EQ(run.Fields["Credits"], std::to_string(c.CreditsAfter));
    EXPECT_EQ(run.Fields["WinLine"], std::to_string(c.Line));
    EXPECT_EQ(run.Fields["WinAmount"], std::to_string(c.Amount));
    EXPECT_EQ(run.Fields["Jackpot"], std::to_string(c.JackpotAfter));
    EXPECT_EQ(run.Fields["JackpotDelta"], c.JackpotAfter == 10000 ? "-10000" : "0");

    std::string expected = OfferText;
    if (std::string(c.Keys).find_first_of("Yy") != std::string::npos) {
      int p = 1;
      while (std::string(c.Hand).substr(2 * (p - 1), 2) == std::string(c.HandAfter).substr(2 * (p - 1), 2)) ++p;
      expected += CardBytes(p, "BK");
      expected += CreditBytes(static_cast<float>(c.CreditsAfter));
      expected += CardBytes(p, std::string(c.Deck).substr(0, 2));
      expected += TitleText;
      if (c.Line == 1) expected += WinBytes(1);
    } else {
      expected += TitleText;
    }
    EXPECT_EQ(run.Sent, expected);
  }
}

// No offer: nothing is shown and no card leaves the deck.
TEST(SecondChanceOfferNotMade, NothingIsShownAndTheDeckStays) {
  const struct {
    const char* Name;
    const char* Hand;
    const char* Coins;
    const char* Credits;
  } cases[] = {
      {"NoDraw", "2C5D9HKS7C", "2", "50"},
      // A draw, but the balance after the bet is below its price.
      {"OneShortOfThePrice", "2H5H9HKH7C", "5", "4"},
      {"NothingLeftAfterOneCoin", "5C6D8H9SKC", "1", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ProbeRun run = RunProbe({"second", c.Hand, "3H4C", c.Coins, c.Credits, "12000"}, "", "");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Fields["Hand"], c.Hand);
    EXPECT_EQ(run.Fields["Deck"], "3H4C");
    EXPECT_EQ(run.Fields["Credits"], c.Credits);
    EXPECT_EQ(run.Sent, "");
  }
}

}  // namespace
