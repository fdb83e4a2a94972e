// The 73- and 72-byte player records, the name rule and the day count.
#include <gtest/gtest.h>

#include <string>

#include "common/user_record.h"
#include "tests/harness/user_file.h"

namespace {

using harness::Int32Bytes;  // four bytes, least significant first

// The layout is name at 0, date at 50, money at 60, total hands at 64, hands today at 68 and the
// Deleted byte at 72.
TEST(UserRecord, EncodesEveryFieldAtItsOffset) {
  UserRecord r;
  r.Name = "JOHN DOE   ";  // trailing blanks go, padding comes back
  r.LastPlayed = "01-15-2025";
  r.Money = -5;
  // Four different bytes show a wrong byte order at once, and 70000 below needs more than 16 bits.
  r.TotalHands = 0x01020304;
  r.HandsToday = 70000;
  r.Deleted = 'Y';
  char out[UserRecordSize];
  EncodeUserRecord(r, out);
  const std::string expected = std::string("JOHN DOE") + std::string(42, ' ') + "01-15-2025" + Int32Bytes(-5) +
                               Int32Bytes(0x01020304) + Int32Bytes(70000) + "Y";
  ASSERT_EQ(expected.size(), 73u);
  EXPECT_EQ(std::string(out, UserRecordSize), expected);
}

// A full name leaves no room for a blank or a terminator: the date follows directly at offset 50.
TEST(UserRecord, LongNameIsCutToFifty) {
  UserRecord r;
  r.Name = std::string(60, 'X');
  r.LastPlayed = "01-15-2025";
  char out[UserRecordSize];
  EncodeUserRecord(r, out);
  EXPECT_EQ(std::string(out, 50), std::string(50, 'X'));
  EXPECT_EQ(std::string(out + 50, 10), "01-15-2025");
}

// Decoding keeps the padding of the name; dropping trailing blanks is left to the encoder and the
// comparison. Encoding the result again must give the same 73 bytes.
TEST(UserRecord, DecodesWhatWasStoredByteForByte) {
  const std::string bytes = std::string("ANN") + std::string(47, ' ') + "12-31-1999" + Int32Bytes(200) +
                            Int32Bytes(INT32_MIN) + Int32Bytes(3) + "N";
  const UserRecord r = DecodeUserRecord(bytes.data());
  EXPECT_EQ(r.Name, std::string("ANN") + std::string(47, ' '));
  EXPECT_EQ(r.LastPlayed, "12-31-1999");
  EXPECT_EQ(r.Money, 200);
  EXPECT_EQ(r.TotalHands, INT32_MIN);
  EXPECT_EQ(r.HandsToday, 3);
  EXPECT_EQ(r.Deleted, 'N');
  char again[UserRecordSize];
  EncodeUserRecord(r, again);
  EXPECT_EQ(std::string(again, UserRecordSize), bytes);
}

// 50 + 10 + 3 * 4 = 72 bytes: the same fields in the same order, one byte short of the newer
// record.
TEST(UserRecord, OldLayoutHasNoDeletedFlag) {
  const std::string bytes = std::string(50, 'B') + "02-29-2024" + Int32Bytes(1) + Int32Bytes(2) + Int32Bytes(3);
  ASSERT_EQ(bytes.size(), OldUserRecordSize);
  const OldUserRecord r = DecodeOldUserRecord(bytes.data());
  EXPECT_EQ(r.Name, std::string(50, 'B'));
  EXPECT_EQ(r.LastPlayed, "02-29-2024");
  EXPECT_EQ(r.Money, 1);
  EXPECT_EQ(r.TotalHands, 2);
  EXPECT_EQ(r.HandsToday, 3);
}

TEST(NamesMatch, CaseAndTrailingBlanksOnly) {
  struct {
    const char* stored;
    const char* given;
    bool match;
  } const cases[] = {
      {"JOHN DOE", "john doe", true},
      {"JOHN DOE                 ", "John Doe", true},
      {"JOHN DOE", "JOHN DOE   ", true},
      {" JOHN DOE", "JOHN DOE", false},  // leading blanks count
      {"JOHN  DOE", "JOHN DOE", false},
      {"JOHN DOE", "JOHN DO", false},
      {"\x84LAND", "\x84land", true},  // only a to z change case
      {"\x8E" "LAND", "\x84LAND", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesMatch(c.stored, c.given), c.match) << c.stored << " / " << c.given;
    // The in-place form the passes over the file use agrees.
    std::string field = c.stored;
    // StoredNameMatches gets a bare pointer without a length, so the field must have its full 50
    // bytes, padded with blanks as in the file.
    field.resize(50, ' ');
    EXPECT_EQ(StoredNameMatches(field.data(), MakeNameKey(c.given)), c.match) << c.stored << " / " << c.given;
  }
}

TEST(NamesMatch, TheInPlaceFormAgreesForEveryByte) {
  // Each byte value at each position of the field, against a lower-case and
  // an upper-case name: only a to z may change case.
  for (int b = 0; b < 256; ++b) {
    // The positions lie at the edges of eight-byte groups, such as 7 and 8 or 47 and 48, and at
    // the end of the field, where a comparison of several bytes at a time would slip first.
    for (std::size_t at : {0u, 7u, 8u, 31u, 47u, 48u, 49u}) {
      std::string field(50, ' ');
      field.replace(0, 5, "alice");
      field[at] = static_cast<char>(b);
      for (const std::string name : {"ALICE", "alice", "ALICE`", "ALICEZ", "ALICE{"}) {
        // NamesMatch supplies the expected answer, so a change to the rule has to be made in both
        // forms.
        EXPECT_EQ(StoredNameMatches(field.data(), MakeNameKey(name)), NamesMatch(field, name))
            << "byte " << b << " at " << at << " name " << name;
      }
    }
  }
}

// Only the first 50 characters count: the 60-character name is cut after "BCDEF" and equals its
// own stored form.
TEST(NamesMatch, NamesAreComparedCutToFifty) {
  const std::string sixty = std::string(45, 'A') + "BCDEFGHIJKLMNOP";
  EXPECT_TRUE(NamesMatch(sixty.substr(0, 50), sixty));
  // A blank at position 50 is a trailing blank of the stored name.
  const std::string blankAt50 = std::string(49, 'Q') + " REST";
  // The given name has 54 characters; the cut drops "REST" and leaves the blank at the end, where
  // it no longer counts.
  EXPECT_TRUE(NamesMatch(std::string(49, 'Q') + std::string(1, ' '), blankAt50));
}

// Day 0 is 12-30-1899, and earlier dates are negative. 01-01-1900 is day 2, and 31 + 28 days later
// 03-01-1900 is 61, as 1900 has no February 29; 2000 has one, day 36585.
TEST(DayNumber, CountsDaysSinceTheEndOf1899) {
  struct {
    const char* date;
    long day;
  } const cases[] = {
      {"12-30-1899", 0},     {"12-31-1899", 1},     {"01-01-1900", 2},     {"03-01-1900", 61},
      {"01-01-2000", 36526}, {"02-29-2000", 36585}, {"03-01-2000", 36586}, {"01-15-2025", 45672},
      {"01-01-0001", -693593},
  };
  for (const auto& c : cases) {
    // The day comes back through the second argument and the return value is the error number, 0
    // for none. The odd start value shows whether the day was really set.
    long day = 12345;
    EXPECT_EQ(DayNumber(c.date, day), 0) << c.date;
    EXPECT_EQ(day, c.day) << c.date;
  }
  long a = 0, b = 0;
  DayNumber("12-31-2024", a);
  DayNumber("01-01-2025", b);
  EXPECT_EQ(b - a, 1);
}

// The shape is strict: exactly ten characters, two-digit month and day, dashes between, and a day
// that exists in that month and year. Year 0000 is refused although 0001 is accepted, and "2O25"
// has a letter O in it.
TEST(DayNumber, TextThatIsNoDateIsError5) {
  const char* cases[] = {"          ", "", "1-15-2025", "01-15-25", "13-01-2025", "00-10-2025", "01-00-2025",
                         "02-29-2023", "02-30-2024", "04-31-2025", "01/15/2025", "01-15-2O25", "01-15-0000",
                         "01-15-2025x", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const char* text : cases) {
    long day = 0;
    EXPECT_EQ(DayNumber(text, day), 5) << '"' << text << '"';
  }
  long day = 0;
  EXPECT_EQ(DayNumber("02-29-2024", day), 0);
  EXPECT_EQ(DayNumber("02-29-1900", day), 5);  // 1900 was no leap year
}

}  // namespace
