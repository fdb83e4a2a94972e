// The player record of DRAVLEN.USR, current (73 bytes) and old (72 bytes), and
// the user-file access both programs need.
//
// Records are encoded and decoded field by field, little-endian; never a
// struct copied to disk. Passes over many records read the few fields they
// need in place, through the accessors below, instead of decoding each one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/numbers.h"

constexpr std::size_t UserRecordSize = 73;
constexpr std::size_t OldUserRecordSize = 72;

// Where each field lies; the old layout is the same without the last byte.
constexpr std::size_t RecordNameOffset = 0;
constexpr std::size_t RecordNameWidth = 50;
constexpr std::size_t RecordDateOffset = 50;
constexpr std::size_t RecordDateWidth = 10;
constexpr std::size_t RecordMoneyOffset = 60;
constexpr std::size_t RecordTotalHandsOffset = 64;
constexpr std::size_t RecordHandsTodayOffset = 68;
constexpr std::size_t RecordDeletedOffset = 72;

struct UserRecord {
  std::string Name;        // offset 0, 50 bytes, blank-padded
  std::string LastPlayed;  // offset 50, 10 bytes, MM-DD-YYYY
  int32_t Money = 0;       // offset 60, dollars between visits
  int32_t TotalHands = 0;  // offset 64
  int32_t HandsToday = 0;  // offset 68, hands on the day of LastPlayed
  char Deleted = 'N';      // offset 72, 'Y' = free slot, anything else in use
};

// The 72-byte layout of old files: the same fields without Deleted.
struct OldUserRecord {
  std::string Name;
  std::string LastPlayed;
  int32_t Money = 0;
  int32_t TotalHands = 0;
  int32_t HandsToday = 0;
};

void EncodeUserRecord(const UserRecord& record, char out[UserRecordSize]);
UserRecord DecodeUserRecord(const char in[UserRecordSize]);
OldUserRecord DecodeOldUserRecord(const char in[OldUserRecordSize]);
// Writes what a visit changes (LastPlayed, Money, TotalHands, HandsToday)
// into a stored record; its name and Deleted bytes stay exactly as stored.
void EncodeVisitFields(const UserRecord& record, char stored[UserRecordSize]);

// The fields of a record as read, in place. Inline: the passes over the user
// file ask them of every record.
// The 50-byte name field, blank-padded.
inline const char* RecordName(const char* record) { return record + RecordNameOffset; }
// The 10-byte MM-DD-YYYY date field.
inline const char* RecordDate(const char* record) { return record + RecordDateOffset; }
inline int32_t RecordMoney(const char* record) { return Int32FromLittleEndian(record + RecordMoneyOffset); }
// The Deleted byte of a 73-byte record as stored: 'Y' marks a free slot,
// anything else a record in use.
inline char RecordDeletedFlag(const char* record) { return record[RecordDeletedOffset]; }
inline bool RecordDeleted(const char* record) { return RecordDeletedFlag(record) == 'Y'; }
inline void MarkRecordDeleted(char* record) { record[RecordDeletedOffset] = 'Y'; }

// Upper-cased (a-z only), trailing blanks removed and cut to 50 characters,
// both names are equal. Leading blanks count.
bool NamesMatch(const std::string& stored, const std::string& given);
// The form NamesMatch compares a name in.
std::string ComparedName(const std::string& name);
// A name in its compared form, padded with blanks to the 50 bytes of the
// field, for passes over many records.
struct NameKey {
  char bytes[56];
};
NameKey MakeNameKey(const std::string& name);
// NamesMatch of a stored 50-byte name field and the key, read in place.
bool StoredNameMatches(const char stored[50], const NameKey& key);
// The serial number of a MM-DD-YYYY date (days since 30 December 1899);
// returns 0, or error 5 when the text is not a valid date.
int DayNumber(const std::string& date, long& day);
// DayNumber of the 10-byte date field of a record, read in place.
int StoredDayNumber(const char date[10], long& day);
