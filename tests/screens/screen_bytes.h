// Test helpers: screen strings written as the documentation prints them
// ("\e" for ESC, box and block characters as Unicode) turned into the CP437
// bytes the game sends, and the common set-up of an in-process screen test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"

// The glyphs the game's pictures use, as printed, and their CP437 bytes.
inline std::string Cp437(std::string_view text) {
  struct Glyph {
    char32_t code;
    char byte;
  };
  static const Glyph Table[] = {
      {U'█', '\xDB'}, {U'▀', '\xDF'}, {U'▄', '\xDC'}, {U'▌', '\xDD'}, {U'▐', '\xDE'}, {U'─', '\xC4'},
      {U'│', '\xB3'}, {U'┌', '\xDA'}, {U'┐', '\xBF'}, {U'└', '\xC0'}, {U'┘', '\xD9'}, {U'♥', '\x03'},
      {U'♦', '\x04'}, {U'♣', '\x05'}, {U'♠', '\x06'}, {U'§', '\x15'},
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'e') {
      out += '\x1b';
      i += 2;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    bool found = false;
    for (const Glyph& g : Table) {
      if (g.code == code) {
        out += g.byte;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "no CP437 byte for U+" << std::hex << static_cast<unsigned>(code);
  }
  return out;
}

// `count` copies of a printed piece, in CP437.
inline std::string Rep(int count, std::string_view piece) {
  std::string one = Cp437(piece), out;
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

// A visit in progress with an hour left; every byte towards the caller lands
// in `Sent`.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    Drop.SecondsAllowed = "3600";
    Game.StartTime = Now();
    Game.Version = "2.7";
    Game.CrLf = "\r\n";
    CaptureCallerOutput(&Sent);
  }
  void TearDown() override { CaptureCallerOutput(nullptr); }
  // What was sent since the last call.
  std::string Take() {
    std::string out;
    out.swap(Sent);
    return out;
  }
  std::string Sent;
};
