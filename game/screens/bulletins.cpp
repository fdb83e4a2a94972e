// The top-ten list and the two bulletin files the BBS shows other callers:
// one plain, one with ANSI colours, the same visible text in both.
#include "common/numbers.h"
#include "game/screens/screen_text.h"
#include "game/screens/screens.h"

using namespace glyph;

void EmptyTopTen(TopTenEntry list[10]) {
  for (int place = 0; place < 10; ++place) {
    list[place].Name = "NONE" + std::string(30, ' ');
    list[place].Date = "NEVER     ";
    list[place].Score = 0;
  }
}

void RankIntoTopTen(TopTenEntry list[10], const UserRecord& record) {
  if (record.Deleted == 'Y') return;
  const float money = static_cast<float>(record.Money);
  // The first place not better than this record: a later record goes above
  // an equal score. Negative money never finds one.
  int place = 0;
  while (place < 10 && !(list[place].Score <= money)) ++place;
  if (place == 10) return;
  for (int i = 9; i > place; --i) list[i] = list[i - 1];
  list[place].Name = record.Name;
  list[place].Date = record.LastPlayed;
  list[place].Score = money;
}

namespace {

// Another caller's terminal would act on control bytes in a stored name (old
// files were not cleaned on the way in); they show as blanks instead.
std::string Shown(const std::string& text, int width) {
  std::string out = PadRight(text, width);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  return out;
}

std::string PlaceDigits(int place) { return place == 10 ? "10" : " " + IntegerText(place); }

// Name, date and score of one entry line, from column 8 to the last blank.
std::string EntryBody(const TopTenEntry& entry) {
  const std::string score = " " + SingleText(entry.Score);
  return Shown(entry.Name, 30) + "  " + Shown(entry.Date, 10) + std::string(7, ' ') + PadRight(score, 21);
}

const std::string End = "\r\n";

std::string FrameTop(const std::string& word) {
  return TopLeft + Repeat(32, HLine) + word + Repeat(34, HLine) + TopRight;
}
std::string Blank() { return " " + VLine + std::string(75, ' ') + VLine + End; }
std::string Rule() { return " " + VLine + std::string(25, ' ') + Repeat(24, HLine) + std::string(26, ' ') + VLine + End; }
std::string Bottom() { return " " + BottomLeft + Repeat(75, HLine) + BottomRight + End; }

}  // namespace

std::string PlainBulletin(const TopTenEntry list[10], const std::string& date) {
  std::string out;
  out += " " + FrameTop(" DRAVLEN ") + End;
  out += Blank();
  out += " " + VLine + std::string(27, ' ') + "TOP TEN MONEY MAKERS!" + std::string(27, ' ') + VLine + End;
  out += Rule();
  out += " " + VLine + std::string(26, ' ') + "UPDATED ON: " + date + std::string(27, ' ') + VLine + End;
  out += Blank();
  out += " " + VLine + "     NAME" + std::string(28, ' ') + "LAST PLAYED" + std::string(7, ' ') + "SCORE" +
         std::string(15, ' ') + VLine + End;
  out += " " + VLine + " " + Repeat(73, UpperHalf) + " " + VLine + End;
  for (int place = 1; place <= 10; ++place) {
    out += " " + VLine + " " + PlaceDigits(place) + "  " + EntryBody(list[place - 1]) + VLine + End;
  }
  out += Bottom();
  return out;
}

std::string AnsiBulletin(const TopTenEntry list[10], const std::string& date) {
  std::string out;
  out += " \x1b[0;1;33m" + TopLeft + Repeat(32, HLine) + " \x1b[0;1;35mDRAVLEN \x1b[1;33m" + Repeat(34, HLine) +
         TopRight + End;
  out += Blank();
  out += " " + VLine + std::string(27, ' ') + "\x1b[1;36mTOP TEN MONEY MAKERS!" + std::string(27, ' ') +
         "\x1b[1;33m" + VLine + End;
  out += Rule();
  out += " " + VLine + std::string(26, ' ') + "\x1b[1;31mUPDATED ON: " + date + std::string(27, ' ') + "\x1b[1;33m" +
         VLine + End;
  out += Blank();
  out += " " + VLine + "     \x1b[0;1mNAME" + std::string(28, ' ') + "LAST PLAYED" + std::string(7, ' ') + "SCORE" +
         std::string(15, ' ') + "\x1b[1;33m" + VLine + End;
  out += " " + VLine + " \x1b[1;32m" + Repeat(73, UpperHalf) + " \x1b[1;33m" + VLine + End;
  for (int place = 1; place <= 10; ++place) {
    const std::string prefix = place == 10 ? " \x1b[1;34m10  " : "  \x1b[1;34m" + IntegerText(place) + "  ";
    out += " " + VLine + prefix + EntryBody(list[place - 1]) + "\x1b[1;33m" + VLine + End;
  }
  out += Bottom();
  return out;
}
