// The result of a run, as a table for people and as JSON for scripts.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/odds/tool.h"

namespace {

std::string Commas(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: in 1234567 that is
    // at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test on i keeps 123456
    // from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The attribute lets the compiler check the arguments against the format, which matters because a
// std::string must be passed as c_str().
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf cuts anything beyond 511 characters, so text of unknown length, such as the jackpot
  // path, is appended to the output directly.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The return of `coins` coins as a percentage, four decimals.
std::string Percent(Wide num, Wide den, int coins) {
  // num / den is what the whole bet gives back, so the coins go into the denominator: 4 returned
  // on average for 5 coins is 400 / 5 = 80.0000%.
  return DecimalText(num * 100, den * coins, 4) + "%";
}

// The sign is written by hand and DecimalText gets only values from zero up. Zero comes out as
// +0.0000.
std::string SignedPoints(Wide num, Wide den) {
  if (num < 0) return "-" + DecimalText(-num * 100, den, 4);
  return "+" + DecimalText(num * 100, den, 4);
}

// Goes through the same four-decimal text as Percent, so the number in the JSON agrees with the
// one in the table.
double PercentValue(Wide num, Wide den, int coins) {
  return std::stod(DecimalText(num * 100, den * coins, 4));
}

// The bets shown as separate columns: 1-4 together when they pay in proportion.
std::vector<std::pair<int, std::string>> Columns(const MachineReport& m) {
  // The number in each pair is the index into Bet and SecondChance, so the shared column shows the
  // one-coin result for all four bets.
  if (m.SharedSolve) return {{1, "1-4 coins"}, {5, "5 coins"}};
  return {{1, "1 coin"}, {2, "2 coins"}, {3, "3 coins"}, {4, "4 coins"}, {5, "5 coins"}};
}

// A gamble count over the 51 cards the player's card can be, when it is a
// whole number of them (it is: each dealer's card faces the same 51).
std::string OverFiftyOne(uint64_t count, uint64_t pairs) {
  // With 2652 ordered pairs (52 x 51), 1248 wins give 1248 x 51 / 2652 = 24, shown as 24/51. pairs
  // is tested first because the remainder would otherwise divide by zero.
  if (pairs > 0 && (count * 51) % pairs == 0) return std::to_string(count * 51 / pairs) + "/51";
  return FractionText(count, pairs);
}

// Any source other than "option" and "file" counts as the starting value.
const char* SourceText(const OddsReport& r) {
  if (r.JackpotSource == "option") return "given with --jackpot";
  if (r.JackpotSource == "file") return "read from the jackpot file";
  return "no JACKPOT.DVL here: the game's starting value";
}

// A negative value means there is no break-even within MaxJackpot. It must be caught before the
// cast, which would turn -1 into 18,446,744,073,709,551,615.
std::string BreakEvenText(long long value) {
  if (value < 0) return "not below " + Commas(static_cast<uint64_t>(MaxJackpot));
  return Commas(static_cast<uint64_t>(value));
}

// Appends to out and changes nothing else. Headings and rows are separate format strings with the
// same widths, so a column has to be changed in all of them together.
void MachineDetail(const MachineReport& m, std::string& out) {
  const OddsMachine& mach = m.Machine;
  out += Format("\nMachine %c, %s: %d cards%s\n", mach.Variant, mach.Name.c_str(), mach.DeckSize,
                m.Replaced ? ", amounts from --paytable" : "");
  auto cols = Columns(m);
  out += Format("  %-16s %9s %11s %13s", "Pay line", "per coin", "5 coins", "dealt hands");
  for (auto& [coins, title] : cols) out += Format("  %12s", ("p " + title).c_str());
  out += "\n";
  for (int l = 1; l <= mach.Lines; ++l) {
    out += Format("  %-16s %9lld %11lld %13s", m.Label[l - 1].c_str(), m.Amount[1][l - 1],
                  m.Amount[5][l - 1], Commas(m.Dealt[l]).c_str());
    for (auto& [coins, title] : cols)
      out += Format("  %12s", DecimalText(m.Bet[coins].LineNum[l], m.Bet[coins].Den, 10).c_str());
    out += "\n";
  }
  // Hands that pay nothing come last in the table although they sit at index 0; the empty strings
  // keep the amount columns aligned.
  out += Format("  %-16s %9s %11s %13s", "No win", "", "", Commas(m.Dealt[0]).c_str());
  for (auto& [coins, title] : cols)
    out += Format("  %12s", DecimalText(m.Bet[coins].LineNum[0], m.Bet[coins].Den, 10).c_str());
  out += "\n";
  out += Format("  %-16s %9s %11s %13s", "Return", "", "", "");
  for (auto& [coins, title] : cols)
    out += Format("  %12s", Percent(m.Bet[coins].ReturnNum, m.Bet[coins].Den, coins).c_str());
  out += "\n";
  if (m.HasBreakEven)
    out += "  Break-even jackpot (5 coins return 100%): " + BreakEvenText(m.BreakEven) + "\n";

  if (m.HasSecondChance) {
    out += "  Second chance, the exact optimum over holds and purchases:\n";
    out += Format("  %-36s", "");
    for (auto& [coins, title] : cols) out += Format("  %12s", title.c_str());
    out += "\n";
    // Prints one labelled row. cell receives the coin count of each column and returns its text,
    // so a row supplies only its formula and always follows the columns in cols.
    auto row = [&](const char* name, auto cell) {
      out += Format("  %-36s", name);
      for (auto& [coins, title] : cols) out += Format("  %12s", cell(coins).c_str());
      out += "\n";
    };
    row("return", [&](int c) {
      return Percent(m.SecondChance[c].OptimumNum, m.SecondChance[c].Den, c);
    });
    row("added to the base game (points)", [&](int c) {
      // The quotient of the denominators is an integer division, so Bet's Den must divide the
      // second chance's. With 1/4 against 5/12 the base becomes 1 x 3 = 3, and 2/12 was added.
      const SecondChanceResult& r = m.SecondChance[c];
      // Over one denominator: the base return times Den / Bet.Den.
      Wide base = m.Bet[c].ReturnNum * (r.Den / m.Bet[c].Den);
      // SignedPoints knows nothing of coins, so the division by the bet is put into the
      // denominator here.
      return SignedPoints(r.OptimumNum - base, r.Den * c);
    });
    row("with the base game's holds", [&](int c) {
      return Percent(m.SecondChance[c].BaseHoldsNum, m.SecondChance[c].Den, c);
    });
    row("p offered a card", [&](int c) {
      return DecimalText(m.SecondChance[c].OfferedNum, m.SecondChance[c].Den, 8);
    });
    row("p buying", [&](int c) {
      return DecimalText(m.SecondChance[c].BoughtNum, m.SecondChance[c].Den, 8);
    });
    // ReportJson lists the same four lines; the two lists have to stay alike.
    for (int line : {1, 2, 5, 6}) {
      // Held in a variable so that the c_str() passed on stays valid while the row is printed.
      std::string name = "p bought card makes " + m.Label[line - 1];
      row(name.c_str(), [&](int c) {
        return DecimalText(m.SecondChance[c].ScLineNum[line], m.SecondChance[c].Den, 10);
      });
    }
    row("p bought card pays nothing", [&](int c) {
      return DecimalText(m.SecondChance[c].ScLineNum[0], m.SecondChance[c].Den, 10);
    });
    out += "  the hand's own lines under these holds, before any purchase:\n";
    for (int l = 1; l <= mach.Lines; ++l) {
      std::string name = "p " + m.Label[l - 1];
      row(name.c_str(), [&](int c) {
        return DecimalText(m.SecondChance[c].BaseLineNum[l], m.SecondChance[c].Den, 10);
      });
    }
    row("p no win", [&](int c) {
      return DecimalText(m.SecondChance[c].BaseLineNum[0], m.SecondChance[c].Den, 10);
    });
    out += Format("  counted over %s final hands that a card can complete and buying can pay,\n"
                  "  in %s groups sharing the four cards that stay\n",
                  Commas(m.SecondChance[5].Candidates).c_str(),
                  Commas(m.SecondChance[5].Groups).c_str());
    if (m.HasBreakEven)
      out += "  Break-even jackpot with the second chance: " +
             BreakEvenText(m.SecondChanceBreakEven) + "\n";
  }

  if (m.HasDoubleDown) {
    const DoubleDownOdds& g = m.Gamble;
    out += "  Double Down, one gamble from a fresh deal of the 52 cards (aces high):\n";
    out += "    dealer's card      ";
    // Two dots pad the string so that a card's value is its index: 2 is at 2, T at 10 and A at 14.
    const char* names = "..23456789TJQKA";
    for (int v = 2; v <= 14; ++v) out += Format(" %3c", names[v]);
    out += "\n    higher cards left  ";
    for (int v = 2; v <= 14; ++v) out += Format(" %3d", g.Above[v]);
    out += "\n    equal cards left   ";
    for (int v = 2; v <= 14; ++v) out += Format(" %3d", g.Equal[v]);
    out += "\n";
    out += Format("    of the %s ordered pairs (dealer's card, player's card): win %s = %s,\n"
                  "    tie %s = %s, loss %s = %s\n",
                  Commas(g.Pairs).c_str(), Commas(g.Wins).c_str(),
                  OverFiftyOne(g.Wins, g.Pairs).c_str(), Commas(g.Ties).c_str(),
                  OverFiftyOne(g.Ties, g.Pairs).c_str(), Commas(g.Losses).c_str(),
                  OverFiftyOne(g.Losses, g.Pairs).c_str());
    // Counted in stakes over all pairs: a win gives back two, a tie one. With 1248 wins and 156
    // ties that is 2496 + 156 = 2652.
    uint64_t back = 2 * g.Wins + g.Ties;
    out += Format("    a gamble gives back 2 x %s + 1 x %s = %s of the stake",
                  OverFiftyOne(g.Wins, g.Pairs).c_str(), OverFiftyOne(g.Ties, g.Pairs).c_str(),
                  OverFiftyOne(back, g.Pairs).c_str());
    // Both sides are whole numbers, so a fair bet is recognised exactly, without a rounding
    // tolerance.
    if (back == g.Pairs) {
      out += ": a fair bet, so doubling\n    adds 0.0000% to the return at every bet, "
             "however often the player doubles\n";
    } else {
      out += "\n";
    }
    out += "  The game's own shuffle (three passes of swaps anywhere in the deck), worked out\n"
           "  exactly in floating point from the deck's starting order:\n";
    out += Format("    %-6s %-37s %-37s\n", "", "first gamble on a fresh machine",
                  "one shuffle of the new deck");
    out += Format("    %-6s", "pick");
    // The two values of sc stand for the two headings above, in that order, here and in the
    // simulated table.
    for (int sc = 0; sc < 2; ++sc) out += Format(" %-10s %-10s %-15s", "win", "tie", "net per $1");
    out += "\n";
    for (int pick = 0; pick < 4; ++pick) {
      // Rows 0 to 3 are the picks printed as 2 to 5.
      out += Format("    %-6d", pick + 2);
      for (int sc = 0; sc < 2; ++sc) {
        const double* p = m.Shuffle.P[sc][pick];
        // p holds win, tie and loss. A tie returns the stake, so the net per dollar is win minus
        // loss. Eight decimals make ten characters, the width of the win and tie headings.
        out += Format(" %.8f %.8f %+.3e     ", p[0], p[1], p[0] - p[2]);
      }
      out += "\n";
    }
    if (m.Simulated) {
      const DoubleDownSimulation& s = m.Simulation;
      // Everything below divides by n, so a simulated report needs at least one trial;
      // ParseOptions refuses --simulate 0.
      double n = static_cast<double>(s.Trials);
      out += Format("  Simulated: %s gambles dealt as the game deals them (seed %llu), with\n"
                    "  standard errors:\n",
                    Commas(s.Trials).c_str(), static_cast<unsigned long long>(m.Seed));
      out += Format("    %-6s %-37s %-37s\n", "", "first gamble on a fresh machine",
                    "one shuffle of the new deck");
      out += Format("    %-6s", "pick");
      for (int sc = 0; sc < 2; ++sc) out += Format(" %-7s %-7s %-22s", "win", "tie", "net per $ (s.e.)");
      out += "\n";
      for (int pick = 0; pick < 4; ++pick) {
        out += Format("    %-6d", pick + 2);
        for (int sc = 0; sc < 2; ++sc) {
          double w = static_cast<double>(s.Count[sc][pick][0]);
          double t = static_cast<double>(s.Count[sc][pick][1]);
          double l = static_cast<double>(s.Count[sc][pick][2]);
          double mean = (w - l) / n;
          // Each gamble nets +1, 0 or -1, so the mean of the squares is (w + l) / n. For 50 wins
          // and 40 losses in 100 the mean is 0.1, the variance 0.9 - 0.01 = 0.89 and the error
          // sqrt(0.0089), about 0.094. The max stops a rounding error just below zero from
          // becoming NaN.
          double se = std::sqrt(std::max(0.0, (w + l) / n - mean * mean) / n);
          // Joined into one string first so that mean and error can be padded as a single column.
          std::string net = Format("%+.5f (%.5f)", mean, se);
          out += Format(" %.5f %.5f %-22s", w / n, t / n, net.c_str());
        }
        out += "\n";
      }
    }
  }
}

}  // namespace

std::string ReportText(const OddsReport& r) {
  std::string out;
  out += "dravlen-odds: the exact return of each machine with the best holds\n";
  // The cast needs a jackpot of zero or more; both the option and the file reader refuse negative
  // ones.
  out += Format("Jackpot %s (%s", Commas(static_cast<uint64_t>(r.Jackpot)).c_str(), SourceText(r));
  if (r.JackpotSource == "file") out += " " + r.JackpotPath;
  out += ")\n\n";
  out += Format("%-24s %10s %10s %10s %10s %10s\n", "Machine", "1 coin", "2 coins", "3 coins",
                "4 coins", "5 coins");
  for (const MachineReport& m : r.Machines) {
    std::string name = std::string(1, m.Machine.Variant) + " " + m.Machine.Name;
    out += Format("%-24s", name.c_str());
    // The summary reads all five bets even where the detail section merges 1-4, so Bet must be
    // filled for each of them.
    for (int c = 1; c <= 5; ++c)
      out += Format(" %10s", Percent(m.Bet[c].ReturnNum, m.Bet[c].Den, c).c_str());
    if (m.HasBreakEven) out += "  break-even jackpot " + BreakEvenText(m.BreakEven);
    out += "\n";
    if (m.HasSecondChance) {
      out += Format("%-24s", "  with second chance");
      for (int c = 1; c <= 5; ++c)
        out += Format(" %10s",
                      Percent(m.SecondChance[c].OptimumNum, m.SecondChance[c].Den, c).c_str());
      // HasBreakEven covers both figures: a machine without a break-even jackpot of its own shows
      // none for the second chance either.
      if (m.HasBreakEven) out += "  break-even jackpot " + BreakEvenText(m.SecondChanceBreakEven);
      out += "\n";
    }
    if (m.HasDoubleDown) out += "  with Double Down: the same; each gamble is fair (24/51 win, 3/51 tie)\n";
  }
  for (const MachineReport& m : r.Machines) MachineDetail(m, out);
  out += Format("\nExact counts over every deal and draw; %d threads, %.2f s.\n", r.Threads,
                r.Seconds);
  return out;
}

namespace {

// Gives each ratio twice, as a number to calculate with and as a fraction in text. A brace list
// made up of pairs that start with a string becomes a JSON object, not an array.
nlohmann::json Probability(Wide num, Wide den) {
  return {{"p", WideRatio(num, den)}, {"fraction", FractionText(num, den)}};
}

// Callers take the returned object as the start of a bet and add their own keys to it.
nlohmann::json ReturnJson(Wide num, Wide den, int coins) {
  return {{"return_percent", PercentValue(num, den, coins)},
          {"return_fraction", FractionText(num, den * coins)}};
}

}  // namespace

// The library keeps object keys sorted, so the order of the assignments below does not show in the
// output; only arrays keep theirs.
std::string ReportJson(const OddsReport& r) {
  nlohmann::json doc;
  doc["tool"] = "dravlen-odds";
  doc["jackpot"] = r.Jackpot;
  doc["jackpot_source"] = r.JackpotSource;
  if (r.JackpotSource == "file") doc["jackpot_file"] = r.JackpotPath;
  doc["threads"] = r.Threads;
  doc["seconds"] = r.Seconds;
  doc["machines"] = nlohmann::json::array();
  for (const MachineReport& m : r.Machines) {
    nlohmann::json j;
    const OddsMachine& mach = m.Machine;
    j["machine"] = std::string(1, mach.Variant);
    j["name"] = mach.Name;
    j["deck"] = mach.DeckSize;
    j["paytable"] = m.Replaced ? "replaced" : "game";
    j["jackpot_line"] = m.TopLine;
    j["bets_1_to_4_in_proportion"] = m.SharedSolve;
    // Starts at index 0 so that hands without a win are part of the total.
    uint64_t dealt = 0;
    for (int l = 0; l <= mach.Lines; ++l) dealt += m.Dealt[l];
    j["dealt_hands"] = dealt;
    j["lines"] = nlohmann::json::array();
    for (int l = 1; l <= mach.Lines; ++l) {
      nlohmann::json line;
      line["line"] = l;
      line["label"] = m.Label[l - 1];
      line["amounts"] = nlohmann::json::array();
      // The array holds the amounts for 1 to 5 coins, so a script finds the one-coin amount at
      // position 0.
      for (int c = 1; c <= 5; ++c) line["amounts"].push_back(m.Amount[c][l - 1]);
      line["dealt"] = m.Dealt[l];
      j["lines"].push_back(line);
    }
    j["no_win_dealt"] = m.Dealt[0];
    j["bets"] = nlohmann::json::array();
    for (int c = 1; c <= 5; ++c) {
      const BetResult& b = m.Bet[c];
      nlohmann::json bet = ReturnJson(b.ReturnNum, b.Den, c);
      bet["coins"] = c;
      bet["lines"] = nlohmann::json::array();
      for (int l = 1; l <= mach.Lines; ++l) bet["lines"].push_back(Probability(b.LineNum[l], b.Den));
      bet["no_win"] = Probability(b.LineNum[0], b.Den);
      j["bets"].push_back(bet);
    }
    // A script can tell two cases apart: the key is missing when the machine has no break-even
    // figure, and null when none was found within the limit.
    if (m.HasBreakEven)
      j["break_even_jackpot"] = m.BreakEven >= 0 ? nlohmann::json(m.BreakEven) : nlohmann::json();
    if (m.HasSecondChance) {
      nlohmann::json sc;
      sc["method"] = "exact optimum over holds and purchases";
      sc["final_hands_a_card_can_complete"] = m.SecondChanceFinals;
      sc["bets"] = nlohmann::json::array();
      for (int c = 1; c <= 5; ++c) {
        const SecondChanceResult& s = m.SecondChance[c];
        nlohmann::json bet = ReturnJson(s.OptimumNum, s.Den, c);
        bet["coins"] = c;
        // Brings the base return to the second chance's denominator, as the text report does.
        Wide base = m.Bet[c].ReturnNum * (s.Den / m.Bet[c].Den);
        // The smaller value is taken from the larger and the sign multiplied in afterwards, so
        // DecimalText never sees a negative number. An optimum of 5 against a base of 3 over 200,
        // for one coin, gives 2 x 100 / 200 = 1.
        bet["added_percent"] = (s.OptimumNum >= base ? 1 : -1) *
                               std::stod(DecimalText((s.OptimumNum >= base ? s.OptimumNum - base
                                                                           : base - s.OptimumNum) *
                                                         100,
                                                     s.Den * c, 4));
        bet["base_holds"] = ReturnJson(s.BaseHoldsNum, s.Den, c);
        bet["offered"] = Probability(s.OfferedNum, s.Den);
        bet["bought"] = Probability(s.BoughtNum, s.Den);
        nlohmann::json pays;
        // The labels serve as keys, so these four must differ from each other and from "nothing",
        // or one entry would overwrite another.
        for (int line : {1, 2, 5, 6}) pays[m.Label[line - 1]] = Probability(s.ScLineNum[line], s.Den);
        pays["nothing"] = Probability(s.ScLineNum[0], s.Den);
        bet["card_bought_pays"] = pays;
        bet["lines"] = nlohmann::json::array();
        for (int l = 1; l <= mach.Lines; ++l)
          bet["lines"].push_back(Probability(s.BaseLineNum[l], s.Den));
        bet["no_win"] = Probability(s.BaseLineNum[0], s.Den);
        sc["bets"].push_back(bet);
      }
      if (m.HasBreakEven)
        sc["break_even_jackpot"] = m.SecondChanceBreakEven >= 0
                                       ? nlohmann::json(m.SecondChanceBreakEven)
                                       : nlohmann::json();
      j["second_chance"] = sc;
    }
    if (m.HasDoubleDown) {
      const DoubleDownOdds& g = m.Gamble;
      nlohmann::json dd;
      dd["pairs"] = g.Pairs;
      dd["wins"] = g.Wins;
      dd["ties"] = g.Ties;
      dd["losses"] = g.Losses;
      dd["win"] = OverFiftyOne(g.Wins, g.Pairs);
      dd["tie"] = OverFiftyOne(g.Ties, g.Pairs);
      dd["loss"] = OverFiftyOne(g.Losses, g.Pairs);
      dd["gamble_gives_back"] = FractionText(2 * g.Wins + g.Ties, g.Pairs);
      dd["added_percent"] = 0.0;
      // The zero stays only when the counts show an exactly fair gamble; otherwise the key is
      // removed and no figure is claimed.
      if (2 * g.Wins + g.Ties != g.Pairs) dd.erase("added_percent");
      {
        nlohmann::json exact;
        // The order must match the first index of Shuffle.P, and the simulation's list below that
        // of Count.
        const char* names[2] = {"first_gamble_on_a_fresh_machine", "one_shuffle_of_the_new_deck"};
        for (int sc = 0; sc < 2; ++sc) {
          nlohmann::json picks = nlohmann::json::array();
          for (int pick = 0; pick < 4; ++pick) {
            const double* p = m.Shuffle.P[sc][pick];
            picks.push_back({{"position", pick + 2}, {"win", p[0]}, {"tie", p[1]}, {"loss", p[2]},
                             {"net_per_dollar", p[0] - p[2]}});
          }
          exact[names[sc]] = picks;
        }
        dd["game_shuffle"] = exact;
      }
      if (m.Simulated) {
        const DoubleDownSimulation& s = m.Simulation;
        nlohmann::json sim;
        sim["gambles"] = s.Trials;
        sim["seed"] = m.Seed;
        const char* names[2] = {"first_gamble_on_a_fresh_machine", "one_shuffle_of_the_new_deck"};
        double n = static_cast<double>(s.Trials);
        for (int sc = 0; sc < 2; ++sc) {
          nlohmann::json picks = nlohmann::json::array();
          for (int pick = 0; pick < 4; ++pick) {
            double w = static_cast<double>(s.Count[sc][pick][0]);
            double t = static_cast<double>(s.Count[sc][pick][1]);
            double l = static_cast<double>(s.Count[sc][pick][2]);
            double mean = (w - l) / n;
            // Unlike the text table, these values are not rounded to fixed decimals; the standard
            // error uses the same formula as there.
            picks.push_back({{"position", pick + 2},
                             {"win", w / n},
                             {"tie", t / n},
                             {"loss", l / n},
                             {"net_per_dollar", mean},
                             {"standard_error", std::sqrt(std::max(0.0, (w + l) / n - mean * mean) / n)}});
          }
          sim[names[sc]] = picks;
        }
        dd["simulation"] = sim;
      }
      j["double_down"] = dd;
    }
    doc["machines"].push_back(j);
  }
  // Indents by two spaces. dump throws on text that is not valid UTF-8, which concerns the names,
  // labels and jackpot path stored above.
  return doc.dump(2) + "\n";
}
