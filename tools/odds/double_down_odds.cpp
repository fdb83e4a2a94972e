// Machine F's gamble: the dealer's card against the card the player picks
// from four face-down ones, aces high, suits ignored.
//
// With a well-shuffled deck the pick does not matter: the player's card is
// any of the 51 cards left, so counting ordered pairs of distinct cards gives
// the odds exactly. The game's own shuffle (three passes of swaps with a
// position anywhere in the deck) is not perfectly even; the simulation deals
// gambles the way the game does and measures how far that goes.
#include <cmath>

#include "game/poker/cards.h"
#include "game/poker/double_down.h"
#include "tools/odds/odds.h"

namespace {

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

constexpr uint64_t Block = 1 << 16;

// xoshiro256**: a fast generator of good quality, enough for sampling (the
// game's own generator only matters through being uniform).
struct Xoshiro {
  uint64_t s[4];
  explicit Xoshiro(uint64_t seed) {
    for (auto& x : s) x = seed = SplitMix(seed);
  }
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t Next() {
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
  double operator()() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
};

// The game's shuffle: three passes, position j swapped with the position
// r = INT(RND x n + 1), which may be any of the n.
template <typename Rnd>
void Shuffle(int* deck, int n, Rnd& rnd) {
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 0; j < n; ++j) {
      int r = static_cast<int>(rnd() * n + 1);
      if (r > n) r = n;
      std::swap(deck[j], deck[r - 1]);
    }
  }
}

}  // namespace

DoubleDownOdds CountDoubleDown() {
  DoubleDownOdds odds;
  const std::string& deck = DeckFor('F');
  int n = static_cast<int>(deck.size() / 2);
  for (int dealer = 0; dealer < n; ++dealer) {
    int dv = GambleValue(deck[2 * dealer]);
    for (int player = 0; player < n; ++player) {
      if (player == dealer) continue;
      int pv = GambleValue(deck[2 * player]);
      ++odds.Pairs;
      if (pv > dv) {
        ++odds.Wins;
      } else if (pv == dv) {
        ++odds.Ties;
      } else {
        ++odds.Losses;
      }
    }
  }
  // Per dealer rank: the player's cards above and equal among the other 51.
  for (int v = 2; v <= 14; ++v) {
    int dealerCard = -1;
    for (int c = 0; c < n && dealerCard < 0; ++c)
      if (GambleValue(deck[2 * c]) == v) dealerCard = c;
    for (int c = 0; c < n; ++c) {
      if (c == dealerCard) continue;
      int pv = GambleValue(deck[2 * c]);
      if (pv > v) ++odds.Above[v];
      if (pv == v) ++odds.Equal[v];
    }
  }
  return odds;
}

void ShuffleCards(int* deck, int n, const std::function<double()>& rnd) { Shuffle(deck, n, rnd); }

DoubleDownSimulation SimulateDoubleDown(uint64_t trials, uint64_t seed, int threads,
                                        double weight) {
  const std::string& start = DeckFor('F');
  const int n = static_cast<int>(start.size() / 2);
  int value[MaxDeck];
  for (int c = 0; c < n; ++c) value[c] = GambleValue(start[2 * c]);
  uint64_t blocks = (trials + Block - 1) / Block;
  int workers = std::max(1, threads);
  std::vector<DoubleDownSimulation> partial(static_cast<size_t>(workers));
  // Each block of trials has its own generator, so the figures depend on the
  // seed only, not on the threads.
  ParallelFor(blocks, threads, weight, [&](uint64_t begin, uint64_t end, int thread) {
    DoubleDownSimulation& out = partial[static_cast<size_t>(thread)];
    for (uint64_t b = begin; b < end; ++b) {
      Xoshiro rnd(seed ^ SplitMix(b));
      uint64_t count = std::min(Block, trials - b * Block);
      int deck[MaxDeck];
      int shuffled[MaxDeck];
      for (uint64_t t = 0; t < count; ++t) {
        for (int c = 0; c < n; ++c) deck[c] = c;
        // One shuffle of the deck in its starting order.
        Shuffle(deck, n, rnd);
        for (int c = 0; c < n; ++c) shuffled[c] = deck[c];
        // The hand dealt from it and held whole; its five cards go back to
        // the end; the gamble's own shuffle; the gamble dealt.
        int rest[MaxDeck];
        for (int c = 0; c < n - 5; ++c) rest[c] = deck[c + 5];
        for (int c = 0; c < 5; ++c) rest[n - 5 + c] = deck[c];
        Shuffle(rest, n, rnd);
        const int* dealt[2] = {rest, shuffled};
        for (int s = 0; s < 2; ++s) {
          int dealer = value[dealt[s][0]];
          for (int pick = 0; pick < 4; ++pick) {
            int player = value[dealt[s][pick + 1]];
            ++out.Count[s][pick][player > dealer ? 0 : player == dealer ? 1 : 2];
          }
        }
      }
      out.Trials += count;
    }
  });
  DoubleDownSimulation total;
  for (const auto& p : partial) {
    total.Trials += p.Trials;
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 4; ++k)
        for (int o = 0; o < 3; ++o) total.Count[s][k][o] += p.Count[s][k][o];
  }
  return total;
}

