// The Double Down gamble typed at through a real local console: what each
// pick pays, what each offer reads, and where doubling stops.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/poker/cards.h"
#include "tests/harness/runner.h"
#include "tests/harness/workdir.h"

namespace {

const std::string Row11 = "\x1b[11;15H\x1b[0;1;33m";
const std::string Title = Row11 + "    DOUBLE DOWN POKER   ";
const std::string Pick = Row11 + "Select A Card (2,3,4,5) ";

std::string Offer(const std::string& amount, int blanks) {
  return Row11 + amount + " Double Down?(Y/N)" + std::string(static_cast<size_t>(blanks), ' ');
}

struct Gamble {
  std::map<std::string, std::string> Fields;
  std::string Sent;
};

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The 47 cards left after the poker hand: `deals` first (five cards a
// gamble, the dealer's card first), then the rest of the deck in order.
std::string DeckStartingWith(const std::string& deals, const std::string& hand) {
  std::string deck = deals;
  for (size_t i = 0; i < StandardDeck.size(); i += 2) {
    const std::string card = StandardDeck.substr(i, 2);
    bool used = false;
    for (const std::string* taken : {&deals, &hand}) {
      for (size_t k = 0; k < taken->size(); k += 2) used = used || taken->substr(k, 2) == card;
    }
    if (!used) deck += card;
  }
  return deck;
}

// Runs one gamble from `win` with the keys typed ahead at the console (the
// local keyboard's type-ahead is kept, so all of them can go at once).
Gamble RunGamble(int win, const std::string& deals, const std::string& keys, const std::string& held = "") {
  const std::string hand = "2C7D9HJSKC";
  harness::WorkDir dir;
  harness::RunOptions options;
  options.program = "double_down_probe";
  options.args = {dir.PathOf("result"), std::to_string(win), hand, DeckStartingWith(deals, hand)};
  if (!held.empty()) options.args.push_back(held);
  options.workdir = dir.Path();
  harness::Program probe(options);
  probe.SendConsole(keys);
  EXPECT_TRUE(probe.WaitForExit()) << probe.Describe();
  Gamble g;
  std::istringstream in(dir.Read("result"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) g.Fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  g.Sent = Unhex(g.Fields["Sent"]);
  return g;
}

// The texts of row 11 in the order they were sent.
std::vector<std::string> Row11Texts(const std::string& sent) {
  std::vector<std::string> texts;
  size_t at = sent.find(Row11);
  while (at != std::string::npos) {
    const size_t next = sent.find("\x1b[", at + Row11.size());
    texts.push_back(sent.substr(at, (next == std::string::npos ? sent.size() : next) - at));
    at = sent.find(Row11, at + 1);
  }
  return texts;
}

TEST(DoubleDown, EachPickPaysByRankAndEachOfferShowsTheAmount) {
  const struct {
    const char* Name;
    int Win;
    const char* Deals;
    const char* Keys;
    int Paid;
    std::vector<std::string> Row11;
  } cases[] = {
      {"declined", 5, "KS2D3D4D5D", "n", 5, {Offer("5", 5), Title}},
      {"ace beats king", 5, "KSAD3D4D5D", "y2n", 10, {Offer("5", 5), Pick, Offer("10", 4), Title}},
      {"the dealer's ace ties an ace", 8, "AS3DAH4D5D", "y3n", 8, {Offer("8", 5), Pick, Offer("8", 5), Title}},
      {"a lower card loses", 8, "QS3D4D5D6D", "y5", 0, {Offer("8", 5), Pick, Title}},
      {"three wins turn 40 into 320", 40, "2S3D4D5D6D" "3S4H5H6H7H" "4S5C6C7C8C", "y2y3y4n", 320,
       {Offer("40", 4), Pick, Offer("80", 4), Pick, Offer("160", 3), Pick, Offer("320", 3), Title}},
      {"a five-digit amount keeps one blank", 12345, "", "n", 12345, {Offer("12345", 1), Title}},
      {"no offer once doubling passes the 32-bit field", 1073741824, "", "", 1073741824, {Title}},
      {"the last doubling that fits, then none", 1073741823, "9S3DTD4D5D", "y3", 2147483646,
       {Offer("1073741823", 0), Pick, Title}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Gamble g = RunGamble(c.Win, c.Deals, c.Keys);
    EXPECT_EQ(g.Fields.at("WinAmount"), std::to_string(c.Paid));
    EXPECT_EQ(Row11Texts(g.Sent), c.Row11);
  }
}

TEST(DoubleDown, TheDealShowsTheDealersCardThenThePickAndReleasesHeldCards) {
  const Gamble g = RunGamble(5, "KSAD3D4D5D", "y2n", "24");
  EXPECT_EQ(g.Fields.at("Held"), "00000");
  const std::string sent = g.Sent;
  // Holds put out before the deal, the five backs, the dealer's king, the ace picked.
  const size_t holdTwo = sent.find("\x1b[10;17H\x1b[0;1;30mHOLD2");
  const size_t holdFour = sent.find("\x1b[10;33H\x1b[0;1;30mHOLD4");
  const size_t backs = sent.find("\x1b[6;41H\x1b[0;34;46m");
  const size_t dealer = sent.find("\x1b[6;9H\x1b[0;30;47mK    ");
  const size_t picked = sent.find("\x1b[6;17H\x1b[0;31;47mA    ");
  ASSERT_NE(holdTwo, std::string::npos);
  ASSERT_NE(holdFour, std::string::npos);
  ASSERT_NE(backs, std::string::npos);
  ASSERT_NE(dealer, std::string::npos);
  ASSERT_NE(picked, std::string::npos);
  EXPECT_LT(holdFour, backs);
  EXPECT_LT(backs, dealer);
  EXPECT_LT(dealer, picked);
  // The other three stay face down.
  EXPECT_EQ(sent.find("\x1b[6;25H\x1b[0;31;47m"), std::string::npos);
}

}  // namespace
