// One side's screen: an 80x25 libvterm terminal fed with the bytes that side
// received, read back cell by cell.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace harness {

struct Cell {
  std::string glyph;  // UTF-8, " " for an empty cell
  int fg = 7;         // 0-7; the terminal's default foreground reads as 7
  int bg = 0;         // 0-7; the default background reads as 0
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  int Dos() const { return fg + (bold ? 8 : 0); }  // DOS colour 0-15
};

struct Position {
  int row = 0;  // 1-based
  int col = 0;
};

enum class ScreenInput {
  Cp437,  // a BBS caller's terminal: CP437 bytes, 0x01-0x1F drawn as IBM glyphs
  Utf8,   // the sysop's terminal under a UTF-8 locale: text already transcoded
};

struct ScreenOptions {
  int rows = 25;
  int cols = 80;
  ScreenInput input = ScreenInput::Cp437;
  // ANSI.SYS homes the cursor on ESC[2J; xterm, PuTTY and the web terminals
  // most callers use today do not, and neither does this screen by default.
  bool homeOnClear = false;
};

class Screen {
 public:
  explicit Screen(ScreenOptions options = {});
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Bytes as the side received them; a sequence split across calls is fine.
  void Feed(std::string_view bytes);

  int Rows() const { return options_.rows; }
  int Cols() const { return options_.cols; }
  // 1-based row and column.
  Cell At(int row, int col) const;
  // `length` cells from (row, col) as UTF-8 (blanks kept).
  std::string Text(int row, int col, int length) const;
  // The whole row, trailing blanks removed.
  std::string RowText(int row) const;
  Position Cursor() const;
  // Where `utf8` first appears on the screen (within one row).
  std::optional<Position> Find(std::string_view utf8) const;
  // Per cell from (row, col): the DOS foreground 0-F (bold adds 8) and the
  // background 0-7, as hex digits; blinking cells as '*' in BlinkPicture.
  std::string ForegroundPicture(int row, int col, int length) const;
  std::string BackgroundPicture(int row, int col, int length) const;
  std::string BlinkPicture(int row, int col, int length) const;

  // The cells from (row, col) show `utf8`, one code point a column.
  ::testing::AssertionResult Shows(int row, int col, std::string_view utf8) const;
  // The whole row is `utf8` followed by blanks.
  ::testing::AssertionResult RowIs(int row, std::string_view utf8) const;
  // Every row, numbered, for failure messages.
  std::string Dump() const;

 private:
  void Write(std::string_view bytes);
  void WritePlain(std::string_view bytes);
  void HandleSequence(const std::string& seq);

  ScreenOptions options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::string pending_;    // an escape sequence not yet complete
  std::string utf8Carry_;  // a UTF-8 character cut by the end of a feed
  std::optional<Position> saved_;
};

}  // namespace harness