namespace {

// P(the cards at positions u and v end at the positions asked), one swap
// step earlier: step j swaps position j with r, r uniform over the deck.
void StepBack(std::vector<double>& f, int n, int j) {
  std::vector<double> rowSum(static_cast<size_t>(n), 0.0), colSum(static_cast<size_t>(n), 0.0);
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      double x = f[static_cast<size_t>(u * n + v)];
      rowSum[static_cast<size_t>(u)] += x;
      colSum[static_cast<size_t>(v)] += x;
    }
  std::vector<double> g(f.size(), 0.0);
  double inv = 1.0 / n;
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      if (u == v) continue;
      double sum;
      if (u == j) {
        // The card at j goes to r (anywhere), the other moves only if r is
        // its place, to j.
        sum = colSum[static_cast<size_t>(v)] - f[static_cast<size_t>(v * n + v)] +
              f[static_cast<size_t>(v * n + j)];
      } else if (v == j) {
        sum = rowSum[static_cast<size_t>(u)] - f[static_cast<size_t>(u * n + u)] +
              f[static_cast<size_t>(j * n + u)];
      } else {
        // r = u or r = v moves one of them to j; any other r moves neither.
        sum = (n - 2) * f[static_cast<size_t>(u * n + v)] + f[static_cast<size_t>(j * n + v)] +
              f[static_cast<size_t>(u * n + j)];
      }
      g[static_cast<size_t>(u * n + v)] = sum * inv;
    }
  }
  f.swap(g);
}

void ShuffleBack(std::vector<double>& f, int n) {
  for (int pass = 2; pass >= 0; --pass)
    for (int j = n - 1; j >= 0; --j) StepBack(f, n, j);
}

}  // namespace

std::vector<double> ShuffleEndOdds(int n, int a, int b) {
  std::vector<double> f(static_cast<size_t>(n * n), 0.0);
  f[static_cast<size_t>(a * n + b)] = 1.0;
  ShuffleBack(f, n);
  return f;
}

ShuffleOdds ExactShuffleOdds() {
  ShuffleOdds odds;
  const std::string& start = DeckFor('F');
  const int n = static_cast<int>(start.size() / 2);
  std::vector<int> value(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) value[static_cast<size_t>(c)] = GambleValue(start[2 * c]);
  for (int pick = 0; pick < 4; ++pick) {
    // The dealer's card ends at position 1 (index 0), the player's at pick + 2.
    std::vector<double> f = ShuffleEndOdds(n, 0, pick + 1);
    std::vector<double> once = f;  // from the deck in its starting order
    // Before the gamble's shuffle the hand's five cards went from the front
    // to the end: a card at position y then was at y - 5 after.
    std::vector<double> g(f.size(), 0.0);
    for (int y1 = 0; y1 < n; ++y1)
      for (int y2 = 0; y2 < n; ++y2)
        g[static_cast<size_t>(y1 * n + y2)] =
            f[static_cast<size_t>(((y1 + n - 5) % n) * n + (y2 + n - 5) % n)];
    ShuffleBack(g, n);
    const std::vector<double>* from[2] = {&g, &once};
    for (int sc = 0; sc < 2; ++sc) {
      double p[3] = {0, 0, 0};
      for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
          if (u == v) continue;
          int dealer = value[static_cast<size_t>(u)], player = value[static_cast<size_t>(v)];
          p[player > dealer ? 0 : player == dealer ? 1 : 2] += (*from[sc])[static_cast<size_t>(u * n + v)];
        }
      for (int o = 0; o < 3; ++o) odds.P[sc][pick][o] = p[o];
    }
  }
  return odds;
}
