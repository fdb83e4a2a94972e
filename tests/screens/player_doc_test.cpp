// The shipped PLAYER.DOC: plain text that pages cleanly in 23-line pages, and
// pay tables that quote what the machines pay.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/poker/pay_table.h"

namespace {

std::string ShippedDoc() {
  std::ifstream in(std::string(DRAVLEN_SOURCE_DIR) + "/examples/PLAYER.DOC", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF";
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(PlayerDoc, PlainLinesThatFitAndPagesThatStartWithAHeading) {
  const std::vector<std::string> lines = CrLfLines(ShippedDoc());
  ASSERT_GT(lines.size(), 23u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LT(lines[i].size(), 80u) << "line " << i + 1;
    for (char c : lines[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i + 1;
  }
  // every page opens with its heading, not with the rest of the page before
  for (std::size_t first = 0; first < lines.size(); first += 23) {
    EXPECT_FALSE(lines[first].empty()) << "page starting at line " << first + 1;
  }
  EXPECT_FALSE(lines.back().empty());
}

// The five amounts at the end of a table row, or none.
std::vector<std::string> Cells(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  if (words.size() < 6) return {};
  std::vector<std::string> cells(words.end() - 5, words.end());
  for (const std::string& c : cells) {
    if (c != "JKPT" && c.find_first_not_of("0123456789") != std::string::npos) return {};
  }
  return cells;
}

TEST(PlayerDoc, QuotedPayTablesAreWhatTheMachinesPay) {
  const std::vector<std::string> lines = CrLfLines(ShippedDoc());
  int tables = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t at = lines[i].find("MACHINE ");
    if (at == std::string::npos || lines[i].size() < at + 10 || lines[i][at + 9] != ':') continue;
    const char variant = lines[i][at + 8];
    const PayTable* table = PayTableFor(variant);
    ASSERT_NE(table, nullptr) << lines[i];
    std::vector<std::vector<std::string>> rows;
    for (std::size_t j = i + 1; j < lines.size() && lines[j].find("MACHINE ") == std::string::npos; ++j) {
      std::vector<std::string> cells = Cells(lines[j]);
      if (!cells.empty()) rows.push_back(cells);  // the "1 2 3 4 5" heading has no label
    }
    if (rows.empty()) continue;  // B and F refer to machine A
    ++tables;
    ASSERT_EQ(static_cast<int>(rows.size()), table->Lines) << variant;
    for (int line = 1; line <= table->Lines; ++line) {
      for (int coins = 1; coins <= 5; ++coins) {
        const std::string& cell = rows[line - 1][coins - 1];
        if (cell == "JKPT") {
          EXPECT_EQ(LineAmount(variant, line, coins, 12345), 12345) << variant << line;
        } else {
          EXPECT_EQ(cell, std::to_string(LineAmount(variant, line, coins, 12345))) << variant << " line " << line;
        }
      }
    }
  }
  EXPECT_EQ(tables, 4);  // A, C, D, E
}

}  // namespace
