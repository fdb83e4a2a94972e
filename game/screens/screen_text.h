// Pieces the screen routines build their strings from: the code-page-437
// glyphs of the cabinet, the boxes and the cards, and padding helpers.
//
// The glyphs are single CP437 bytes; keeping them as named constants keeps
// "\xNN" escapes from swallowing the hex digits of the text that follows.
#pragma once
#include <string>

namespace glyph {
inline const std::string FullBlock = "\xDB";    // full block
inline const std::string UpperHalf = "\xDF";    // upper half block
inline const std::string LowerHalf = "\xDC";    // lower half block
inline const std::string LeftHalf = "\xDD";     // left half block
inline const std::string RightHalf = "\xDE";    // right half block
inline const std::string HLine = "\xC4";        // box: horizontal
inline const std::string VLine = "\xB3";        // box: vertical
inline const std::string TopLeft = "\xDA";      // box: corner top left
inline const std::string TopRight = "\xBF";     // box: corner top right
inline const std::string BottomLeft = "\xC0";   // box: corner bottom left
inline const std::string BottomRight = "\xD9";  // box: corner bottom right
inline const std::string Hearts = "\x03";
inline const std::string Diamonds = "\x04";
inline const std::string Clubs = "\x05";
inline const std::string Spades = "\x06";
inline const std::string Joker = "\x15";  // section sign
}  // namespace glyph

// `count` copies of `piece` (nothing for a count of 0 or less).
std::string Repeat(int count, const std::string& piece);
// `text` cut or filled with blanks to `width` characters, text first.
std::string PadRight(const std::string& text, int width);
// `text` behind blanks up to `width` characters (never cut).
std::string PadLeft(const std::string& text, int width);
// "\e[row;columnH".
std::string CursorTo(int row, int column);

// The jackpot field was drawn blank (a new machine screen): nothing of an
// older value is left to wipe.
void ForgetJackpotField();
