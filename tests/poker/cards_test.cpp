// The decks, the shuffle's exact swaps, dealing and returning cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/driver/game_state.h"
#include "game/poker/cards_play.h"
#include "platform/random.h"

namespace {

std::vector<std::string> CodesOf(const std::string& deck) {
  std::vector<std::string> codes;
  for (size_t i = 0; i + 1 < deck.size(); i += 2) codes.push_back(deck.substr(i, 2));
  return codes;
}

// Feeds the shuffle a fixed list of numbers and counts how many it asked for.
class ScriptedShuffle : public testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }
  void TearDown() override { ScriptRandom(nullptr); }
  void Script(std::vector<double> values) {
    values_ = std::move(values);
    calls_ = 0;
    ScriptRandom([this] { return calls_ < values_.size() ? values_[calls_++] : (++calls_, 0.0); });
  }
  // Returns a value that makes r equal j for every call: the deck stays put
  // except where `swaps` says otherwise (call index -> value).
  void ScriptIdentity(int n, std::map<size_t, double> swaps) {
    calls_ = 0;
    ScriptRandom([this, n, swaps] {
      size_t call = calls_++;
      auto it = swaps.find(call);
      if (it != swaps.end()) return it->second;
      int j = static_cast<int>(call % n) + 1;
      return (j - 1 + 0.5) / n;
    });
  }
  std::vector<double> values_;
  size_t calls_ = 0;
};

TEST(Decks, StartingOrderAndMachines) {
  EXPECT_EQ(StandardDeck,
            "AC2C3C4C5C6C7C8C9CTCJCQCKCAS2S3S4S5S6S7S8S9STSJSQSKS"
            "AD2D3D4D5D6D7D8D9DTDJDQDKDAH2H3H4H5H6H7H8H9HTHJHQHKH");
  EXPECT_EQ(JokerDeck, StandardDeck + "PKPK");
  for (char m : std::string("ABDF")) {
    EXPECT_EQ(DeckFor(m).size(), 104u) << m;
    EXPECT_EQ(DeckFor(m).find("PK"), std::string::npos) << m;
  }
  for (char m : std::string("CE")) {
    std::vector<std::string> codes = CodesOf(DeckFor(m));
    EXPECT_EQ(codes.size(), 54u) << m;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "PK"), 2) << m;
  }
  // Every card once.
  std::vector<std::string> codes = CodesOf(StandardDeck);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end());
}

// Four cards A B C D = "AC2C3C4C"; r = INT(RND x 4 + 1).
//   pass 1: j=1 .50->r3 CBAD; j=2 .00->r1 BCAD; j=3 .99->r4 BCDA; j=4 .25->r2 BADC
//   pass 2: j=1 .10->r1 BADC; j=2 .60->r3 BDAC; j=3 .30->r2 BADC; j=4 .80->r4 BADC
//   pass 3: j=1 .70->r3 DABC; j=2 .90->r4 DCBA; j=3 .45->r2 DBCA; j=4 .55->r3 DBAC
TEST_F(ScriptedShuffle, MakesExactlyTheSwapsOfThreePasses) {
  Game.Variant = 'A';
  Game.Deck = "AC2C3C4C";
  Script({0.50, 0.00, 0.99, 0.25, 0.10, 0.60, 0.30, 0.80, 0.70, 0.90, 0.45, 0.55});
  ShuffleDeck();
  EXPECT_EQ(calls_, 12u);
  EXPECT_EQ(Game.Deck, "4C2CAC3C");
}

TEST_F(ScriptedShuffle, RandomNumberEdgesMapToTheFirstAndLastPosition) {
  Game.Variant = 'A';
  Game.Deck = "AC2C3C4C";
  // RND just below 1 gives r = 4 (first call); RND = 0 gives r = 1 (the rest).
  Script({0.9999999999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ShuffleDeck();
  // pass 1: j=1 r4 DBCA; j=2 r1 BDCA; j=3 r1 CDBA; j=4 r1 ADBC
  // pass 2: j=1 ADBC; j=2 DABC; j=3 BADC; j=4 CADB
  // pass 3: j=1 CADB; j=2 ACDB; j=3 DCAB; j=4 BCAD
  EXPECT_EQ(Game.Deck, "2C3CAC4C");
}

TEST_F(ScriptedShuffle, StandardDeckTakes156Numbers) {
  Game.Variant = 'D';
  Game.Deck = StandardDeck;
  ScriptIdentity(52, {{0, 51.5 / 52}});  // first swap: positions 1 and 52
  ShuffleDeck();
  EXPECT_EQ(calls_, 156u);
  EXPECT_EQ(Game.Deck.substr(0, 2), "KH");
  EXPECT_EQ(Game.Deck.substr(102), "AC");
  EXPECT_EQ(Game.Deck.substr(2, 100), StandardDeck.substr(2, 100));
}

TEST_F(ScriptedShuffle, JokerMachinesShuffleOver54Cards) {
  for (char m : std::string("CE")) {
    Game.Variant = m;
    Game.Deck = JokerDeck;
    // The last swap of the last pass takes position 54 to position 1.
    ScriptIdentity(54, {{161, 0.0}});
    ShuffleDeck();
    EXPECT_EQ(calls_, 162u) << m;
    EXPECT_EQ(Game.Deck.substr(0, 2), "PK") << m;
    EXPECT_EQ(Game.Deck.substr(106), "AC") << m;
  }
}

TEST_F(ScriptedShuffle, RealGeneratorKeepsEveryCard) {
  ScriptRandom(nullptr);
  for (char m : std::string("ACE")) {
    Game.Variant = m;
    Game.Deck = DeckFor(m);
    ShuffleDeck();
    std::vector<std::string> before = CodesOf(DeckFor(m));
    std::vector<std::string> after = CodesOf(Game.Deck);
    EXPECT_NE(after, before) << m;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << m;
  }
}

TEST(Dealing, FromTheFrontBackToTheEnd) {
  ResetGameState();
  Game.Deck = "AC2C3C4C5C6C";
  DealCard(3);
  EXPECT_EQ(Game.Hand[3], "AC");
  EXPECT_EQ(Game.Deck, "2C3C4C5C6C");
  ReturnCard(3);
  DealCard(3);
  EXPECT_EQ(Game.Hand[3], "2C");
  EXPECT_EQ(Game.Deck, "3C4C5C6CAC");
  for (int pos = 1; pos <= 5; ++pos) DealCard(pos);
  EXPECT_EQ(Game.Hand[1], "3C");
  EXPECT_EQ(Game.Hand[5], "AC");
  EXPECT_EQ(Game.Deck, "");
  for (int pos = 1; pos <= 5; ++pos) ReturnCard(pos);
  EXPECT_EQ(Game.Deck, "3C4C5C6CAC");
}

}  // namespace
