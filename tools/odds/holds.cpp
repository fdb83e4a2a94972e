// The best hold of every dealt hand, and the return it gives.
//
// All values of one dealt hand are put over one common denominator, the
// least common multiple M of the numbers of draws of the six hold sizes, so
// holds compare as whole numbers and sums never round.
#include <mutex>

#include "tools/odds/odds.h"

namespace {

uint64_t GcdU(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

std::vector<BetResult> SolveHolds(const FinalHandTable& table,
                                  const std::vector<DealtClass>& classes,
                                  const std::vector<LineAmounts>& bets, int threads,
                                  double weight) {
  int rest = table.DeckSize - 5;
  uint64_t m = 1;
  for (int d = 0; d <= 5; ++d) m = m / GcdU(m, Binomial(rest, d)) * Binomial(rest, d);
  int64_t scale[6];
  for (int d = 0; d <= 5; ++d) scale[d] = static_cast<int64_t>(m / Binomial(rest, d));
  int lines = table.Lines;
  int columns = table.Columns;
  size_t nb = bets.size();

  // What the final hands containing each set of cards pay together, per bet:
  // the inclusion-exclusion is linear, so a hold's value comes from these
  // alone and the line counts are needed only for the hold kept.
  // The bets of one set sit side by side, in one cache line.
  std::vector<int64_t> value[5];
  for (int k = 0; k < 5; ++k) {
    value[k].assign(Binomial(table.DeckSize, k) * nb, 0);
    ParallelFor(Binomial(table.DeckSize, k), threads, weight * 0.1,
                [&](uint64_t begin, uint64_t end, int) {
                  for (uint64_t r = begin; r < end; ++r) {
                    const uint32_t* row = &table.Count[k][r * columns];
                    for (size_t b = 0; b < nb; ++b) {
                      int64_t v = 0;
                      for (int l = 0; l < lines; ++l) v += bets[b].Amount[l] * row[l];
                      value[k][r * nb + b] = v;
                    }
                  }
                });
  }

  std::vector<std::vector<BetResult>> partial(static_cast<size_t>(std::max(1, threads)),
                                              std::vector<BetResult>(nb));
  ParallelFor(classes.size(), threads, weight * 0.9, [&](uint64_t begin, uint64_t end,
                                                         int thread) {
    std::vector<BetResult>& out = partial[static_cast<size_t>(thread)];
    uint32_t rank[32];
    int64_t ev[32];
    for (uint64_t ci = begin; ci < end; ++ci) {
      const DealtClass& cls = classes[ci];
      // Ranks of the 32 subsets: each adds its highest card to a smaller one.
      rank[0] = 0;
      for (int mask = 1; mask < 32; ++mask) {
        int high = 31 - __builtin_clz(static_cast<unsigned>(mask));
        rank[mask] = rank[mask ^ (1 << high)] +
                     ChooseTable[cls.Card[high]][__builtin_popcount(static_cast<unsigned>(mask))];
      }
      bool handOffered = false;
      int handLine = LineOfHand(table, cls.Card, &handOffered);
      for (size_t b = 0; b < nb; ++b) {
        const LineAmounts& amounts = bets[b];
        for (int mask = 0; mask < 31; ++mask)
          ev[mask] = value[__builtin_popcount(static_cast<unsigned>(mask))][rank[mask] * nb + b];
        ev[31] = handLine > 0 ? amounts.Amount[handLine - 1] : 0;
        for (int low = 1; low < 32; low <<= 1)
          for (int high = 0; high < 32; high += 2 * low)
            for (int mask = high; mask < high + low; ++mask) ev[mask] -= ev[mask | low];
        int best = -1;
        int64_t bestValue = 0;
        for (int mask : HoldOrder) {
          int64_t v = ev[mask] * scale[5 - __builtin_popcount(static_cast<unsigned>(mask))];
          if (best < 0 || v > bestValue) {
            best = mask;
            bestValue = v;
          }
        }
        // The kept hold's draws per line: the sets between it and the hand,
        // signed by the discards they add.
        int64_t n[MaxLines + 1] = {};
        int discards = 31 & ~best;
        for (int add = discards;; add = (add - 1) & discards) {
          int t = best | add;
          int sign = (__builtin_popcount(static_cast<unsigned>(add)) & 1) ? -1 : 1;
          if (t == 31) {
            if (handLine > 0) n[handLine - 1] += sign;
            if (columns > lines && handOffered) n[lines] += sign;
          } else {
            const uint32_t* row =
                &table.Count[__builtin_popcount(static_cast<unsigned>(t))]
                            [static_cast<uint64_t>(rank[t]) * columns];
            for (int col = 0; col < columns; ++col) n[col] += sign * static_cast<int64_t>(row[col]);
          }
          if (add == 0) break;
        }
        int d = 5 - __builtin_popcount(static_cast<unsigned>(best));
        Wide w = cls.Weight;
        BetResult& r = out[b];
        r.ReturnNum += w * bestValue;
        int64_t wins = 0;
        for (int l = 0; l < lines; ++l) {
          r.LineNum[l + 1] += w * n[l] * scale[d];
          wins += n[l];
        }
        r.LineNum[0] += w * (static_cast<int64_t>(Binomial(rest, d)) - wins) * scale[d];
        if (columns > lines) r.OfferedNum += w * n[lines] * scale[d];
      }
    }
  });

  std::vector<BetResult> results(nb);
  for (size_t b = 0; b < nb; ++b) {
    BetResult& r = results[b];
    r.Amounts = bets[b];
    r.Den = static_cast<Wide>(Binomial(table.DeckSize, 5)) * static_cast<Wide>(m);
    for (auto& p : partial) {
      r.ReturnNum += p[b].ReturnNum;
      for (int l = 0; l <= MaxLines; ++l) r.LineNum[l] += p[b].LineNum[l];
      r.OfferedNum += p[b].OfferedNum;
    }
  }
  return results;
}

std::string WideText(Wide value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-value)
                                 : static_cast<unsigned __int128>(value);
  std::string digits;
  while (u > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

std::string DecimalText(Wide num, Wide den, int decimals) {
  Wide scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Half up: floor((2 num scale + den) / (2 den)).
  Wide scaled = (2 * num * scale + den) / (2 * den);
  std::string whole = WideText(scaled / scale);
  if (decimals == 0) return whole;
  std::string frac = WideText(scaled % scale);
  while (static_cast<int>(frac.size()) < decimals) frac.insert(frac.begin(), '0');
  return whole + "." + frac;
}

Wide Gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    Wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

std::string FractionText(Wide num, Wide den) {
  Wide g = Gcd(num, den);
  if (g == 0) g = 1;
  return WideText(num / g) + "/" + WideText(den / g);
}

double WideRatio(Wide num, Wide den) {
  Wide g = Gcd(num, den);
  if (g == 0) g = 1;
  return static_cast<double>(num / g) / static_cast<double>(den / g);
}
