// Numbers read from text and numbers written as text.
#pragma once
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
