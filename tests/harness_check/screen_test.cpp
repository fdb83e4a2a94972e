// The caller's and the console's screens read back what a BBS terminal shows.
#include <iconv.h>

#include <string>

#include "tests/harness/harness.h"

namespace {

using harness::Screen;
using harness::ScreenInput;
using harness::ScreenOptions;

// The glyph is UTF-8 text, since a cell reads back as a string. The byte is unsigned so that 0xDB
// stays 219; a signed char could turn negative and break the hex digits taken from it for the case
// name.
struct GlyphCase {
  unsigned char byte;
  const char* glyph;
};

class Cp437GlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, ByteIsDrawnAsItsIbmGlyph) {
  Screen screen;
  // The "x" that follows proves the byte filled exactly one cell: had it been swallowed, or acted
  // as a control, "x" would not stand at column 11.
  screen.Feed(std::string("\x1b[5;10H") + static_cast<char>(GetParam().byte) + "x");
  EXPECT_EQ(screen.At(5, 10).glyph, GetParam().glyph);
  EXPECT_EQ(screen.At(5, 11).glyph, "x");
}

// Cases are named by the byte in hex: Byte03, ByteDB.
std::string GlyphCaseName(const ::testing::TestParamInfo<GlyphCase>& info) {
  static const char digits[] = "0123456789ABCDEF";
  // High nibble first: 0xDB gives 13 and 11, so "DB". googletest wants these names unique within a
  // suite, so a byte may be listed only once per instantiation.
  return std::string("Byte") + digits[info.param.byte >> 4] + digits[info.param.byte & 0x0F];
}

// These codes are controls in ASCII, yet here they must be drawn. Bytes the screen acts on, such
// as BEL, BS, TAB, LF and CR, don't belong in this list.
INSTANTIATE_TEST_SUITE_P(Suits, Cp437GlyphTest,
                         ::testing::Values(GlyphCase{0x03, "\u2665"}, GlyphCase{0x04, "\u2666"},
                                           GlyphCase{0x05, "\u2663"}, GlyphCase{0x06, "\u2660"},
                                           GlyphCase{0x15, "\u00a7"}, GlyphCase{0x01, "\u263a"},
                                           GlyphCase{0x0C, "\u2640"}, GlyphCase{0x1A, "\u2192"},
                                           GlyphCase{0x7F, "\u2302"}),
                         GlyphCaseName);
INSTANTIATE_TEST_SUITE_P(BoxesAndBlocks, Cp437GlyphTest,
                         ::testing::Values(GlyphCase{0xDB, "\u2588"}, GlyphCase{0xDF, "\u2580"},
                                           GlyphCase{0xDC, "\u2584"}, GlyphCase{0xDD, "\u258c"},
                                           GlyphCase{0xDE, "\u2590"}, GlyphCase{0xC4, "\u2500"},
                                           GlyphCase{0xB3, "\u2502"}, GlyphCase{0xDA, "\u250c"},
                                           GlyphCase{0xBF, "\u2510"}, GlyphCase{0xC0, "\u2514"},
                                           GlyphCase{0xD9, "\u2518"}, GlyphCase{0xFF, "\u00a0"}),
                         GlyphCaseName);

// The upper half of the table agrees with glibc's IBM437 converter, so a typo
// in the harness's own table cannot pass a wrong glyph of the game.
TEST(Cp437Table, UpperHalfMatchesIconv) {
  // iconv_open takes the target encoding first, then the source.
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // never end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    // iconv moves both pointers as it converts, so they are set afresh for each byte, and
    // afterwards outp marks the end of the UTF-8 written to out.
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << byte;
    std::string ours;
    harness::AppendUtf8(ours, harness::Cp437Glyph(static_cast<unsigned char>(byte)));
    EXPECT_EQ(ours, std::string(out, outp)) << "byte 0x" << std::hex << byte;
  }
  iconv_close(cd);
}

TEST(Cp437Controls, ExecutedControlsActAndNulIsIgnored) {
  Screen screen;
  // NUL adds nothing; BS steps back; TAB goes to column 9; CR LF starts row 2;
  // BEL draws nothing.
  screen.Feed(std::string("ab\0c", 4) + "\bX\tT\r\nL\x07M");
  EXPECT_TRUE(screen.RowIs(1, "abX     T"));
  EXPECT_TRUE(screen.RowIs(2, "LM"));
}

TEST(Cp437Controls, ScreenWrapsAtColumn81AsAVtTerminalDoes) {
  Screen screen;
  // Column 79 takes "a" and column 80 takes "b", so "c" is the first character past the edge.
  screen.Feed("\x1b[3;79Habc");
  EXPECT_TRUE(screen.Shows(3, 79, "ab"));
  EXPECT_TRUE(screen.Shows(4, 1, "c"));
}

TEST(AnsiSysQuirks, SaveAndRestoreCursor) {
  Screen screen;
  screen.Feed("\x1b[7;12H\x1b[s\x1b[25;70H12.34\x1b[uhere");
  EXPECT_TRUE(screen.Shows(7, 12, "here"));
  EXPECT_TRUE(screen.Shows(25, 70, "12.34"));
  EXPECT_EQ(screen.Cursor().row, 7);
  // "here" fills columns 12 to 15 from the restored position, which leaves the cursor at 16.
  EXPECT_EQ(screen.Cursor().col, 16);
}

