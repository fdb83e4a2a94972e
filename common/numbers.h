// Numbers read from text and written as text, and numbers stored as bytes.
#pragma once
#include <cstdint>
#include <string>

// The numeric value of a text: leading blanks skipped; an optional sign,
// digits, an optional decimal point with digits and an optional exponent; or
// "&H" and hexadecimal digits. Reading stops at the first character that cannot
// continue the number; a text without a number gives 0.
double TextToNumber(const std::string& text);

// True when `value`, taken to the nearest whole number, fits a signed 32-bit
// field (storing it otherwise is error 6, overflow).
bool FitsInt32(double value);
// Nearest whole number, halves to even (as the game has always rounded).
long long RoundToWhole(double value);

// The printed-number form of the text files and the fatal-error line: one
// blank (a minus sign for a negative value), the digits, one blank.
std::string PrintedNumber(long long value);
// Decimal digits with a leading "-" when negative, no blanks.
std::string IntegerText(long long value);
// A single-precision value as the screen fields show it: the shortest form with
// at most seven significant digits; from ten million on in exponent form
// (1E+07, 1.234568E+07). No leading blank.
std::string SingleText(float value);

// The largest value of a signed 32-bit field: the game's own arithmetic
// (money, the jackpot, the hand counters, a doubled win) stops there.
constexpr long long LargestInt32 = 2147483647;

// Numbers stored as bytes, least significant first, as the user file and
// PCBOARD.SYS hold them. Inline: the passes over the user file decode one
// per record.
inline int32_t Int32FromLittleEndian(const char* in) {
  const auto* b = reinterpret_cast<const unsigned char*>(in);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
inline int16_t Int16FromLittleEndian(const char* in) {
  const auto* b = reinterpret_cast<const unsigned char*>(in);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}
inline void Int32ToLittleEndian(int32_t value, char* out) {
  const auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<char>(v & 0xFF);
  out[1] = static_cast<char>((v >> 8) & 0xFF);
  out[2] = static_cast<char>((v >> 16) & 0xFF);
  out[3] = static_cast<char>((v >> 24) & 0xFF);
}
