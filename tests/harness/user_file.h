// DRAVLEN.USR as it lies on disk, built and read here byte by byte: 50 bytes
// of blank-padded name, 10 of date (MM-DD-YYYY), money, total hands and hands
// today as little-endian 32-bit integers, and the deleted flag (73 bytes; the
// old layout RECSHIFT converts is the same without the flag, 72 bytes).
// Never through the game's own record code, so a fault in it cannot pass for
// the right bytes. Header only, so the benchmarks use it without the harness.
//
//   dir.Write("DRAVLEN.USR", harness::RecordBytes("JOHN DOE", "03-10-2026", 450, 30, 3));
//   for (const harness::StoredPlayer& p : harness::Records(dir.Read("DRAVLEN.USR"))) ...
//   harness::RecordsNamed(bytes, "JOHN DOE")[0].handsToday
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace harness {

inline constexpr std::size_t RecordSize = 73;
inline constexpr std::size_t OldRecordSize = 72;

struct StoredPlayer {
  std::string name;        // the 50-byte field (read back with its blanks)
  std::string lastPlayed;  // the 10-byte field
  int32_t money = 0;
  int32_t totalHands = 0;
  int32_t handsToday = 0;
  char deleted = 'N';

  // The name without its padding.
  std::string Trimmed() const {
    const std::size_t last = name.find_last_not_of(' ');
    return last == std::string::npos ? "" : name.substr(0, last + 1);
  }
};

// Four bytes, least significant first, and back.
inline std::string Int32Bytes(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
  return out;
}

inline int32_t Int32At(const std::string& bytes, std::size_t at) {
  uint32_t bits = 0;
  for (std::size_t k = 4; k-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<int32_t>(bits);
}

// `name` blank-padded (or cut) to the 50 bytes of the name field.
inline std::string NameField(const std::string& name) {
  std::string field = name.substr(0, 50);
  field.resize(50, ' ');
  return field;
}

// One old 72-byte record, without the deleted flag; the date is padded or cut
// to its 10 bytes.
inline std::string OldRecordBytes(const std::string& name, const std::string& date, int32_t money, int32_t total,
                                  int32_t today) {
  std::string dateField = date.substr(0, 10);
  dateField.resize(10, ' ');
  return NameField(name) + dateField + Int32Bytes(money) + Int32Bytes(total) + Int32Bytes(today);
}

// One 73-byte record.
inline std::string RecordBytes(const std::string& name, const std::string& date, int32_t money, int32_t total = 0,
                               int32_t today = 0, char deleted = 'N') {
  return OldRecordBytes(name, date, money, total, today) + deleted;
}

inline std::string RecordBytes(const StoredPlayer& player) {
  return RecordBytes(player.name, player.lastPlayed, player.money, player.totalHands, player.handsToday,
                     player.deleted);
}

// The whole records of a user file (a partial one at the end is left out).
inline std::vector<StoredPlayer> Records(const std::string& file) {
  std::vector<StoredPlayer> players;
  for (std::size_t at = 0; at + RecordSize <= file.size(); at += RecordSize) {
    StoredPlayer p;
    p.name = file.substr(at, 50);
    p.lastPlayed = file.substr(at + 50, 10);
    p.money = Int32At(file, at + 60);
    p.totalHands = Int32At(file, at + 64);
    p.handsToday = Int32At(file, at + 68);
    p.deleted = file[at + 72];
    players.push_back(p);
  }
  return players;
}

// The records in use (not deleted) named `name`, trailing blanks aside.
inline std::vector<StoredPlayer> RecordsNamed(const std::string& file, const std::string& name) {
  std::vector<StoredPlayer> found;
  for (const StoredPlayer& p : Records(file)) {
    if (p.deleted != 'Y' && p.Trimmed() == name) found.push_back(p);
  }
  return found;
}

}  // namespace harness
