// Every final hand judged once, and for every set of up to four cards the
// final hands containing it counted per pay line.
//
// The counts are pulled from the level above rather than pushed from each
// hand, so every thread writes only rows of its own: a k-set's hands are the
// (k+1)-sets' hands summed over the card added, each hand met 5 - k times.
#include "tools/odds/odds.h"

namespace {

constexpr uint8_t OfferedBit = 0x80;

// Ranks of T plus one card c, for every c not in T, without sorting: the
// cards of T below c keep their place, those above move up one.
struct Insertion {
  uint64_t Low[6];   // Low[j]: sum over the first j cards at their own place
  uint64_t High[6];  // High[j]: sum over cards j.. moved up one place
  void Prepare(const int* t, int k) {
    Low[0] = 0;
    for (int i = 0; i < k; ++i) Low[i + 1] = Low[i] + Binomial(t[i], i + 1);
    High[k] = 0;
    for (int i = k - 1; i >= 0; --i) High[i] = High[i + 1] + Binomial(t[i], i + 2);
  }
  uint32_t RankWith(int c, int j) const {
    return static_cast<uint32_t>(Low[j] + Binomial(c, j + 1) + High[j]);
  }
};

void JudgeAllHands(const OddsMachine& machine, int threads, double weight,
                   FinalHandTable& table) {
  int n = machine.DeckSize;
  table.LineOf.assign(Binomial(n, 5), 0);
  uint64_t tops = static_cast<uint64_t>(n - 4);
  ParallelFor(tops, threads, weight, [&](uint64_t begin, uint64_t end, int) {
    for (uint64_t item = begin; item < end; ++item) {
      // Largest top card first: its hands are the most.
      int top = n - 1 - static_cast<int>(item);
      uint64_t rank = Binomial(top, 5);
      int low[4] = {0, 1, 2, 3};
      int cards[5];
      cards[4] = top;
      do {
        for (int i = 0; i < 4; ++i) cards[i] = low[i];
        FiveCards five = FiveCardsOf(cards);
        int line = machine.Judge(five);
        uint8_t code = static_cast<uint8_t>(line);
        if (machine.Offered != nullptr && machine.Offered(five)) code |= OfferedBit;
        table.LineOf[rank++] = code;
      } while (NextSubset(low, 4, top));
    }
  });
}

void CountLevel(int k, int threads, double weight, FinalHandTable& table) {
  int n = table.DeckSize;
  int columns = table.Columns;
  int lines = table.Lines;
  uint64_t sets = Binomial(n, k);
  table.Count[k].assign(sets * columns, 0);
  ParallelFor(sets, threads, weight, [&](uint64_t begin, uint64_t end, int) {
    int t[5];
    SubsetOfRank(static_cast<uint32_t>(begin), k, t);
    Insertion ins;
    uint32_t sum[MaxLines + 1];
    for (uint64_t rank = begin; rank < end; ++rank) {
      ins.Prepare(t, k);
      for (int col = 0; col < columns; ++col) sum[col] = 0;
      int j = 0;
      for (int c = 0; c < n; ++c) {
        if (j < k && t[j] == c) {
          ++j;
          continue;
        }
        uint32_t above = ins.RankWith(c, j);
        if (k == 4) {
          uint8_t code = table.LineOf[above];
          int line = code & 0x7F;
          if (line > 0) ++sum[line - 1];
          if (columns > lines && (code & OfferedBit)) ++sum[lines];
        } else {
          const uint32_t* row = &table.Count[k + 1][static_cast<uint64_t>(above) * columns];
          for (int col = 0; col < columns; ++col) sum[col] += row[col];
        }
      }
      uint32_t* out = &table.Count[k][rank * columns];
      uint32_t times = static_cast<uint32_t>(k == 4 ? 1 : 5 - k);
      for (int col = 0; col < columns; ++col) out[col] = sum[col] / times;
      if (k > 0) NextSubset(t, k, n);
    }
  });
}

}  // namespace

const int HoldOrder[32] = {31, 30, 29, 27, 23, 15, 28, 26, 25, 22, 21, 19, 14, 13, 11, 7,
                           24, 20, 18, 17, 12, 10, 9,  6,  5,  3,  16, 8,  4,  2,  1, 0};

void BuildFinalHandTable(const OddsMachine& machine, int threads, double weight,
                         FinalHandTable& table) {
  table.DeckSize = machine.DeckSize;
  table.Lines = machine.Lines;
  table.Columns = machine.Lines + (machine.Offered != nullptr ? 1 : 0);
  JudgeAllHands(machine, threads, weight * 0.6, table);
  for (int k = 4; k >= 0; --k) CountLevel(k, threads, weight * (k == 4 ? 0.3 : 0.025), table);
  for (auto& d : table.Dealt) d = 0;
  table.OfferedDealt = 0;
  for (uint8_t code : table.LineOf) {
    ++table.Dealt[code & 0x7F];
    if (code & OfferedBit) ++table.OfferedDealt;
  }
}

void HoldCounts(const FinalHandTable& table, const int cards[5], int32_t n[32][MaxLines + 1]) {
  int columns = table.Columns;
  for (int mask = 0; mask < 32; ++mask) {
    int kept[5];
    int k = 0;
    for (int i = 0; i < 5; ++i)
      if (mask & (1 << i)) kept[k++] = cards[i];
    uint32_t rank = SubsetRank(kept, k);
    if (k == 5) {
      uint8_t code = table.LineOf[rank];
      for (int col = 0; col < columns; ++col) n[mask][col] = 0;
      int line = code & 0x7F;
      if (line > 0) n[mask][line - 1] = 1;
      if (columns > table.Lines && (code & OfferedBit)) n[mask][table.Lines] = 1;
    } else {
      const uint32_t* row = &table.Count[k][static_cast<uint64_t>(rank) * columns];
      for (int col = 0; col < columns; ++col) n[mask][col] = static_cast<int32_t>(row[col]);
    }
  }
  // From "contains the kept cards" to "contains the kept cards and none of
  // the discards": subtract, card by card, the hands that hold the discard.
  for (int bit = 0; bit < 5; ++bit) {
    int b = 1 << bit;
    for (int mask = 0; mask < 32; ++mask) {
      if (mask & b) continue;
      for (int col = 0; col < columns; ++col) n[mask][col] -= n[mask | b][col];
    }
  }
}
