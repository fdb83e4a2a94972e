// The odds solver's speed: all six machines at all five bets, and machine
// B's second-chance value on its own. Prints the figures and where the time
// goes. Usage: odds_bench [threads] (default 2).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/poker/pay_table.h"
#include "tools/odds/odds.h"
#include "tools/odds/tool.h"

namespace {

// Times the odds solver at several levels and prints the results as text. It first runs the whole
// tool in one call, then solves each machine stage by stage: judge the final hands into a table,
// list the dealt classes, solve the holds from both. After that come a single-threaded run, the
// second-chance solver fed by the same kind of table and classes, and the gamble, counted and
// simulated. Readings of one clock are subtracted around each stage.
double Now() {
  // The steady clock never steps back, so the difference of two readings is a true duration; one
  // reading alone has no meaning.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// On Linux ru_maxrss is in kilobytes, hence the 1024. It is the high-water mark of the whole
// process and never falls, so a later figure includes the peaks of earlier sections even after
// their tables are freed.
double PeakMegabytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

LineAmounts Amounts(char variant, int coins, long long jackpot) {
  LineAmounts a;
  a.Lines = PayTableFor(variant)->Lines;
  for (int l = 1; l <= a.Lines; ++l) a.Amount[l - 1] = LineAmount(variant, l, coins, jackpot);
  return a;
}

// Wall-clock seconds per stage, starting at zero so that main can add up the machines in one of
// these.
struct Split {
  double Judge = 0, Classes = 0, Solve = 0;
};

// One machine the way the solver's pieces run, each timed.
Split SolveMachine(char variant, int threads, long long jackpot, bool print) {
  Split t;
  OddsMachine m = MachineFor(variant);
  double t0 = Now();
  FinalHandTable table;
  BuildFinalHandTable(m, threads, 0, table);
  double t1 = Now();
  std::vector<DealtClass> classes = DealtClasses(m.DeckSize);
  double t2 = Now();
  // The order of the two bets fixes the results: r[0] is the one-coin bet, r[1] the five-coin bet.
  // The table and the classes must both be ready before this step.
  std::vector<BetResult> r =
      SolveHolds(table, classes, {Amounts(variant, 1, jackpot), Amounts(variant, 5, jackpot)},
                 threads, 0);
  double t3 = Now();
  t.Judge = t1 - t0;
  t.Classes = t2 - t1;
  t.Solve = t3 - t2;
  if (print) {
    // The return is for the whole bet, so the five-coin figure is also divided by 5 to give a
    // share of the money staked: 4.9 coins back on 5 prints as 98%.
    std::printf("  %c %-16s %9s%% %9s%%   %6.3f %6.3f %6.3f   %6.3f s\n", variant,
                m.Name.c_str(), DecimalText(r[0].ReturnNum * 100, r[0].Den, 4).c_str(),
                DecimalText(r[1].ReturnNum * 100, r[1].Den * 5, 4).c_str(), t.Judge, t.Classes,
                t.Solve, t3 - t0);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = argc > 1 ? std::atoi(argv[1]) : 2;
  const long long jackpot = StartingJackpot;  // the jackpot of a new file
  std::printf("odds_bench: %d threads, jackpot %lld\n\n", threads, jackpot);

  // The tool's own run of all six machines at all five bets, as a sysop
  // starts it (A, B and F share one table and one solve), second chance aside.
  std::printf("The tool's run, all six machines, all five bets (no second chance):\n");
  {
    OddsOptions options;
    options.Machines = "ACDEF";
    options.Threads = threads;
    options.NoProgress = true;
    OddsReport report;
    // The jackpot goes in through the report, so it must be set before the run.
    report.Jackpot = jackpot;
    double t0 = Now();
    RunOdds(options, report);
    double spent = Now() - t0;
    std::printf("  machines A C D E F (B's base game is A's): %.3f s, peak memory %.0f MB\n\n",
                spent, PeakMegabytes());
  }

  std::printf("Each machine on its own (B's base game solved like A):\n");
  std::printf("  machine              1-4 coins    5 coins    judge classes  solve    total\n");
  Split sum;
  double all0 = Now();
  // The std::string leaves out the literal's closing zero byte, which a loop over the bare literal
  // would pass on as a seventh machine.
  for (char v : std::string("ABCDEF")) {
    Split s = SolveMachine(v, threads, jackpot, true);
    sum.Judge += s.Judge;
    sum.Classes += s.Classes;
    sum.Solve += s.Solve;
  }
  // This span also covers printing the rows and looking up the pay amounts, so it comes out
  // slightly above the sum of the three stages.
  double all = Now() - all0;
  std::printf("  all six: %.3f s (judging and counting final hands %.3f, classes %.3f, holds %.3f)\n",
              all, sum.Judge, sum.Classes, sum.Solve);
  std::printf("  peak memory so far %.0f MB\n\n", PeakMegabytes());

  std::printf("One core, one table (machine A):\n");
  {
    // With one thread the times show the work itself, to set against machine A's row above.
    Split s = SolveMachine('A', 1, jackpot, false);
    std::printf("  judge and count %.3f s, classes %.3f s, holds of both bets %.3f s: %.3f s\n\n",
                s.Judge, s.Classes, s.Solve, s.Judge + s.Classes + s.Solve);
  }

  std::printf("Machine B's second chance (exact optimum over holds and purchases):\n");
  {
    OddsMachine m = MachineFor('B');
    double t0 = Now();
    FinalHandTable table;
    BuildFinalHandTable(m, threads, 0, table);
    std::vector<DealtClass> classes = DealtClasses(52);
    // Taken after the classes too, so the time printed as "table" includes them.
    double t1 = Now();
    std::vector<Completable> finals = SecondChanceFinals(table, threads, 0);
    double t2 = Now();
    std::vector<SecondChanceBet> bets(2);
    for (int b = 0; b < 2; ++b) {
      // Index 0 is the one-coin bet and index 1 the five-coin bet; the second chance costs as much
      // as the bet itself.
      int coins = b == 0 ? 1 : 5;
      bets[b].Base = Amounts('B', coins, jackpot);
      bets[b].Sc.Cost = coins;
      for (int line : {1, 2, 5, 6}) bets[b].Sc.Amount[line - 1] = LineAmount('B', line, coins, jackpot);
      if (coins == 5) bets[b].Sc.Amount[0] = jackpot / 2;
    }
    std::vector<SecondChanceResult> r = SolveSecondChance(table, classes, finals, bets, threads, 0);
    double t3 = Now();
    // Both pairs share a denominator per bet, so their gap is what is lost by keeping machine A's
    // holds.
    std::printf("  return %s%% (1-4 coins), %s%% (5 coins); holding as on A: %s%%, %s%%\n",
                DecimalText(r[0].OptimumNum * 100, r[0].Den, 4).c_str(),
                DecimalText(r[1].OptimumNum * 100, r[1].Den * 5, 4).c_str(),
                DecimalText(r[0].BaseHoldsNum * 100, r[0].Den, 4).c_str(),
                DecimalText(r[1].BaseHoldsNum * 100, r[1].Den * 5, 4).c_str());
    std::printf("  %zu completable final hands, %llu groups (5 coins)\n", finals.size(),
                static_cast<unsigned long long>(r[1].Groups));
    std::printf("  table %.3f s, completable hands %.3f s, holds of both bets %.3f s: %.3f s\n",
                t1 - t0, t2 - t1, t3 - t2, t3 - t0);
    std::printf("  peak memory %.0f MB\n\n", PeakMegabytes());
  }

  std::printf("Machine F's gamble:\n");
  {
    double t0 = Now();
    DoubleDownOdds g = CountDoubleDown();
    double t1 = Now();
    DoubleDownSimulation s = SimulateDoubleDown(2000000, 1, threads, 0);
    double t2 = Now();
    std::printf("  counted: win %llu tie %llu loss %llu of %llu pairs (%.6f s)\n",
                static_cast<unsigned long long>(g.Wins), static_cast<unsigned long long>(g.Ties),
                static_cast<unsigned long long>(g.Losses), static_cast<unsigned long long>(g.Pairs),
                t1 - t0);
    // The rate uses the trials the simulation reports, not the number asked for.
    std::printf("  simulated: %llu gambles in %.3f s (%.0f per second)\n",
                static_cast<unsigned long long>(s.Trials), t2 - t1,
                static_cast<double>(s.Trials) / (t2 - t1));
  }
  return 0;
}
