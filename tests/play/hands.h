// Hands played through the binary and judged from the cards on the screen
// with the game's pure rules: the deal, the holds, the draw and the payout
// the screen then shows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <array>
#include <set>
#include <string>

#include "game/poker/evaluate.h"
#include "game/poker/pay_table.h"
#include "tests/play/visit.h"

namespace play {

// The machine a title line belongs to, '?' for none.
inline char MachineOfTitle(const std::string& title) {
  for (char v : std::string("ABCDEF")) {
    const PayTable* table = PayTableFor(v);
    if (table != nullptr && title == table->Title) return v;
  }
  return '?';
}

inline bool IsCardCode(const std::string& code) { return code.size() == 2 && code[0] != '?' && code != "BK"; }

inline int JudgeShown(char variant, const std::array<std::string, 5>& cards) {
  return JudgeHand(variant, CardsFromText(CardsText(cards)));
}

// Whether `line` of `variant` on `coins` coins is the progressive jackpot.
inline bool IsJackpotLine(char variant, int line, int coins) {
  const PayTable* table = PayTableFor(variant);
  return table != nullptr && coins == 5 && line >= 1 && line <= table->Lines &&
         table->Line[line - 1].FiveCoins == PayJackpot;
}

// What the screen showed when a hand was dealt.
struct Dealt {
  char variant = '?';
  int coins = 0;
  long credits = 0;  // after the coins went in
  long jackpot = 0;  // before this hand added its dollar
  long today = 0;
  long total = 0;
  std::array<std::string, 5> cards;
};

// Coins in and the screen idle: Enter deals five face-up, different cards.
inline Dealt Deal(Visit& v) {
  Dealt d;
  d.variant = MachineOfTitle(v.TitleLine());
  d.coins = v.CoinColumn();
  d.credits = v.CreditsValue();
  d.jackpot = v.JackpotValue();
  d.today = v.TodayValue();
  d.total = v.TotalValue();
  EXPECT_NE(d.variant, '?') << "title '" << v.TitleLine() << "'";
  EXPECT_GE(d.coins, 1);
  v.Key("\r");
  d.cards = v.Cards();
  std::set<std::string> seen;
  for (int pos = 1; pos <= 5; ++pos) {
    const std::string& c = d.cards[pos - 1];
    EXPECT_TRUE(IsCardCode(c)) << "dealt card " << pos << ": " << c << "\n" << v.S().Dump();
    EXPECT_TRUE(c != "PK" || d.variant == 'C' || d.variant == 'E') << "a joker on machine " << d.variant;
    if (c != "PK") {
      EXPECT_TRUE(seen.insert(c).second) << "card " << c << " dealt twice";
    }
    EXPECT_FALSE(v.Held(pos)) << "position " << pos << " held at the deal";
  }
  return d;
}

// Toggles the holds of `positions` ("135"), one key at a time, each shown.
inline void Hold(Visit& v, const std::string& positions) {
  for (char p : positions) {
    const int pos = p - '0';
    const bool before = v.Held(pos);
    v.Key(std::string(1, p));
    EXPECT_NE(v.Held(pos), before) << "key " << p << " did not toggle the hold";
    const Cell label = v.S().At(10, 9 + 8 * (pos - 1));
    if (v.Held(pos)) {
      EXPECT_TRUE(label.fg == Yellow && label.bold) << "held label of " << pos;
    } else {
      EXPECT_TRUE(label.fg == Black && label.bold && label.bg == Black) << "released label of " << pos;
    }
  }
}

// Enter after the holds: held cards stay, every other one is replaced by a
// card not seen in this hand. Returns the five cards now shown.
inline std::array<std::string, 5> Draw(Visit& v, const Dealt& d) {
  std::array<bool, 5> held{};
  for (int pos = 1; pos <= 5; ++pos) held[pos - 1] = v.Held(pos);
  v.Key("\r");
  std::array<std::string, 5> now = v.Cards();
  std::set<std::string> seen;
  for (const auto& c : d.cards) {
    if (c != "PK") seen.insert(c);
  }
  for (int pos = 1; pos <= 5; ++pos) {
    const std::string& c = now[pos - 1];
    EXPECT_TRUE(IsCardCode(c)) << "drawn card " << pos << ": " << c << "\n" << v.S().Dump();
    EXPECT_EQ(v.Held(pos), held[pos - 1]) << "hold marker " << pos << " changed by the draw";
    if (held[pos - 1]) {
      EXPECT_EQ(c, d.cards[pos - 1]) << "held card " << pos << " changed";
    } else if (c != "PK") {
      EXPECT_TRUE(seen.insert(c).second) << "position " << pos << " drew " << c << ", already in this hand ("
                                         << CardsText(d.cards) << " -> " << CardsText(now) << ")";
    } else {
      EXPECT_NE(d.cards[pos - 1], "PK") << "a discarded joker came straight back at " << pos;
    }
  }
  return now;
}

// The screen after a hand is settled: credits, winnings, message, lit line,
// lamp, jackpot and the counters, for a win of `amount` on pay line `line`
// (0 = nothing). `jackpotWon` resets the jackpot to 10000.
inline void ExpectSettled(Visit& v, const Dealt& d, int line, long long amount, bool jackpotWon,
                          const std::string& what, long extraCost = 0) {
  SCOPED_TRACE(what);
  EXPECT_EQ(v.CreditsValue(), d.credits - extraCost + amount);
  EXPECT_EQ(v.Winnings(), std::to_string(amount));
  EXPECT_EQ(v.Message(), line != 0 ? " WINNER! " : "GAME OVER");
  EXPECT_EQ(v.LitLine(), line);
  EXPECT_EQ(v.LampOn(), line != 0);
  EXPECT_EQ(v.JackpotValue(), jackpotWon ? 10000 : d.jackpot + 1);
  EXPECT_EQ(v.TodayValue(), d.today + 1);
  EXPECT_EQ(v.TotalValue(), d.total + 1);
  EXPECT_EQ(v.CoinColumn(), d.coins) << "the bet's coin column stays lit until the next coin";
}

// The plain machines (A, C, D, E): the drawn cards' line and its amount.
inline long long ExpectPaidAsShown(Visit& v, const Dealt& d, const std::array<std::string, 5>& cards) {
  const int line = JudgeShown(d.variant, cards);
  const bool jackpot = IsJackpotLine(d.variant, line, d.coins);
  const long long amount = LineAmount(d.variant, line, d.coins, d.jackpot + 1);
  ExpectSettled(v, d, line, amount, jackpot,
                std::string("machine ") + d.variant + " " + CardsText(cards) + " on " + std::to_string(d.coins) +
                    " coins: line " + std::to_string(line));
  return amount;
}

// A player's holds for the cards dealt on `variant`: wild cards, pairs and
// better, four to a flush, else the high cards; now and then nothing or all,
// as players do.
inline std::string ChooseHolds(char variant, const std::array<std::string, 5>& cards, int hand) {
  if (hand % 11 == 5) return "12345";
  if (hand % 7 == 3) return "";
  const auto wild = [&](const std::string& c) {
    return ((variant == 'C' || variant == 'E') && c == "PK") || ((variant == 'D' || variant == 'E') && c[0] == '2');
  };
  std::string holds;
  std::map<char, int> ranks, suits;
  for (const auto& c : cards) {
    if (wild(c)) continue;
    ++ranks[c[0]];
    ++suits[c[1]];
  }
  for (int pos = 1; pos <= 5; ++pos) {
    const std::string& c = cards[pos - 1];
    if (wild(c) || ranks[c[0]] >= 2) holds += static_cast<char>('0' + pos);
  }
  if (holds.size() >= 2 || (!holds.empty() && variant != 'A' && variant != 'B' && variant != 'F')) return holds;
  for (const auto& [suit, count] : suits) {
    if (count < 4) continue;
    holds.clear();
    for (int pos = 1; pos <= 5; ++pos) {
      if (wild(cards[pos - 1]) || cards[pos - 1][1] == suit) holds += static_cast<char>('0' + pos);
    }
    return holds;
  }
  if (variant == 'B') {
    // Four to a straight (within five ranks), for the second chance.
    const std::string order = "A23456789TJQKA";
    for (size_t low = 0; low + 5 <= order.size(); ++low) {
      const std::string window = order.substr(low, 5);
      std::string run, ranksIn;
      for (int pos = 1; pos <= 5; ++pos) {
        const char r = cards[pos - 1][0];
        if (window.find(r) != std::string::npos && ranksIn.find(r) == std::string::npos) {
          ranksIn += r;
          run += static_cast<char>('0' + pos);
        }
      }
      if (run.size() == 4) return run;
    }
  }
  if (variant == 'A' || variant == 'B' || variant == 'F') {
    holds.clear();
    for (int pos = 1; pos <= 5; ++pos) {
      if (std::string("JQKA").find(cards[pos - 1][0]) != std::string::npos) holds += static_cast<char>('0' + pos);
    }
  }
  return holds;
}

}  // namespace play
