// Code page 437 and Unicode: the glyph table of the sysop's console (and of
// callers who take UTF-8).
//
// Bytes 0x01-0x1F and 0x7F are shown as their IBM glyphs, except the controls
// a CP437 terminal executes: NUL, BEL, BS, TAB, LF, CR and ESC keep their
// meaning, so ANSI sequences and line ends pass through unchanged.
#pragma once
#include <string>

// The code point CP437 byte `byte` is shown as (the byte itself for the kept
// controls and plain ASCII).
char32_t Cp437CodePoint(unsigned char byte);
// CP437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& text);
// The CP437 byte showing `codePoint` (ASCII and 0x80-0xFF only), or -1.
int Cp437FromCodePoint(char32_t codePoint);
