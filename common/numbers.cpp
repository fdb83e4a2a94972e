// Number texts of the game's files and screen fields.
#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Turns text into numbers and numbers into text, and rounds or range-checks doubles on their way
// to whole numbers. TextToNumber adds up hexadecimal digits itself but gathers a decimal number
// into a string for from_chars, and text without a number gives 0 rather than an error. Its result
// can be infinite or beyond 32 bits, so FitsInt32 is the test to make before narrowing it. In the
// other direction, PrintedNumber builds on IntegerText, while SingleText picks plain or exponent
// form by magnitude.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

double TextToNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i + 1 < n && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
    double value = 0;
    // The sum is a double, so no sign bit is reached: &HFFFF gives 65535, not -1.
    for (i += 2; i < n && HexDigit(text[i]) >= 0; ++i) value = value * 16 + HexDigit(text[i]);
    return value;
  }
  bool negative = false;
  // The sign stays out of the gathered digits because from_chars does not accept a leading plus.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The digits that make the number, gathered so that the conversion never
  // sees what follows it; from_chars reads them the same in every locale.
  std::string number;
  const std::size_t integerStart = i;
  while (i < n && IsDigit(text[i])) number += text[i++];
  const std::size_t integerDigits = i - integerStart;
  std::size_t fractionDigits = 0;
  if (i < n && text[i] == '.') {
    number += text[i++];
    const std::size_t fractionStart = i;
    while (i < n && IsDigit(text[i])) number += text[i++];
    fractionDigits = i - fractionStart;
  }
  // Catches a lone sign or point, such as "-.", before from_chars sees it.
  if (integerDigits + fractionDigits == 0) return 0;
  long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // A separate index, so an exponent letter without digits is ignored: "5E+" reads as 5.
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    if (j < n && IsDigit(text[j])) {
      // Digits beyond the cap are still stepped over, but exponent stays at or below 999,999,999,
      // which fits a 32-bit long.
      for (; j < n && IsDigit(text[j]); ++j)
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
      if (negativeExponent) exponent = -exponent;
      // D is accepted in the text, but from_chars only knows e.
      number += 'e';
      number += std::to_string(exponent);
    }
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell which by the position of the
    // first significant digit.
    std::size_t first = 0;
    while (first < number.size() && (number[first] == '0' || number[first] == '.')) ++first;
    if (first == number.size() || !IsDigit(number[first])) {
      value = 0;
    } else {
      const long point = static_cast<long>(integerDigits);
      const long position = static_cast<long>(first < integerDigits ? first : first - 1);
      // The sum is the power of ten of the first significant digit: "1E400" gives 1 - 0 - 1 + 400
      // = 400, so infinity; "0.001E-400" gives 1 - 3 - 1 - 400 = -403, so 0.
      value = (point - position - 1 + exponent) > 0 ? HUGE_VAL : 0.0;
    }
  }
  return negative ? -value : value;
}

bool FitsInt32(double value) {
  if (std::isnan(value)) return false;
  // Rounding comes before the comparison: 2147483647.4 fits, 2147483647.5 rounds up and does not.
  const double r = std::nearbyint(value);
  return r >= -static_cast<double>(LargestInt32) - 1 && r <= static_cast<double>(LargestInt32);
}

long long RoundToWhole(double value) {
  if (std::isnan(value)) return 0;
  // The limit lies just below 2^63 (about 9.223e18), because casting a double outside the range of
  // long long is undefined.
  if (value >= 9.2e18) return std::numeric_limits<long long>::max();
  if (value <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(std::nearbyint(value));
}

std::string IntegerText(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", value);
  return buffer;
}

std::string PrintedNumber(long long value) {
  if (value < 0) return IntegerText(value) + " ";
  return " " + IntegerText(value) + " ";
}

std::string SingleText(float value) {
  if (value == 0) return "0";
  const double v = value;
  const double magnitude = std::fabs(v);
  char buffer[48];
  if (magnitude >= 1e7 || magnitude < 0.01) {
    // d.dddddd E+xx with trailing zeros (and a bare point) dropped
    std::snprintf(buffer, sizeof buffer, "%.6E", v);
    std::string s = buffer;
    const std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    // two-digit exponent with its sign
    const char sign = exponent[0];
    std::string digits = exponent.substr(1);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    if (digits.size() < 2) digits.insert(0, "0");
    // For 20000000 the buffer holds 2.000000E+07, which leaves "2" and "07" and gives 2E+07.
    return mantissa + "E" + sign + digits;
  }
  std::snprintf(buffer, sizeof buffer, "%.7G", v);
  std::string s = buffer;
  if (s.find('.') != std::string::npos && s.find('E') == std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}
