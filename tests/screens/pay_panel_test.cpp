// The pay-table panel: what it shows is what a win pays.
#include <gtest/gtest.h>

#include <vector>

#include "game/poker/pay_table.h"
#include "game/screens/screens.h"
#include "tests/screens/screen_bytes.h"

namespace {

// The cells hold the text as displayed, indexed by coins - 1, and not yet padded.
struct Row {
  const char* name;
  const char* cells[5];
};

// Titles are padded to 24 characters, so drawing one covers the whole of the title before it.
struct Machine {
  char variant;
  const char* title;
  std::vector<Row> rows;  // lines 1.. as documented
};

// Variants A, B and F share one table of nine rows; C, D and E have ten of their own. A cell is
// the one-coin value times the coins, with two exceptions at five coins: the top row shows JKPT,
// and "Royal no Wild" in E shows 1500 where 5 * 250 would be 1250. The function-local statics are
// built on first use, so the references handed out stay valid.
const std::vector<Machine>& Machines() {
  static const std::vector<Row> natural = {
      {"Royal Flush", {"250", "500", "750", "1000", "JKPT"}},
      {"Straight Flush", {"50", "100", "150", "200", "250"}},
      {"4 of a Kind", {"25", "50", "75", "100", "125"}},
      {"Full House", {"8", "16", "24", "32", "40"}},
      {"Flush", {"5", "10", "15", "20", "25"}},
      {"Straight", {"4", "8", "12", "16", "20"}},
      {"3 of a Kind", {"3", "6", "9", "12", "15"}},
      {"2 Pair", {"2", "4", "6", "8", "10"}},
      {"Jacks/Better", {"1", "2", "3", "4", "5"}},
  };
  static const std::vector<Machine> machines = {
      {'A', "     STRAIGHT POKER     ", natural},
      {'B', "   SECOND CHANCE POKER  ", natural},
      {'F', "    DOUBLE DOWN POKER   ", natural},
      {'C',
       "    JOKERS WILD POKER   ",
       {
           {"Royal Flush", {"250", "500", "750", "1000", "JKPT"}},
           {"5 of a Kind", {"200", "400", "600", "800", "1000"}},
           {"Royal w/ Joker", {"100", "200", "300", "400", "500"}},
           {"Straight Flush", {"50", "100", "150", "200", "250"}},
           {"4 of a Kind", {"20", "40", "60", "80", "100"}},
           {"Full House", {"7", "14", "21", "28", "35"}},
           {"Flush", {"5", "10", "15", "20", "25"}},
           {"Straight", {"3", "6", "9", "12", "15"}},
           {"3 of a Kind", {"2", "4", "6", "8", "10"}},
           {"Kings/2 Pair", {"1", "2", "3", "4", "5"}},
       }},
      {'D',
       "    DEUCES WILD POKER   ",
       {
           {"Royal Flush", {"250", "500", "750", "1000", "JKPT"}},
           {"4 Deuces", {"200", "400", "600", "800", "1000"}},
           {"Royal with 2's", {"25", "50", "75", "100", "125"}},
           {"5 of a Kind", {"15", "30", "45", "60", "75"}},
           {"Straight Flush", {"9", "18", "27", "36", "45"}},
           {"4 of a Kind", {"5", "10", "15", "20", "25"}},
           {"Full House", {"3", "6", "9", "12", "15"}},
           {"Flush", {"2", "4", "6", "8", "10"}},
           {"Straight", {"2", "4", "6", "8", "10"}},
           {"3 of a Kind", {"1", "2", "3", "4", "5"}},
       }},
      {'E',
       "  DEUCES & JOKERS WILD  ",
       {
           {"4 2's & Joker", {"1000", "2000", "3000", "4000", "JKPT"}},
           {"Royal no Wild", {"250", "500", "750", "1000", "1500"}},
           {"4 Deuces", {"200", "400", "600", "800", "1000"}},
           {"Royal Flush", {"10", "20", "30", "40", "50"}},
           {"5 of a Kind", {"8", "16", "24", "32", "40"}},
           {"Straight Flush", {"5", "10", "15", "20", "25"}},
           {"4 of a Kind", {"4", "8", "12", "16", "20"}},
           {"Full House", {"3", "6", "9", "12", "15"}},
           {"Straight/Flush", {"2", "4", "6", "8", "10"}},
           {"3 of a Kind", {"1", "2", "3", "4", "5"}},
       }},
  };
  return machines;
}

std::string Pad(const std::string& s, std::size_t width, bool right) {
  // Text that already fills the width is returned uncut. The early return also keeps the unsigned
  // subtraction below from wrapping around.
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// Line `line` as documented: cursor, bold green, name in 14, five cells of 4.
std::string ExpectedLine(const Machine& m, int line) {
  std::string e = "\x1b[" + std::to_string(13 + line) + ";8H\x1b[0;1;32m";
  if (line > static_cast<int>(m.rows.size())) {
    e += std::string(14, ' ');
    for (int k = 0; k < 5; ++k) e += "\x1b[1C    ";
    return e;
  }
  const Row& r = m.rows[line - 1];
  e += Pad(r.name, 14, false);
  for (const char* cell : r.cells) e += "\x1b[1C" + Pad(cell, 4, true);
  return e;
}

class PayPanelTest : public ScreenTest, public ::testing::WithParamInterface<Machine> {};

TEST_P(PayPanelTest, EveryLineShowsTheDocumentedTable) {
  const Machine& m = GetParam();
  for (int line = 1; line <= 10; ++line) EXPECT_EQ(PayTableLine(m.variant, line), ExpectedLine(m, line)) << line;
}

// Each value cell equals what the payout pays for that line and bet; JKPT
// stands exactly where the amount is the jackpot itself.
TEST_P(PayPanelTest, EveryCellIsWhatTheLinePays) {
  const Machine& m = GetParam();
  const PayTable* table = PayTableFor(m.variant);
  // Stops here on a missing table, because the loop below reads its line count through the
  // pointer.
  ASSERT_NE(table, nullptr);
  // Two jackpots are tried, so the fixed cells must hold whatever the jackpot is.
  for (long long jackpot : {10000LL, 54321LL}) {
    Game.Jackpot = static_cast<int>(jackpot);
    for (int line = 1; line <= table->Lines; ++line) {
      std::string text = PayTableLine(m.variant, line);
      for (int coins = 1; coins <= 5; ++coins) {
        // Walks through the cells by their separator: the four bytes of the cursor move are
        // skipped and the next four characters are the cell. The text is then cut to begin at that
        // cell, so the next search finds the following one.
        const std::size_t at = text.find("\x1b[1C");
        ASSERT_NE(at, std::string::npos);
        const std::string cell = text.substr(at + 4, 4);
        text = text.substr(at + 4);
        const long long pays = LineAmount(m.variant, line, coins, jackpot);
        if (cell == "JKPT") {
          EXPECT_EQ(pays, jackpot) << m.variant << " line " << line << " coins " << coins;
          // Raising the jackpot by one must raise the pay by one, which tells the jackpot itself
          // from a fixed amount that happens to be equal.
          EXPECT_EQ(LineAmount(m.variant, line, coins, jackpot + 1), jackpot + 1);
        } else {
          EXPECT_EQ(cell, Pad(std::to_string(pays), 4, true)) << m.variant << " line " << line << " coins " << coins;
        }
      }
    }
  }
}

// The order is part of the check: ten lines from the top down, then the title in row 11 above
// them.
TEST_P(PayPanelTest, DrawPayTableSendsTheLinesAndTitle) {
  const Machine& m = GetParam();
  Game.Variant = m.variant;
  DrawPayTable();
  std::string expected;
  for (int line = 1; line <= 10; ++line) expected += ExpectedLine(m, line);
  expected += std::string("\x1b[11;15H\x1b[1;33m") + m.title;
  EXPECT_EQ(Take(), expected);
}

INSTANTIATE_TEST_SUITE_P(Machines, PayPanelTest, ::testing::ValuesIn(Machines()),
                         [](const auto& info) { return std::string(1, info.param.variant); });

using PayPanelEdgeTest = ScreenTest;

// Variant letters are case-sensitive, so 'a' is as unknown as 'G' or a zero character, and neither
// the panel nor a single line gives output.
TEST_F(PayPanelEdgeTest, AnyOtherLetterDrawsNothing) {
  for (char v : {'G', 'a', '\0'}) {
    Game.Variant = v;
    DrawPayTable();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(PayTableLine(v, 1), "");
  }
  EXPECT_EQ(PayTableLine('A', 0), "");
  EXPECT_EQ(PayTableLine('A', 11), "");
}

}  // namespace
