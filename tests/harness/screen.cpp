/*
 * Runs received bytes through a libvterm terminal and reads the result back as cells, text and
 * colour pictures. Feed splits its input into plain runs and escape sequences and keeps an
 * unfinished sequence in pending_ for the next call. Plain runs go through WritePlain, CSI
 * sequences through HandleSequence, which answers cursor save and restore itself, and all of it
 * reaches libvterm by way of Write. Text and the pictures read through At, which takes 1-based
 * positions where libvterm counts from 0.
 */
#include "tests/harness/screen.h"

#include <vterm.h>

#include <cstdio>

#include "tests/harness/cp437.h"

namespace harness {
namespace {

// Bounds what Feed gathers before a final byte. A parameter byte beyond this makes it hand over
// the unfinished sequence, so pending_ cannot grow without end.
constexpr size_t MaxSequence = 64;

// A direct RGB colour has no palette index, so it reads as the fallback.
int ColourIndex(const VTermColor& colour, int fallback) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return fallback;
}

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// Takes in the intermediate bytes 0x20-0x2F as well as the parameters proper, 0x30-0x3F; Feed
// gathers both alike until a final byte.
bool IsParameter(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

// Length of a UTF-8 sequence from its lead byte (1 for anything else).
size_t Utf8Length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

Screen::Screen(ScreenOptions options) : options_(options) {
  vt_ = vterm_new(options_.rows, options_.cols);
  // Needed for both kinds of input, since WritePlain turns CP437 into UTF-8 before libvterm sees
  // it.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  state_ = vterm_obtain_state(vt_);
  // Bold must not brighten the colour by itself, because Cell::Dos adds the 8. Bold red has to
  // read as fg 1 and bold, giving 9; brightened to 9 first, it would come to 17.
  vterm_state_set_bold_highbright(state_, 0);
}

// The screen and state belong to the VTerm and go with it, so they are not freed on their own.
Screen::~Screen() { vterm_free(vt_); }

void Screen::Write(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  // Answers the terminal would send back are of no interest here.
  char sink[256];
  // Reads until nothing is left, so that answers do not pile up in libvterm's output buffer.
  while (vterm_output_read(vt_, sink, sizeof sink) > 0) {
  }
}

void Screen::WritePlain(std::string_view bytes) {
  if (options_.input == ScreenInput::Cp437) {
    Write(Cp437ToUtf8(bytes));
    return;
  }
  std::string text = utf8Carry_;
  text.append(bytes);
  utf8Carry_.clear();
  // Keep a character cut by the end of this feed for the next one.
  size_t start = text.size() >= 3 ? text.size() - 3 : 0;
  for (size_t i = start; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    if (i + Utf8Length(c) > text.size()) {
      utf8Carry_ = text.substr(i);
      text.resize(i);
    }
    break;
  }
  Write(text);
}

// Only the exact spellings are caught; a variant with other parameters goes to libvterm unchanged.
// Save and restore cover the position alone, not colours. A restore without an earlier save does
// nothing, and saved_ is kept, so one save serves several restores.
void Screen::HandleSequence(const std::string& seq) {
  if (seq == "\x1b[s") {
    saved_ = Cursor();
    return;
  }
  if (seq == "\x1b[u") {
    if (saved_) {
      char move[32];
      // Cursor() is 1-based, as this sequence expects, so the numbers go in unconverted.
      std::snprintf(move, sizeof move, "\x1b[%d;%dH", saved_->row, saved_->col);
      Write(move);
    }
    return;
  }
  Write(seq);
  if (seq == "\x1b[2J" && options_.homeOnClear) Write("\x1b[H");
}

// plainStart marks the first byte not yet handed on. With "ab", ESC, "[1mc", the ESC at index 2
// flushes "ab", the final m at 5 moves plainStart to 6, and the closing flush writes "c".
void Screen::Feed(std::string_view bytes) {
  size_t plainStart = 0;
  auto flushPlain = [&](size_t end) {
    if (end > plainStart) WritePlain(bytes.substr(plainStart, end - plainStart));
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (pending_.empty()) {
      if (c != 0x1B) continue;
      // The text before the ESC must go out first, or a colour or cursor change would act on it
      // too.
      flushPlain(i);
      pending_ = "\x1b";
      plainStart = i + 1;
      continue;
    }
    plainStart = i + 1;
    if (pending_.size() == 1) {
      if (c == '[') {
        pending_ += '[';
        continue;
      }
      if (c >= 0x20 && c < 0x7F) {
        // ESC 7, ESC 8 and the like: libvterm knows them.
        pending_ += static_cast<char>(c);
        Write(pending_);
        pending_.clear();
        continue;
      }
      // A control byte after ESC ends the attempt. For ESC ESC the first is handed over alone and
      // the second, read again, opens a new sequence.
      Write(pending_);
      pending_.clear();
      plainStart = i;
      // Cancels the loop's increment. At index 0 the unsigned value wraps round and the increment
      // brings it back to 0.
      --i;
      continue;
    }
    if (IsParameter(c) && pending_.size() < MaxSequence) {
      pending_ += static_cast<char>(c);
      continue;
    }
    if (IsFinal(c)) {
      pending_ += static_cast<char>(c);
      HandleSequence(pending_);
      pending_.clear();
      continue;
    }
    // Not a sequence after all: hand over what was gathered, then read this
    // byte again as ordinary input.
    Write(pending_);
    pending_.clear();
    plainStart = i;
    --i;
  }
  // With a sequence still open, its bytes are already in pending_ and no plain text is left over.
  if (pending_.empty()) flushPlain(bytes.size());
}

Cell Screen::At(int row, int col) const {
  Cell cell;
  // Outside the screen the glyph is empty, not a blank, so Text running past the right edge comes
  // out shorter instead of padded.
  if (row < 1 || row > options_.rows || col < 1 || col > options_.cols) return cell;
  VTermScreenCell vc;
  VTermPos pos{row - 1, col - 1};
  vterm_screen_get_cell(screen_, pos, &vc);
  if (vc.chars[0] == 0) {
    cell.glyph = " ";
  } else {
    // A cell may hold a base character and combining marks; the list ends at a zero or when the
    // array is full.
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && vc.chars[k] != 0; ++k) {
      AppendUtf8(cell.glyph, vc.chars[k]);
    }
  }
  // Defaults are tested before any index is read. The colours are not swapped for a reversed cell;
  // only the flag tells.
  cell.fg = VTERM_COLOR_IS_DEFAULT_FG(&vc.fg) ? 7 : ColourIndex(vc.fg, 7);
  cell.bg = VTERM_COLOR_IS_DEFAULT_BG(&vc.bg) ? 0 : ColourIndex(vc.bg, 0);
  cell.bold = vc.attrs.bold;
  cell.blink = vc.attrs.blink;
  cell.reverse = vc.attrs.reverse;
  return cell;
}

std::string Screen::Text(int row, int col, int length) const {
  std::string out;
  for (int k = 0; k < length; ++k) out += At(row, col + k).glyph;
  return out;
}

std::string Screen::RowText(int row) const {
  std::string out = Text(row, 1, options_.cols);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Position Screen::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1};
}

