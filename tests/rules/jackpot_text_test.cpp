// The first line of JACKPOT.DVL as the game and the odds tool read it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/jackpot_text.h"

namespace {

// Feeds single lines to ParseJackpotLine and checks the three results it returns together: the
// text before the first comma, the number read from that text, and whether the number fits. Each
// table row becomes one test, named by its first field.
struct LineCase {
  const char* name;
  std::string line;
  std::string item;
  double amount;
  bool fits;
};

// The item keeps its blanks although the number is read past them, and a line without a number
// gives 0 and fits. 2147483648 is still returned as the amount, with only the last field false.
const LineCase LineCases[] = {
    {"NewFile", "10000", "10000", 10000, true},
    {"PrintedForm", " 12365 ", " 12365 ", 12365, true},
    {"NegativePrintedForm", "-40 ", "-40 ", -40, true},
    {"UpToTheComma", "12345,678", "12345", 12345, true},
    {"CommaFirst", ",12345", "", 0, true},
    {"Empty", "", "", 0, true},
    {"NoNumber", "JACKPOT", "JACKPOT", 0, true},
    {"NumberThenJunk", "500 dollars", "500 dollars", 500, true},
    {"Fraction", "10000.4", "10000.4", 10000.4, true},
    {"Largest", "2147483647", "2147483647", 2147483647.0, true},
    {"OnePastTheLargest", "2147483648", "2147483648", 2147483648.0, false},
    {"Huge", "1E400", "1E400", HUGE_VAL, false},
    {"Hex", "&H2710", "&H2710", 10000, true},
};

class JackpotFileLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(JackpotFileLine, TheFirstItemReadAsTheGameReadsNumbers) {
  const LineCase& c = GetParam();
  const JackpotLine parsed = ParseJackpotLine(c.line);
  EXPECT_EQ(parsed.Item, c.item);
  EXPECT_EQ(parsed.Amount, c.amount);
  EXPECT_EQ(parsed.Fits, c.fits);
}

INSTANTIATE_TEST_SUITE_P(Lines, JackpotFileLine, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
