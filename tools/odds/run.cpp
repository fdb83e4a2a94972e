// One run of dravlen-odds: the machines asked for, solved.
//
// Machines that judge hands alike share one table of final hands (A, B and F
// all judge naturally), and machines that also pay alike share one solve.
// One table lives at a time, so memory stays that of the largest machine.
#include <chrono>
#include <map>

#include "common/text.h"
#include "game/poker/pay_table.h"
#include "game/poker/second_chance.h"
#include "platform/console.h"
#include "platform/cpus.h"
#include "tools/odds/tool.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int JackpotLineOf(char variant) {
  const PayTable* table = PayTableFor(variant);
  for (int l = 0; l < table->Lines; ++l)
    if (table->Line[l].FiveCoins == PayJackpot) return l + 1;
  return 1;
}

// What line `line` pays for `coins` coins with the jackpot at `jackpot`:
// the game's own amounts, or those of --paytable with the game's five-coin
// rules (the jackpot line pays the jackpot, a fixed five-coin amount stays
// unless one was given).
long long AmountFor(char variant, const PayOverride& pay, int line, int coins, long long jackpot) {
  if (!pay.Given) return LineAmount(variant, line, coins, jackpot);
  const PayLine& own = PayTableFor(variant)->Line[line - 1];
  if (coins == 5) {
    if (own.FiveCoins == PayJackpot) return jackpot;
    if (pay.FiveCoins[line - 1] >= 0) return pay.FiveCoins[line - 1];
    if (own.FiveCoins > 0) return own.FiveCoins;
  }
  return static_cast<long long>(coins) * pay.PerCoin[line - 1];
}

LineAmounts AmountsOf(const MachineReport& m, int coins) {
  LineAmounts a;
  a.Lines = m.Machine.Lines;
  for (int l = 0; l < a.Lines; ++l) a.Amount[l] = m.Amount[coins][l];
  return a;
}

bool SameAmounts(const LineAmounts& a, const LineAmounts& b) {
  if (a.Lines != b.Lines) return false;
  for (int l = 0; l < a.Lines; ++l)
    if (a.Amount[l] != b.Amount[l]) return false;
  return true;
}

// The second chance pays the royal, straight flush, flush and straight lines
// of the table; a royal on five coins pays half the jackpot.
SecondChanceBet SecondChanceBetOf(const MachineReport& m, int coins, long long jackpot) {
  SecondChanceBet bet;
  bet.Base = AmountsOf(m, coins);
  bet.Sc.Cost = coins;
  for (int line : {1, 2, 5, 6}) bet.Sc.Amount[line - 1] = m.Amount[coins][line - 1];
  if (SecondChanceWinsJackpot(1, coins)) bet.Sc.Amount[0] = SecondChanceAmount(1, coins, jackpot);
  return bet;
}

// The smallest jackpot at which f(jackpot) >= 0, for f nondecreasing; `eval`
// gives f and its slope (both over one positive denominator). Newton's steps
// from above, kept inside a bracket that every evaluation narrows.
long long SmallestJackpot(const std::function<void(long long, Wide&, Wide&)>& eval,
                          long long start) {
  long long lo = -1;        // f(lo) < 0, or below the range
  long long hi = -1;        // f(hi) >= 0; -1 while unknown
  long long j = start;
  for (int step = 0; step < 200; ++step) {
    Wide f = 0, slope = 0;
    eval(j, f, slope);
    long long next;
    if (f >= 0) {
      hi = j;
      if (hi == 0 || hi == lo + 1) return hi;
      // Below the tangent's root f can only be lower: aim there, or one below.
      next = slope > 0 ? j - static_cast<long long>(f / slope) : lo + 1;
      if (next >= hi) next = hi - 1;
    } else {
      lo = j;
      if (lo >= MaxJackpot) return -1;
      if (hi == lo + 1) return hi;
      if (slope > 0) {
        Wide up = (-f + slope - 1) / slope;  // the tangent's root, rounded up
        next = up > MaxJackpot ? MaxJackpot : j + static_cast<long long>(up);
      } else {
        next = j < MaxJackpot / 2 ? 2 * j + 1000 : MaxJackpot;
      }
      if (next > MaxJackpot) next = MaxJackpot;
    }
    if (next <= lo) next = lo + 1;
    if (hi >= 0 && next >= hi) next = lo + (hi - lo) / 2;
    if (hi >= 0 && (next <= lo || next >= hi)) return hi;
    j = next;
  }
  return hi;
}

