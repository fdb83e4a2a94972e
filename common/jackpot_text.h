// The text of JACKPOT.DVL as the game reads it, shared by the game and the
// odds tool: the jackpot is the first item of line 1 (up to a comma or the
// line end), whose number is read as every number of the game's text files
// (TextToNumber: leading blanks skipped, reading stops at the first
// character that cannot continue the number).
#pragma once
#include <string>

struct JackpotLine {
  std::string Item;   // the first item of the line as written, blanks kept
  double Amount = 0;  // its number (0 when it holds none)
  bool Fits = false;  // taken to the nearest whole number it fits the game's 32-bit jackpot
};

// `line` is line 1 of the file without its line end.
JackpotLine ParseJackpotLine(const std::string& line);