std::optional<Position> Screen::Find(std::string_view utf8) const {
  const std::u32string wanted = DecodeUtf8(utf8);
  if (wanted.empty()) return Position{1, 1};
  for (int row = 1; row <= options_.rows; ++row) {
    std::u32string line = DecodeUtf8(Text(row, 1, options_.cols));
    const size_t at = line.find(wanted);
    if (at != std::u32string::npos) return Position{row, static_cast<int>(at) + 1};
  }
  return std::nullopt;
}

std::string Screen::ForegroundPicture(int row, int col, int length) const {
  std::string out;
  // Bold brown, fg 3, gives 11 and prints as B; the mask keeps the index inside the sixteen
  // digits.
  for (int k = 0; k < length; ++k) out += "0123456789ABCDEF"[At(row, col + k).Dos() & 15];
  return out;
}

std::string Screen::BackgroundPicture(int row, int col, int length) const {
  std::string out;
  for (int k = 0; k < length; ++k) out += static_cast<char>('0' + (At(row, col + k).bg & 7));
  return out;
}

std::string Screen::BlinkPicture(int row, int col, int length) const {
  std::string out;
  for (int k = 0; k < length; ++k) out += At(row, col + k).blink ? '*' : '.';
  return out;
}

::testing::AssertionResult Screen::Shows(int row, int col, std::string_view utf8) const {
  // Counts code points because a byte count would read too many cells: a heart is three bytes but
  // one column.
  const int length = static_cast<int>(DecodeUtf8(utf8).size());
  const std::string actual = Text(row, col, length);
  if (actual == utf8) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " col " << col << " shows \"" << actual
                                       << "\", expected \"" << utf8 << "\"\n"
                                       << Dump();
}

::testing::AssertionResult Screen::RowIs(int row, std::string_view utf8) const {
  // RowText drops trailing blanks, so the expected text loses its own below before the two are
  // compared.
  const std::string actual = RowText(row);
  std::string expected(utf8);
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " is \"" << actual << "\", expected \""
                                       << expected << "\"\n"
                                       << Dump();
}

std::string Screen::Dump() const {
  std::string out;
  char label[40];
  for (int row = 1; row <= options_.rows; ++row) {
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label;
    out += RowText(row);
    out += '\n';
  }
  const Position cur = Cursor();
  std::snprintf(label, sizeof label, "cursor %d,%d", cur.row, cur.col);
  out += label;
  return out;
}

}  // namespace harness
