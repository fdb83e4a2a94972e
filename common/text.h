// Small text rules the game, RECSHIFT and the tools share: blanks taken off a
// text, and the upper case the game compares names and file names in.
#pragma once
#include <string>

// `text` without blanks at either end ("" when it holds only blanks).
std::string Trimmed(const std::string& text);
// `text` without the blanks at its end; leading blanks stay.
std::string WithoutTrailingBlanks(const std::string& text);
// `c` upper-cased when it is a to z; every other byte stays, whatever the
// locale (CP437 letters above 127 are never changed).
inline char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// Every a to z of `text` upper-cased, the rest unchanged.
std::string UpperCase(std::string text);
