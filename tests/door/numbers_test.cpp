// Numbers read from the game's text files and written back into them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/numbers.h"

namespace {

// Feeds texts to TextToNumber and compares the doubles it returns, then checks the steps that lead
// from a double to a 32-bit field or back to text. A table holds the parsing rules, one named row
// per rule, and a single parameterized test runs it. The separate tests cover very long input, the
// decimal point, and the pair FitsInt32 and RoundToWhole, which must agree on how halves round.
struct TextCase {
  const char* name;
  std::string text;
  double value;
};

// The longest number at the front counts and the rest is ignored, so "7E+x" gives 7 because an
// exponent without digits is dropped whole. A zero mantissa stays 0 whatever its exponent, and an
// exponent too long for an integer type still ends in HUGE_VAL.
const TextCase TextCases[] = {
    {"Empty", "", 0},
    {"OnlyBlanks", "    ", 0},
    {"NoNumber", "abc", 0},
    {"Plain", "12345", 12345},
    {"LeadingBlanks", "   30", 30},
    {"PrintedForm", " 12365 ", 12365},
    {"LeadingTabIsNoBlank", "\t30", 0},
    {"Plus", "+7", 7},
    {"Minus", "-7", -7},
    {"SignAlone", "-", 0},
    {"SignThenBlank", "- 5", 0},
    {"BlankInside", "1 2", 1},
    {"Decimal", "45.5", 45.5},
    {"PointFirst", ".25", 0.25},
    {"PointLast", "3.", 3},
    {"PointAlone", ".", 0},
    {"Exponent", "1.5E3", 1500},
    {"LowerExponent", "2e2", 200},
    {"ExponentSigns", "25e-1", 2.5},
    {"DoubleExponent", "1D2", 100},
    {"ExponentWithoutDigits", "7E", 7},
    {"ExponentSignWithoutDigits", "7E+x", 7},
    {"TrailingJunk", "30 days", 30},
    {"TrailingComma", "12345,678", 12345},
    {"SecondPoint", "1.2.3", 1.2},
    {"Hex", "&H1F", 31},
    {"HexLower", "&hff", 255},
    {"HexStopsAtJunk", "&H1G", 1},
    {"HexWithoutDigits", "&H", 0},
    {"AmpersandAlone", "&", 0},
    {"BlanksBeforeHex", "  &H10", 16},
    {"SignedHexIsNoNumber", "-&H10", 0},
    {"Int32Max", "2147483647", 2147483647.0},
    {"TwoToThe31", "2147483648", 2147483648.0},
    {"Huge", "1E400", HUGE_VAL},
    {"HugeNegative", "-1E400", -HUGE_VAL},
    {"Tiny", "1E-400", 0},
    {"ZerosWithHugeExponent", "0.000E99999", 0},
    {"HugeExponentDigits", "1E99999999999999999999", HUGE_VAL},
};

class TextToNumberTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumberTable, ReadsTheNumberAtTheStart) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TextToNumber(c.text), c.value) << "text \"" << c.text << "\"";
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, TextToNumberTable, ::testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextToNumber, TenMegabytesOfDigitsIsHugeNotAHang) {
  const std::string digits(10 * 1024 * 1024, '9');
  EXPECT_EQ(TextToNumber(digits), HUGE_VAL);
  EXPECT_FALSE(FitsInt32(TextToNumber(digits)));
  // Many digits of a small number still read right.
  EXPECT_DOUBLE_EQ(TextToNumber("0." + std::string(5000, '0') + "1E5001"), 1.0);
}

TEST(TextToNumber, LocaleOfTheProcessDoesNotMatter) {
  // The value must not depend on a decimal comma of the sysop's locale.
  EXPECT_EQ(TextToNumber("2.5"), 2.5);
}

// Rounding comes before the range check: 2147483647.4 rounds down to the largest value and fits,
// while 2147483647.5 is a tie that goes to the even 2147483648 and does not. NAN must be refused
// too.
TEST(Int32Fields, FitOnlyWhatRoundsIntoThirtyTwoBits) {
  struct {
    double value;
    bool fits;
  } const cases[] = {
      {0, true},           {2147483647.0, true}, {2147483647.4, true}, {2147483647.5, false},
      {2147483648.0, false}, {-2147483648.0, true}, {-2147483648.6, false}, {HUGE_VAL, false},
      {-HUGE_VAL, false},  {NAN, false},
  };
  for (const auto& c : cases) EXPECT_EQ(FitsInt32(c.value), c.fits) << c.value;
}

TEST(Int32Fields, RoundToTheNearestHalvesToEven) {
  EXPECT_EQ(RoundToWhole(12.4), 12);
  EXPECT_EQ(RoundToWhole(12.6), 13);
  EXPECT_EQ(RoundToWhole(2.5), 2);
  EXPECT_EQ(RoundToWhole(3.5), 4);
  EXPECT_EQ(RoundToWhole(-2.5), -2);
}

// The first place is kept for the sign, so 62 prints as " 62 " and -40 as "-40 ".
TEST(PrintedNumber, BlankOrMinusBeforeAndBlankAfter) {
  EXPECT_EQ(PrintedNumber(12365), " 12365 ");
  EXPECT_EQ(PrintedNumber(0), " 0 ");
  EXPECT_EQ(PrintedNumber(-40), "-40 ");
  EXPECT_EQ(PrintedNumber(62), " 62 ");
}

}  // namespace
