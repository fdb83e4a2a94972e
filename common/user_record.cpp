// The player records of DRAVLEN.USR, field by field, and the two rules every
// pass over the file uses: the name match and the day count of a date.
#include "common/user_record.h"

#include <cstring>

#include "common/numbers.h"
#include "common/text.h"
#include "platform/error_numbers.h"

namespace {

static_assert(RecordDeletedOffset + 1 == UserRecordSize, "the current record is 73 bytes");
static_assert(RecordHandsTodayOffset + 4 == OldUserRecordSize, "the old record is 72 bytes");

// A text field: cut to `width`, padded with blanks.
void PutText(char* out, const std::string& text, std::size_t width) {
  const std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', width - n);
}

// UpperLetter() of eight bytes at once: each byte from 'a' to 'z' loses 0x20.
uint64_t UpperWord(uint64_t x) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t high = 0x8080808080808080ull;
  const uint64_t low7 = x & ~high;  // adding below cannot carry into the next byte
  const uint64_t atLeastA = low7 + (0x80 - 'a') * ones;
  const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * ones;
  const uint64_t lower = atLeastA & ~aboveZ & ~x & high;
  return x - (lower >> 2);
}

bool LeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1 January of year 1 (proleptic Gregorian) to the given date.
long DaysFromCivil(long year, long month, long day) {
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const long y = year - 1;
  long days = y * 365 + y / 4 - y / 100 + y / 400;
  days += before[month - 1] + day - 1;
  if (month > 2 && LeapYear(year)) ++days;
  return days;
}

bool TwoDigits(const char* s, std::size_t at, long& value) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

}  // namespace

void EncodeUserRecord(const UserRecord& record, char out[UserRecordSize]) {
  PutText(out + RecordNameOffset, WithoutTrailingBlanks(record.Name), RecordNameWidth);
  PutText(out + RecordDateOffset, record.LastPlayed, RecordDateWidth);
  Int32ToLittleEndian(record.Money, out + RecordMoneyOffset);
  Int32ToLittleEndian(record.TotalHands, out + RecordTotalHandsOffset);
  Int32ToLittleEndian(record.HandsToday, out + RecordHandsTodayOffset);
  out[RecordDeletedOffset] = record.Deleted;
}

void EncodeVisitFields(const UserRecord& record, char stored[UserRecordSize]) {
  PutText(stored + RecordDateOffset, record.LastPlayed, RecordDateWidth);
  Int32ToLittleEndian(record.Money, stored + RecordMoneyOffset);
  Int32ToLittleEndian(record.TotalHands, stored + RecordTotalHandsOffset);
  Int32ToLittleEndian(record.HandsToday, stored + RecordHandsTodayOffset);
}

UserRecord DecodeUserRecord(const char in[UserRecordSize]) {
  UserRecord record;
  record.Name.assign(in + RecordNameOffset, RecordNameWidth);
  record.LastPlayed.assign(in + RecordDateOffset, RecordDateWidth);
  record.Money = Int32FromLittleEndian(in + RecordMoneyOffset);
  record.TotalHands = Int32FromLittleEndian(in + RecordTotalHandsOffset);
  record.HandsToday = Int32FromLittleEndian(in + RecordHandsTodayOffset);
  record.Deleted = in[RecordDeletedOffset];
  return record;
}

OldUserRecord DecodeOldUserRecord(const char in[OldUserRecordSize]) {
  OldUserRecord record;
  record.Name.assign(in + RecordNameOffset, RecordNameWidth);
  record.LastPlayed.assign(in + RecordDateOffset, RecordDateWidth);
  record.Money = Int32FromLittleEndian(in + RecordMoneyOffset);
  record.TotalHands = Int32FromLittleEndian(in + RecordTotalHandsOffset);
  record.HandsToday = Int32FromLittleEndian(in + RecordHandsTodayOffset);
  return record;
}

std::string ComparedName(const std::string& name) {
  return UpperCase(WithoutTrailingBlanks(name.substr(0, RecordNameWidth)));
}

bool NamesMatch(const std::string& stored, const std::string& given) {
  return ComparedName(stored) == ComparedName(given);
}

NameKey MakeNameKey(const std::string& name) {
  NameKey key;
  std::memset(key.bytes, ' ', sizeof key.bytes);
  const std::string compared = ComparedName(name);
  std::memcpy(key.bytes, compared.data(), compared.size());
  return key;
}

bool StoredNameMatches(const char stored[50], const NameKey& key) {
  // Upper-casing keeps a blank a blank and makes nothing else one, so the
  // padded field equals the padded key exactly when the names match. Eight
  // bytes at a time; most records differ in the first eight.
  for (std::size_t at = 0; at < 48; at += 8) {
    uint64_t word, want;
    std::memcpy(&word, stored + at, 8);
    std::memcpy(&want, key.bytes + at, 8);
    if (UpperWord(word) != want) return false;
  }
  return UpperLetter(stored[48]) == key.bytes[48] && UpperLetter(stored[49]) == key.bytes[49];
}

int DayNumber(const std::string& date, long& day) {
  if (date.size() != RecordDateWidth) return ErrIllegalFunction;
  return StoredDayNumber(date.data(), day);
}

int StoredDayNumber(const char date[10], long& day) {
  // MM-DD-YYYY exactly, as the system date is written.
  if (date[2] != '-' || date[5] != '-') return ErrIllegalFunction;
  long month = 0, dayOfMonth = 0, century = 0, yearInCentury = 0;
  if (!TwoDigits(date, 0, month) || !TwoDigits(date, 3, dayOfMonth) || !TwoDigits(date, 6, century) ||
      !TwoDigits(date, 8, yearInCentury))
    return ErrIllegalFunction;
  const long year = century * 100 + yearInCentury;
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1) return ErrIllegalFunction;
  const long length = lengths[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  if (dayOfMonth > length) return ErrIllegalFunction;
  // Day 0 is 30 December 1899.
  day = DaysFromCivil(year, month, dayOfMonth) - DaysFromCivil(1899, 12, 30);
  return 0;
}