// As on xterm and PuTTY, a clear leaves the cursor where it was on both sides;
// only a screen asked to behave like ANSI.SYS homes it.
TEST(AnsiSysQuirks, ClearLeavesTheCursorUnlessTheScreenIsAnsiSys) {
  Screen caller;
  Screen console(ScreenOptions{25, 80, ScreenInput::Utf8, false});
  Screen ansiSys(ScreenOptions{25, 80, ScreenInput::Cp437, true});
  // "old" fills columns 20 to 22, so a cursor that stays put writes "new" from column 23, and one
  // that is homed writes it at row 1, column 1.
  for (Screen* screen : {&caller, &console, &ansiSys}) screen->Feed("\x1b[10;20Hold\x1b[2Jnew");
  for (Screen* screen : {&caller, &console}) {
    EXPECT_TRUE(screen->Shows(10, 23, "new"));
    EXPECT_TRUE(screen->RowIs(1, ""));
  }
  EXPECT_TRUE(ansiSys.RowIs(1, "new"));
  EXPECT_TRUE(ansiSys.RowIs(10, ""));
}

// Every sequence the game sends may arrive cut anywhere: the screen must end
// up the same whether the stream comes whole or a byte at a time.
TEST(AnsiSysQuirks, SequencesSplitAcrossFeedsGiveTheSameScreen) {
  // The literal is broken before 7 and 8 because a hex escape takes every hex digit after it:
  // "\x1b7" would be one escape, not ESC followed by 7. ESC 7 and ESC 8 save and restore the
  // cursor, as ESC [s and ESC [u do.
  const std::string stream =
      "\x1b[2J\x1b[0;1;33;44mHi\x1b[5;5H\x1b[s\x1b[1;1H\x03\x04\x05\x06\x15\xDB\x1b[u"
      "\x1b[0;5;31mB\x1b[2CZ\x1b[1BY\x1b[3DW\x1b" "7\x1b[25;1Hst\x1b" "8e";
  Screen whole;
  whole.Feed(stream);
  Screen bytewise;
  for (char c : stream) bytewise.Feed(std::string(1, c));
  EXPECT_EQ(whole.Dump(), bytewise.Dump());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(whole.ForegroundPicture(row, 1, 80), bytewise.ForegroundPicture(row, 1, 80)) << row;
    EXPECT_EQ(whole.BlinkPicture(row, 1, 80), bytewise.BlinkPicture(row, 1, 80)) << row;
  }
  // Equal screens could still be equally wrong, so the content is pinned too.
  EXPECT_TRUE(whole.Shows(1, 1, "\u2665\u2666\u2663\u2660\u00a7\u2588"));
  EXPECT_TRUE(whole.Shows(5, 5, "B  Z"));
  // Y lands at column 9, one row below Z. Three steps back from column 10 put W at 7, and the
  // restore after "st" puts e at 8.
  EXPECT_TRUE(whole.Shows(6, 7, "WeY"));
  EXPECT_TRUE(whole.Shows(25, 1, "st"));
}

TEST(Utf8Screen, CharacterCutBetweenFeedsIsJoined) {
  Screen console(ScreenOptions{25, 80, ScreenInput::Utf8, false});
  const std::string text = "\u2588\u2665x";
  // Both symbols take three bytes in UTF-8, so each is spread over three feeds.
  for (char c : text) console.Feed(std::string(1, c));
  EXPECT_TRUE(console.Shows(1, 1, "\u2588\u2665x"));
}

// Colours are the plain indexes 0 to 7; bold is kept as a flag of its own and not added to fg.
struct ColourCase {
  const char* name;
  const char* sgr;
  int fg, bg;
  bool bold, blink;
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, AttributesReadBack) {
  Screen screen;
  screen.Feed(std::string("\x1b[2;2H") + GetParam().sgr + "X");
  const harness::Cell cell = screen.At(2, 2);
  EXPECT_EQ(cell.glyph, "X");
  EXPECT_EQ(cell.fg, GetParam().fg);
  EXPECT_EQ(cell.bg, GetParam().bg);
  EXPECT_EQ(cell.bold, GetParam().bold);
  EXPECT_EQ(cell.blink, GetParam().blink);
}

INSTANTIATE_TEST_SUITE_P(
    Sgr, ColourTest,
    ::testing::Values(ColourCase{"Defaults", "", 7, 0, false, false},  // read as 7 on 0
                      ColourCase{"InactivityWarning", "\x1b[0;1;5;31m", 1, 0, true, true},
                      ColourCase{"OutOfTime", "\x1b[0;1;35m", 5, 0, true, false},
                      ColourCase{"BlackOnWhite", "\x1b[30;47m", 0, 7, false, false},
                      ColourCase{"ResetAfterColours", "\x1b[1;33;44m\x1b[0m", 7, 0, false, false},
                      ColourCase{"BoldStaysAnIndex", "\x1b[1;37;41m", 7, 1, true, false},
                      ColourCase{"CarriedOver", "\x1b[32m\x1b[1m\x1b[46m", 2, 6, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColourPictures, DosColoursPerCell) {
  Screen screen;
  screen.Feed("\x1b[1;31mAB\x1b[0;32;44mC\x1b[5mD");
  // Here bold does count, as 8 more: bold red is 1 + 8 = 9. The reset before C drops it, so green
  // reads 2. The fifth cell was never written and shows the default 7 on 0.
  EXPECT_EQ(screen.ForegroundPicture(1, 1, 5), "9922" "7");
  EXPECT_EQ(screen.BackgroundPicture(1, 1, 5), "00440");
  EXPECT_EQ(screen.BlinkPicture(1, 1, 5), "...*.");
}

TEST(ColourPictures, ClearUsesTheCurrentBackground) {
  Screen screen;
  screen.Feed("\x1b[44m\x1b[2J");
  // Nothing was written at this cell, so its blue can only come from the clear.
  EXPECT_EQ(screen.At(12, 40).bg, 4);
}

}  // namespace
