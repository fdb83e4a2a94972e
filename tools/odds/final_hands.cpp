// For every set of up to four cards, the final hands containing it counted
// per pay line.
//
// The four-card sets are counted by judging the set with each card added,
// once per class of sets up to a change of suits; the smaller sets are pulled
// from the level above, so every thread writes only rows of its own: a
// k-set's hands are the (k+1)-sets' hands summed over the card added, each
// hand met 5 - k times.
#include <algorithm>

#include "tools/odds/odds.h"

namespace {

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

// The final hands holding each set of four cards, per line: the set plus any
// one card. The judgements see only which cards are in a hand, not their
// order or the names of the suits, so one member of each class of four-card
// sets is counted and its row copied to the others.
void CountFours(int threads, double weight, FinalHandTable& table) {
  int n = table.DeckSize;
  int columns = table.Columns;
  int lines = table.Lines;
  table.Count[4].assign(Binomial(n, 4) * columns, 0);
  const std::vector<DealtClass>& classes = CardSetClasses(n, 4);
  ParallelFor(classes.size(), threads, weight, [&](uint64_t begin, uint64_t end, int) {
    for (uint64_t ci = begin; ci < end; ++ci) {
      const DealtClass& cls = classes[ci];
      uint32_t sum[MaxLines + 1] = {};
      int hand[5];
      for (int c = 0; c < n; ++c) {
        if (std::find(cls.Card, cls.Card + 4, c) != cls.Card + 4) continue;
        // The five in ascending order.
        int k = 0;
        for (int i = 0; i < 4; ++i) {
          if (k == i && c < cls.Card[i]) hand[k++] = c;
          hand[k++] = cls.Card[i];
        }
        if (k == 4) hand[k++] = c;
        bool offered = false;
        int line = LineOfHand(table, hand, &offered);
        if (line > 0) ++sum[line - 1];
        if (columns > lines && offered) ++sum[lines];
      }
      ForEachMember(cls, 4, [&](uint32_t rank) {
        uint32_t* row = &table.Count[4][static_cast<uint64_t>(rank) * columns];
        for (int col = 0; col < columns; ++col) row[col] = sum[col];
      });
    }
  });
}

// The k-sets from the (k+1)-sets: each final hand holding a k-set is met
// once for each of its 5 - k cards outside it.
void CountLevel(int k, int threads, double weight, FinalHandTable& table) {
  int n = table.DeckSize;
  int columns = table.Columns;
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
        const uint32_t* row =
            &table.Count[k + 1][static_cast<uint64_t>(ins.RankWith(c, j)) * columns];
        for (int col = 0; col < columns; ++col) sum[col] += row[col];
      }
      uint32_t* out = &table.Count[k][rank * columns];
      for (int col = 0; col < columns; ++col) out[col] = sum[col] / static_cast<uint32_t>(5 - k);
      if (k > 0) NextSubset(t, k, n);
    }
  });
}

}  // namespace

int LineOfHand(const FinalHandTable& table, const int cards[5], bool* offered) {
  FiveCards five = FiveCardsOf(cards);
  if (offered != nullptr) *offered = table.Offered != nullptr && table.Offered(five);
  return table.Judge(five);
}

const int HoldOrder[32] = {31, 30, 29, 27, 23, 15, 28, 26, 25, 22, 21, 19, 14, 13, 11, 7,
                           24, 20, 18, 17, 12, 10, 9,  6,  5,  3,  16, 8,  4,  2,  1, 0};

void BuildFinalHandTable(const OddsMachine& machine, int threads, double weight,
                         FinalHandTable& table) {
  table.DeckSize = machine.DeckSize;
  table.Lines = machine.Lines;
  table.Columns = machine.Lines + (machine.Offered != nullptr ? 1 : 0);
  table.Judge = machine.Judge;
  table.Offered = machine.Offered;
  CountFours(threads, weight * 0.8, table);
  for (int k = 3; k >= 0; --k) CountLevel(k, threads, weight * 0.05, table);
  // The dealt hands per line: the final hands holding no card in particular.
  for (auto& d : table.Dealt) d = 0;
  uint64_t wins = 0;
  for (int l = 0; l < table.Lines; ++l) {
    table.Dealt[l + 1] = table.Count[0][l];
    wins += table.Count[0][l];
  }
  table.Dealt[0] = Binomial(table.DeckSize, 5) - wins;
  table.OfferedDealt = table.Columns > table.Lines ? table.Count[0][table.Lines] : 0;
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
      bool offered = false;
      int line = LineOfHand(table, cards, &offered);
      for (int col = 0; col < columns; ++col) n[mask][col] = 0;
      if (line > 0) n[mask][line - 1] = 1;
      if (columns > table.Lines && offered) n[mask][table.Lines] = 1;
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