struct TableGroup {
  int (*Judge)(const FiveCards&);
  int DeckSize;
  std::vector<size_t> Members;  // indexes into report.Machines
};

}  // namespace

void RunOdds(const OddsOptions& options, OddsReport& report) {
  double started = Now();
  report.Threads = options.Threads > 0 ? options.Threads : UsableCpuCount();
  int threads = report.Threads;
  long long jackpot = report.Jackpot;

  for (char v : options.Machines) {
    MachineReport m;
    m.Machine = MachineFor(v);
    const PayTable* table = PayTableFor(v);
    const PayOverride& pay = options.Pay[v - 'A'];
    m.Replaced = pay.Given;
    m.TopLine = JackpotLineOf(v);
    for (int l = 0; l < m.Machine.Lines; ++l) {
      m.Label[l] = WithoutTrailingBlanks(table->Line[l].Label);
      for (int coins = 1; coins <= 5; ++coins)
        m.Amount[coins][l] = AmountFor(v, pay, l + 1, coins, jackpot);
    }
    for (int coins = 2; coins <= 4; ++coins)
      for (int l = 0; l < m.Machine.Lines; ++l)
        if (m.Amount[coins][l] != coins * m.Amount[1][l]) m.SharedSolve = false;
    m.HasBreakEven = options.BreakEven;
    m.HasSecondChance = v == 'B';
    m.HasDoubleDown = v == 'F';
    report.Machines.push_back(m);
  }

  // Group the machines by judgement; machine B's offered column rides along.
  std::vector<TableGroup> groups;
  for (size_t i = 0; i < report.Machines.size(); ++i) {
    const OddsMachine& mach = report.Machines[i].Machine;
    bool placed = false;
    for (auto& g : groups)
      if (g.Judge == mach.Judge && g.DeckSize == mach.DeckSize) {
        g.Members.push_back(i);
        placed = true;
      }
    if (!placed) groups.push_back({mach.Judge, mach.DeckSize, {i}});
  }

  // The progress bar's shares: a table and its solve are the unit.
  double total = 0;
  for (const auto& g : groups) {
    total += 1.0;
    for (size_t i : g.Members) {
      const MachineReport& m = report.Machines[i];
      if (options.BreakEven) total += 2.0;
      if (m.HasSecondChance) total += options.BreakEven ? 40.0 : 8.0;
      if (m.HasDoubleDown && options.Simulate > 0)
        total += static_cast<double>(options.Simulate) / 2e6;
    }
  }
  ProgressStart(total, StderrIsTerminal() && !options.NoProgress);

  for (const auto& g : groups) {
    double groupStart = Now();
    OddsMachine judge = report.Machines[g.Members[0]].Machine;
    judge.Offered = nullptr;
    for (size_t i : g.Members)
      if (report.Machines[i].Machine.Offered != nullptr) judge.Offered = report.Machines[i].Machine.Offered;
    ProgressLabel(std::string("final hands of machine ") + judge.Variant);
    FinalHandTable table;
    BuildFinalHandTable(judge, threads, 0.6, table);
    std::vector<DealtClass> classes = DealtClasses(judge.DeckSize);

    // Every distinct amount vector of the group, solved in one pass.
    std::vector<LineAmounts> bets;
    std::map<std::pair<size_t, int>, size_t> which;
    for (size_t i : g.Members) {
      MachineReport& m = report.Machines[i];
      for (int coins = 1; coins <= 5; ++coins) {
        if (m.SharedSolve && coins > 1 && coins < 5) continue;
        LineAmounts a = AmountsOf(m, coins);
        size_t k = 0;
        while (k < bets.size() && !SameAmounts(bets[k], a)) ++k;
        if (k == bets.size()) bets.push_back(a);
        which[{i, coins}] = k;
      }
    }
    ProgressLabel(std::string("holds of machine ") + judge.Variant);
    std::vector<BetResult> solved = SolveHolds(table, classes, bets, threads, 0.4);
    for (size_t i : g.Members) {
      MachineReport& m = report.Machines[i];
      for (int l = 0; l <= MaxLines; ++l) m.Dealt[l] = table.Dealt[l];
      for (int coins = 1; coins <= 5; ++coins) {
        int from = (m.SharedSolve && coins > 1 && coins < 5) ? 1 : coins;
        m.Bet[coins] = solved[which[{i, from}]];
        m.Bet[coins].Amounts = AmountsOf(m, coins);
        if (from != coins) m.Bet[coins].ReturnNum *= coins;
      }
    }

    if (options.BreakEven) {
      // Machines that pay alike on five coins share the search.
      std::vector<std::pair<LineAmounts, long long>> found;
      for (size_t i : g.Members) {
        MachineReport& m = report.Machines[i];
        LineAmounts five = AmountsOf(m, 5);
        five.Amount[m.TopLine - 1] = 0;
        long long be = -2;
        for (auto& [a, value] : found)
          if (SameAmounts(a, five)) be = value;
        if (be == -2) {
          ProgressLabel(std::string("break-even jackpot of machine ") + m.Machine.Variant);
          int top = m.TopLine;
          be = SmallestJackpot(
              [&](long long j, Wide& f, Wide& slope) {
                LineAmounts a = five;
                a.Amount[top - 1] = j;
                BetResult r = SolveHolds(table, classes, {a}, threads, 0.25)[0];
                f = r.ReturnNum - 5 * r.Den;
                slope = r.LineNum[top];
              },
              jackpot);
          found.push_back({five, be});
        }
        m.BreakEven = be;
      }
    }

    for (size_t i : g.Members) {
      MachineReport& m = report.Machines[i];
      if (!m.HasSecondChance) continue;
      std::vector<Completable> finals = SecondChanceFinals(table, threads, 1.0);
      m.SecondChanceFinals = finals.size();
      ProgressLabel("machine B: holds with a second card");
      std::vector<SecondChanceBet> scBets = {SecondChanceBetOf(m, 1, jackpot),
                                             SecondChanceBetOf(m, 5, jackpot)};
      std::vector<SecondChanceResult> sc =
          SolveSecondChance(table, classes, finals, scBets, threads, 7.0);
      for (int coins = 1; coins <= 5; ++coins) {
        m.SecondChance[coins] = sc[coins == 5 ? 1 : 0];
        if (coins > 1 && coins < 5) {
          SecondChanceResult& r = m.SecondChance[coins];
          r.OptimumNum *= coins;
          r.BaseHoldsNum *= coins;
        }
      }
      if (!m.SharedSolve) {
        for (int coins = 2; coins <= 4; ++coins)
          m.SecondChance[coins] = SolveSecondChance(table, classes, finals,
                                                    {SecondChanceBetOf(m, coins, jackpot)},
                                                    threads, 0)[0];
      }
      if (options.BreakEven) {
        ProgressLabel("machine B: break-even jackpot with a second card");
        long long start = m.BreakEven >= 0 ? m.BreakEven : jackpot;
        m.SecondChanceBreakEven = SmallestJackpot(
            [&](long long j, Wide& f, Wide& slope) {
              SecondChanceBet bet = SecondChanceBetOf(m, 5, j);
              bet.Base.Amount[m.TopLine - 1] = j;
              SecondChanceResult r =
                  SolveSecondChance(table, classes, finals, {bet}, threads, 5.0)[0];
              f = 2 * (r.OptimumNum - 5 * r.Den);
              slope = 2 * r.BaseLineNum[1] + r.ScLineNum[1];
            },
            start);
      }
    }

    for (size_t i : g.Members) {
      MachineReport& m = report.Machines[i];
      if (!m.HasDoubleDown) continue;
      m.Gamble = CountDoubleDown();
      m.Shuffle = ExactShuffleOdds();
      if (options.Simulate > 0) {
        ProgressLabel("machine F: dealing gambles");
        m.Simulated = true;
        m.Seed = options.Seed;
        m.Simulation = SimulateDoubleDown(options.Simulate, options.Seed, threads,
                                          static_cast<double>(options.Simulate) / 2e6);
      }
    }
    double spent = Now() - groupStart;
    for (size_t i : g.Members) report.Machines[i].Seconds = spent / static_cast<double>(g.Members.size());
  }
  ProgressFinish();
  report.Seconds = Now() - started;
}
