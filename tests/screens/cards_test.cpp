// Card pictures, HOLD labels and coin columns, byte for byte.
#include <gtest/gtest.h>

#include <set>

#include "game/screens/screens.h"
#include "tests/screens/screen_bytes.h"

namespace {

// One row of the table below: the card code handed to the drawing calls and the exact output
// expected for it. The test names are built from `code`, so codes must stay unique and
// alphanumeric.
struct PictureCase {
  const char* code;
  const char* printed;  // as documented: "\e" for ESC, Unicode glyphs
};

// Raw strings keep `\e` as two characters until Cp437 converts them. A picture is four rows of
// five columns, joined by "down one, back five", so it can be drawn from any starting cell. Clubs
// and spades use colour 30 and hearts and diamonds 31, on background 47.
const PictureCase Pictures[] = {
    {"AC", R"(\e[0;30;47mA    \e[1B\e[5D  ♣  \e[1B\e[5D  ♣  \e[1B\e[5D    A)"},
    {"TC", R"(\e[0;30;47m10   \e[1B\e[5D  ♣  \e[1B\e[5D  ♣  \e[1B\e[5D   10)"},
    {"TS", R"(\e[0;30;47m10   \e[1B\e[5D  ♠  \e[1B\e[5D  ♠  \e[1B\e[5D   10)"},
    {"QS", R"(\e[0;30;47mQ    \e[1B\e[5D  ♠  \e[1B\e[5D  ♠  \e[1B\e[5D    Q)"},
    {"QH", R"(\e[0;31;47mQ    \e[1B\e[5D  ♥  \e[1B\e[5D  ♥  \e[1B\e[5D    Q)"},
    {"QD", R"(\e[0;31;47mQ    \e[1B\e[5D  ♦  \e[1B\e[5D  ♦  \e[1B\e[5D    Q)"},
    {"2D", R"(\e[0;31;47m2    \e[1B\e[5D  ♦  \e[1B\e[5D  ♦  \e[1B\e[5D    2)"},
    {"9H", R"(\e[0;31;47m9    \e[1B\e[5D  ♥  \e[1B\e[5D  ♥  \e[1B\e[5D    9)"},
    {"KC", R"(\e[0;30;47mK    \e[1B\e[5D  ♣  \e[1B\e[5D  ♣  \e[1B\e[5D    K)"},
    {"JS", R"(\e[0;30;47mJ    \e[1B\e[5D  ♠  \e[1B\e[5D  ♠  \e[1B\e[5D    J)"},
    {"PK", R"(\e[0;30;47mJOKER\e[1B\e[5D § § \e[1B\e[5D § § \e[1B\e[5DJOKER)"},
    {"BK", R"(\e[0;34;46m♦♦♦♦♦\e[1B\e[5D♦♦♦♦♦\e[1B\e[5D♦♦♦♦♦\e[1B\e[5D♦♦♦♦♦)"},
};

class CardPictureTest : public ScreenTest, public ::testing::WithParamInterface<PictureCase> {};

// Both calls are held against the documented text rather than against each other, so a mistake
// they share still shows.
TEST_P(CardPictureTest, DrawCardSendsThePicture) {
  EXPECT_EQ(CardPicture(GetParam().code), Cp437(GetParam().printed));
  DrawCard(GetParam().code);
  EXPECT_EQ(Take(), Cp437(GetParam().printed));
}

INSTANTIATE_TEST_SUITE_P(Codes, CardPictureTest, ::testing::ValuesIn(Pictures),
                         [](const auto& info) { return std::string(info.param.code); });

using CardTest = ScreenTest;

TEST_F(CardTest, EveryOneOfThe52CardsHasItsOwnPictureWithRankAndSuit) {
  // The expected picture is built here from rank and suit, independently of the table above.
  const std::string ranks = "A23456789TJQK", suits = "CSDH";
  std::set<std::string> seen;
  for (char r : ranks) {
    for (char s : suits) {
      const std::string code{r, s};
      const std::string picture = CardPicture(code);
      // Ten is the one rank whose label is two characters wide, which affects the padding in both
      // label rows.
      const std::string label = r == 'T' ? "10" : std::string(1, r);
      // Code page 437 places the suits at bytes 3 to 6: heart, diamond, club, spade.
      const char glyph = s == 'C' ? '\x05' : s == 'S' ? '\x06' : s == 'D' ? '\x04' : '\x03';
      const std::string colour = (s == 'C' || s == 'S') ? "\x1b[0;30;47m" : "\x1b[0;31;47m";
      const std::string middle = std::string("  ") + glyph + "  ";
      // The top label is padded on the right by cutting to five: "10" gives "10   ". The bottom
      // one is padded on the left with 5 - 2 = 3 spaces, giving "   10".
      EXPECT_EQ(picture, colour + (label + "     ").substr(0, 5) + "\x1b[1B\x1b[5D" + middle + "\x1b[1B\x1b[5D" + middle +
                             "\x1b[1B\x1b[5D" + std::string(5 - label.size(), ' ') + label)
          << code;
      seen.insert(picture);
    }
  }
  EXPECT_EQ(seen.size(), 52u);
}

// A code must match exactly: lower case, a missing suit, a trailing space or newline, or one extra
// letter after a valid code all give an empty picture.
TEST_F(CardTest, UnknownCodesSendNothing) {
  for (const char* code : {"", "XX", "X", "1S", "TX", "ts", "PKX", "BK ", "0H", "AS\n"}) {
    DrawCard(code);
    EXPECT_EQ(Take(), "") << "code '" << code << "'";
    EXPECT_EQ(CardPicture(code), "") << "code '" << code << "'";
  }
}

TEST_F(CardTest, ShowCardPositionsTheSlotFirst) {
  // Index 0 is a filler so that `pos` indexes directly. Slots are eight columns apart: slot 3
  // starts at 9 + 2 * 8 = 25.
  const int columns[] = {0, 9, 17, 25, 33, 41};
  for (int pos = 1; pos <= 5; ++pos) {
    ShowCard(pos, "TS");
    EXPECT_EQ(Take(), "\x1b[6;" + std::to_string(columns[pos]) + "H" + CardPicture("TS"));
  }
  ShowCard(2, "XX");  // the cursor moves, the slot stays as it was
  EXPECT_EQ(Take(), "\x1b[6;17H");
  ShowCard(0, "AS");  // drawn wherever the cursor stands
  EXPECT_EQ(Take(), CardPicture("AS"));
  // A position above 5 acts like 0: no cursor move, but the card is still sent.
  ShowCard(6, "AS");
  EXPECT_EQ(Take(), CardPicture("AS"));
}

TEST_F(CardTest, OnlyFlagOneMeansHeld) {
  struct {
    short flag;
    const char* expected;
  } cases[] = {
      {1, "\x1b[10;25H\x1b[1;33;44mHOLD3"},
      {0, "\x1b[10;25H\x1b[0;1;30mHOLD3"},
      {2, "\x1b[10;25H\x1b[0;1;30mHOLD3"},
      {-1, "\x1b[10;25H\x1b[0;1;30mHOLD3"},
  };
  for (const auto& c : cases) {
    // ShowHold takes the flag from Game.Held, so the state must be set before the call.
    Game.Held[3] = c.flag;
    ShowHold(3);
    EXPECT_EQ(Take(), c.expected) << "Held " << c.flag;
  }
  const char* columns[] = {"", "9", "17", "25", "33", "41"};
  for (int pos = 1; pos <= 5; ++pos) {
    Game.Held[pos] = 1;
    ShowHold(pos);
    EXPECT_EQ(Take(), std::string("\x1b[10;") + columns[pos] + "H\x1b[1;33;44mHOLD" + std::to_string(pos));
  }
  // Unlike ShowCard, a position outside 1 to 5 sends nothing here.
  ShowHold(0);
  ShowHold(6);
  EXPECT_EQ(Take(), "");
}

// Expected bytes of an unlit column: a four-wide cell with the number, then down one and back four
// for the word below. Column 3 starts at 23 + 5 * 2 = 33.
std::string Plain(int k) {
  return "\x1b[12;" + std::to_string(23 + 5 * (k - 1)) + "H\x1b[0;35m  " + std::to_string(k) + " \x1b[1B\x1b[4DCoin";
}
std::string Lit(int k) {
  return "\x1b[12;" + std::to_string(23 + 5 * (k - 1)) + "H\x1b[0;35;44m  " + std::to_string(k) + " \x1b[1B\x1b[4DCoin";
}

TEST_F(CardTest, CoinColumnsMoveTheHighlight) {
  // Literal strings pin the two helpers first, since the cases below rely on them.
  EXPECT_EQ(Plain(1), "\x1b[12;23H\x1b[0;35m  1 \x1b[1B\x1b[4DCoin");
  EXPECT_EQ(Lit(1), "\x1b[12;23H\x1b[0;35;44m  1 \x1b[1B\x1b[4DCoin");
  // The old column is repainted plain before the new one is lit. Numbers outside 1 to 5 are
  // skipped one by one, so {0, 5} still lights column 5.
  struct {
    int previous, current;
    std::string expected;
  } cases[] = {
      {3, 3, Plain(3) + Lit(3)},  // plain first, so column 3 stays lit
      {0, 0, ""},
      {2, 3, Plain(2) + Lit(3)},
      {0, 5, Lit(5)},
      {5, 0, Plain(5)},
      {1, 5, Plain(1) + Lit(5)},
      {6, -1, ""},
  };
  for (const auto& c : cases) {
    ShowCoins(c.previous, c.current);
    EXPECT_EQ(Take(), c.expected) << c.previous << "," << c.current;
  }
}

}  // namespace
