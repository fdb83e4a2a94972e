// Number texts of the game's files and screen fields.
#include "common/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

double TextToNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i + 1 < n && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
    i += 2;
    double value = 0;
    while (i < n && std::isxdigit(static_cast<unsigned char>(text[i]))) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
      ++i;
    }
    return value;
  }
  // Gather the longest prefix that forms a number, then let strtod read it
  // (it never reads hex or "inf" this way).
  std::string number;
  if (i < n && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { number += text[i++]; digits = true; }
  if (i < n && text[i] == '.') {
    number += text[i++];
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { number += text[i++]; digits = true; }
  }
  if (!digits) return 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) { exponent += text[j++]; expDigits = true; }
    if (expDigits) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  return value;
}

bool FitsInt32(double value) {
  if (std::isnan(value)) return false;
  const double r = std::nearbyint(value);
  return r >= -2147483648.0 && r <= 2147483647.0;
}

long long RoundToWhole(double value) {
  if (std::isnan(value)) return 0;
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
