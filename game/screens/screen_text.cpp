// Padding and cursor helpers of the screen routines.
#include "game/screens/screen_text.h"

#include "common/numbers.h"

// Builds padded fields and cursor strings for the screen routines; widths count bytes, so a colour
// code inside a padded text would use up cells.
std::string Repeat(int count, const std::string& piece) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string PadRight(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text.substr(0, width);
  return text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  // The return above keeps this unsigned subtraction from wrapping to a huge count.
  return std::string(width - text.size(), ' ') + text;
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + IntegerText(row) + ";" + IntegerText(column) + "H";
}
