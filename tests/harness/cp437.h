// The harness's own CP437 table, kept apart from the game's so that a glyph
// check compares the game against an independent reading of the code page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// The Unicode code point a CP437 terminal shows for `byte`. Bytes 0x01-0x1F and
// 0x7F are the IBM glyphs (3 4 5 6 the suits, 21 the section sign); 0 gives 0.
char32_t Cp437Glyph(unsigned char byte);
// True for the control bytes a BBS terminal executes rather than draws:
// NUL (ignored), BEL, BS, TAB, LF, CR, ESC.
bool Cp437Executes(unsigned char byte);
// Bytes as a CP437 terminal takes them: drawn bytes become UTF-8 glyphs,
// executed controls stay, NUL is dropped.
std::string Cp437ToUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t cp);
// Splits UTF-8 text into code points (a malformed byte gives U+FFFD).
std::u32string DecodeUtf8(std::string_view text);

}  // namespace harness
