// Hand judgements per second: every five-card hand of each machine's deck,
// judged once per iteration (2,598,960 hands of 52 cards, 3,162,510 of 54).
#include <benchmark/benchmark.h>

#include <string>

#include "game/poker/cards.h"
#include "game/poker/evaluate.h"
#include "game/poker/second_chance.h"

namespace {

// Measures how fast the judging functions work by running each over every five-card combination of
// a deck. Each registered wrapper pairs a deck string with a judge, a plain function or a lambda,
// and hands both to one shared template. That template builds the hands in nested loops, sums the
// judge's results and reports the hand count, from which the library derives a rate.
template <typename Judge>
void Enumerate(benchmark::State& state, const std::string& deck, Judge judge) {
  // A card takes two characters, rank then suit, so a 104-character deck gives n = 52.
  int n = static_cast<int>(deck.size() / 2);
  long long hands = 0;
  for (auto _ : state) {
    long long sum = 0;
    FiveCards c{};
    for (int a = 0; a < n; ++a) {
      c.Rank[0] = deck[2 * a];
      c.Suit[0] = deck[2 * a + 1];
      // Starting one past the outer index yields each combination once: 0,1,2,3,4 is judged,
      // 1,0,2,3,4 is not.
      for (int b = a + 1; b < n; ++b) {
        c.Rank[1] = deck[2 * b];
        c.Suit[1] = deck[2 * b + 1];
        for (int d = b + 1; d < n; ++d) {
          c.Rank[2] = deck[2 * d];
          c.Suit[2] = deck[2 * d + 1];
          for (int e = d + 1; e < n; ++e) {
            c.Rank[3] = deck[2 * e];
            c.Suit[3] = deck[2 * e + 1];
            for (int f = e + 1; f < n; ++f) {
              c.Rank[4] = deck[2 * f];
              c.Suit[4] = deck[2 * f + 1];
              sum += judge(c);
              ++hands;
            }
          }
        }
      }
    }
    // Without a use of the sum the optimizer could drop the judging.
    benchmark::DoNotOptimize(sum);
  }
  // hands runs on over all iterations; the counter divides it back to one pass.
  state.SetItemsProcessed(hands);
  state.counters["hands"] = static_cast<double>(hands) / static_cast<double>(state.iterations());
}

void BM_JudgeNatural(benchmark::State& s) { Enumerate(s, StandardDeck, JudgeNatural); }
void BM_JudgeJokersWild(benchmark::State& s) { Enumerate(s, JokerDeck, JudgeJokersWild); }
void BM_JudgeDeucesWild(benchmark::State& s) { Enumerate(s, StandardDeck, JudgeDeucesWild); }
void BM_JudgeDeucesJokers(benchmark::State& s) { Enumerate(s, JokerDeck, JudgeDeucesJokers); }
void BM_JudgeHandE(benchmark::State& s) {
  Enumerate(s, JokerDeck, [](const FiveCards& c) { return JudgeHand('E', c); });
}
void BM_SecondChanceQualifies(benchmark::State& s) {
  Enumerate(s, StandardDeck, [](const FiveCards& c) { return SecondChanceQualifies(c) ? 1 : 0; });
}

BENCHMARK(BM_JudgeNatural)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeJokersWild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeDeucesWild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeDeucesJokers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeHandE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondChanceQualifies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
