// The text and byte helpers every part shares: blanks trimmed, the upper case
// names and file names are compared in, and little-endian numbers.
#include <gtest/gtest.h>

#include <string>

#include "common/numbers.h"
#include "common/text.h"

namespace {

struct BlanksCase {
  const char* name;
  std::string text;
  std::string trimmed;
  std::string withoutTrailing;
};

const BlanksCase BlanksCases[] = {
    {"Empty", "", "", ""},
    {"OnlyBlanks", "    ", "", ""},
    {"NoBlanks", "JOHN", "JOHN", "JOHN"},
    {"BlanksAround", "  JOHN DOE  ", "JOHN DOE", "  JOHN DOE"},
    {"InnerBlanksStay", "A  B", "A  B", "A  B"},
    // Only the blank is a blank: a tab or a NUL is text.
    {"TabIsText", "\tA\t", "\tA\t", "\tA\t"},
    {"NulIsText", std::string("A \0", 3), std::string("A \0", 3), std::string("A \0", 3)},
};

class Blanks : public ::testing::TestWithParam<BlanksCase> {};

TEST_P(Blanks, TrimmedAndWithoutTrailingBlanks) {
  const BlanksCase& c = GetParam();
  EXPECT_EQ(Trimmed(c.text), c.trimmed);
  EXPECT_EQ(WithoutTrailingBlanks(c.text), c.withoutTrailing);
}

INSTANTIATE_TEST_SUITE_P(Texts, Blanks, ::testing::ValuesIn(BlanksCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpperCase, OnlyAToZChange) {
  EXPECT_EQ(UpperCase("john doe 2nd"), "JOHN DOE 2ND");
  EXPECT_EQ(UpperCase("@[`{"), "@[`{");  // the neighbours of both alphabets
  // CP437 letters (0x81 u-umlaut, 0xA4 n-tilde) stay as they are.
  EXPECT_EQ(UpperCase("\x81\xA4z"), "\x81\xA4Z");
  EXPECT_EQ(UpperLetter('a'), 'A');
  EXPECT_EQ(UpperLetter('z'), 'Z');
  EXPECT_EQ(UpperLetter('A'), 'A');
}

TEST(LittleEndian, Int32BothWays) {
  const struct {
    int32_t value;
    const char* bytes;
  } cases[] = {
      {0, "\x00\x00\x00\x00"},           {200, "\xC8\x00\x00\x00"},
      {0x12345678, "\x78\x56\x34\x12"},  {-1, "\xFF\xFF\xFF\xFF"},
      {2147483647, "\xFF\xFF\xFF\x7F"},  {-2147483647 - 1, "\x00\x00\x00\x80"},
  };
  for (const auto& c : cases) {
    char out[4];
    Int32ToLittleEndian(c.value, out);
    EXPECT_EQ(std::string(out, 4), std::string(c.bytes, 4)) << c.value;
    EXPECT_EQ(Int32FromLittleEndian(c.bytes), c.value);
  }
}

TEST(LittleEndian, Int16IsSigned) {
  EXPECT_EQ(Int16FromLittleEndian("\x3C\x00"), 60);
  EXPECT_EQ(Int16FromLittleEndian("\x00\x01"), 256);
  EXPECT_EQ(Int16FromLittleEndian("\xFF\xFF"), -1);
  EXPECT_EQ(Int16FromLittleEndian("\x00\x80"), -32768);
}

}  // namespace
