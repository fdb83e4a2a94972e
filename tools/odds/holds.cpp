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

  std::vector<std::vector<BetResult>> partial(static_cast<size_t>(std::max(1, threads)),
                                              std::vector<BetResult>(nb));
  ParallelFor(classes.size(), threads, weight, [&](uint64_t begin, uint64_t end, int thread) {
    std::vector<BetResult>& out = partial[static_cast<size_t>(thread)];
    int32_t n[32][MaxLines + 1];
    for (uint64_t ci = begin; ci < end; ++ci) {
      const DealtClass& cls = classes[ci];
      HoldCounts(table, cls.Card, n);
      for (size_t b = 0; b < nb; ++b) {
        const LineAmounts& amounts = bets[b];
        int best = -1;
        int64_t bestValue = 0;
        for (int mask : HoldOrder) {
          int64_t ev = 0;
          for (int l = 0; l < lines; ++l) ev += amounts.Amount[l] * n[mask][l];
          int64_t value = ev * scale[5 - __builtin_popcount(mask)];
          if (best < 0 || value > bestValue) {
            best = mask;
            bestValue = value;
          }
        }
        int d = 5 - __builtin_popcount(best);
        Wide w = cls.Weight;
        BetResult& r = out[b];
        r.ReturnNum += w * bestValue;
        int64_t wins = 0;
        for (int l = 0; l < lines; ++l) {
          r.LineNum[l + 1] += w * n[best][l] * scale[d];
          wins += n[best][l];
        }
        r.LineNum[0] += w * (static_cast<int64_t>(Binomial(rest, d)) - wins) * scale[d];
        if (columns > lines) r.OfferedNum += w * n[best][lines] * scale[d];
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
