// Machine B: what the second-chance card is worth to a player who buys it
// exactly when it pays, and holds knowing that.
//
// After the draw the player has seen the dealt hand and the drawn cards; the
// card bought comes from the other 47 - d (d discards). Of a final hand F
// whose card p is replaced, G = F - p, a card c pays paySC(G + c); summed
// over the unseen cards that is A - B: A over every card outside F, B over
// the discards D. Buying is worth max(0, A - B - cost (47 - d)) / (47 - d).
// The max makes a hold's value nonlinear in its draws, so subset counts
// cannot give it. But the final hands where buying can pay at all are few
// and share their G: grouped by G (and the cards completing it), one pass
// over the groups values all 32 holds of a dealt hand exactly, since a group
// reaches hold S either with G meeting the hand in S and p drawn, or with p
// itself kept.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/poker/second_chance.h"
#include "tools/odds/odds.h"

namespace {

constexpr int Slots = 4;                       // the lines a purchase can pay
constexpr int SlotLine[Slots] = {1, 2, 5, 6};  // royal, straight flush, flush, straight

int SlotOf(int line) {
  for (int s = 0; s < Slots; ++s)
    if (SlotLine[s] == line) return s;
  return -1;
}

uint64_t MaskOf(const int* cards, int k) {
  uint64_t m = 0;
  for (int i = 0; i < k; ++i) m |= uint64_t{1} << cards[i];
  return m;
}

Completable CompletableOf(const int cards[5]) {
  Completable f;
  FiveCards five = FiveCardsOf(cards);
  int p = SecondChancePosition(five) - 1;
  f.Replaced = cards[p];
  f.Stay = MaskOf(cards, 5) & ~(uint64_t{1} << cards[p]);
  for (auto& x : f.Completes) x = 0;
  uint64_t hand = MaskOf(cards, 5);
  int replaced[5] = {cards[0], cards[1], cards[2], cards[3], cards[4]};
  for (int c = 0; c < 52; ++c) {
    if (hand & (uint64_t{1} << c)) continue;
    replaced[p] = c;
    int line = SecondChanceLine(FiveCardsOf(replaced));
    if (line == 0) continue;
    int slot = SlotOf(line);
    if (slot < 0) {
      std::fprintf(stderr,
                   "dravlen-odds: a second-chance card paid line %d, not one of 1, 2, 5, 6\n",
                   line);
      std::exit(3);
    }
    f.Completes[slot] |= uint64_t{1} << c;
  }
  return f;
}

}  // namespace

std::vector<Completable> SecondChanceFinals(const FinalHandTable& table, int threads,
                                           double weight) {
  // One member of each class of hands up to a change of suits is worked out
  // by the game's rules and carried to the others by renaming the suits; a
  // member whose replaced card (chosen by the game's rule on its own cards)
  // is not the renamed one is worked out afresh.
  static const int Perms[24][4] = {
      {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
      {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
      {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
      {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0}};
  const std::vector<DealtClass>& classes = DealtClasses(table.DeckSize);
  std::vector<std::vector<Completable>> found(static_cast<size_t>(std::max(1, threads)));
  ParallelFor(classes.size(), threads, weight, [&](uint64_t begin, uint64_t end, int thread) {
    std::vector<Completable>& out = found[static_cast<size_t>(thread)];
    for (uint64_t ci = begin; ci < end; ++ci) {
      const DealtClass& cls = classes[ci];
      bool offered = false;
      LineOfHand(table, cls.Card, &offered);
      if (!offered) continue;
      Completable first = CompletableOf(cls.Card);
      bool any = false;
      for (uint64_t x : first.Completes) any = any || x != 0;
      if (!any) continue;
      uint64_t seen[24];
      int seenCount = 0;
      for (const auto& perm : Perms) {
        // perm[t] is the old suit that becomes suit t.
        auto rename = [&](uint64_t mask) {
          uint64_t renamed = 0;
          for (int t = 0; t < 4; ++t) renamed |= ((mask >> (13 * perm[t])) & 0x1FFF) << (13 * t);
          return renamed;
        };
        uint64_t hand = rename(MaskOf(cls.Card, 5));
        if (std::find(seen, seen + seenCount, hand) != seen + seenCount) continue;
        seen[seenCount++] = hand;
        int cards[5];
        int n = 0;
        for (uint64_t m = hand; m != 0; m &= m - 1) cards[n++] = __builtin_ctzll(m);
        int p = SecondChancePosition(FiveCardsOf(cards)) - 1;
        uint64_t replaced = rename(uint64_t{1} << first.Replaced);
        if ((uint64_t{1} << cards[p]) != replaced) {
          Completable own = CompletableOf(cards);
          if ((own.Completes[0] | own.Completes[1] | own.Completes[2] | own.Completes[3]) != 0)
            out.push_back(own);
          continue;
        }
        Completable f;
        f.Stay = rename(first.Stay);
        f.Replaced = cards[p];
        for (int slot = 0; slot < Slots; ++slot) f.Completes[slot] = rename(first.Completes[slot]);
        out.push_back(f);
      }
    }
  });
  std::vector<Completable> all;
  for (auto& part : found) all.insert(all.end(), part.begin(), part.end());
  return all;
}

namespace {

int64_t PayOf(const uint64_t completes[Slots], uint64_t within, const SecondChanceAmounts& sc) {
  int64_t sum = 0;
  for (int s = 0; s < Slots; ++s)
    sum += __builtin_popcountll(completes[s] & within) * sc.Amount[SlotLine[s] - 1];
  return sum;
}

// Final hands with the same cards staying and the same completing cards,
// which differ only in the card replaced (one bit of Replaced each).
struct Group {
  uint64_t Stay;
  uint64_t Replaced;
  uint64_t Completes[Slots];
  uint64_t AnyCompletes;  // the union of Completes
  int64_t A;              // what the completing cards pay together
  int64_t LeastPay;       // what the cheapest completing card pays
};

bool SameGroup(const Completable& a, const Completable& b) {
  if (a.Stay != b.Stay) return false;
  for (int s = 0; s < Slots; ++s)
    if (a.Completes[s] != b.Completes[s]) return false;
  return true;
}

// The groups where buying can pay for this bet (at most 47 - 5 cards are
// unseen, so a group whose cards pay at most 42 times the price never does),
// and per card the groups it kills: those where one completing card among the
// discards already leaves nothing worth buying. A completing card is never in
// G, so it is discarded whenever it is in the dealt hand, whatever the hold.
// What some final hands bring to one hold: the sum of their gains, how many
// they are, and the unseen cards they complete per line.
struct Sums {
  int64_t Gain = 0, Bought = 0, Completed[Slots] = {};
  void Add(int64_t finals, int64_t gain, const uint64_t completes[Slots], uint64_t within) {
    Gain += finals * gain;
    Bought += finals;
    for (int s = 0; s < Slots; ++s) Completed[s] += finals * __builtin_popcountll(completes[s] & within);
  }
};

// Groups whose four cards and completing cards all lie in one suit meet
// nothing and lose nothing in a dealt hand without that suit: there they are
// worth the same whatever the hand, but for which of its cards they replace.
// Their sums stand in for them in such hands.
struct PureSums {
  Sums Drawn;           // every replaced card drawn, no hold kept
  Sums DrawnOf[52];     // the part of Drawn with this card replaced
  Sums KeptOf[52];      // this card kept and replaced
};

struct GroupSet {
  std::vector<Group> Group_;
  size_t Words = 0;
  std::vector<uint64_t> KilledBy;  // 52 bitsets of Words words
  std::vector<uint64_t> Pure[4];   // by suit, bitsets of Words words
  PureSums PureSum[4];
};

constexpr uint64_t SuitCards(int suit) { return ((uint64_t{1} << 13) - 1) << (13 * suit); }

std::vector<Group> GroupsOf(std::vector<Completable> all, const SecondChanceAmounts& sc) {
  std::sort(all.begin(), all.end(), [](const Completable& a, const Completable& b) {
    if (a.Stay != b.Stay) return a.Stay < b.Stay;
    for (int s = 0; s < Slots; ++s)
      if (a.Completes[s] != b.Completes[s]) return a.Completes[s] < b.Completes[s];
    return a.Replaced < b.Replaced;
  });
  std::vector<Group> groups;
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    Group g;
    g.Stay = all[i].Stay;
    g.Replaced = 0;
    g.AnyCompletes = 0;
    g.LeastPay = -1;
    for (int s = 0; s < Slots; ++s) {
      g.Completes[s] = all[i].Completes[s];
      g.AnyCompletes |= g.Completes[s];
      int64_t pay = sc.Amount[SlotLine[s] - 1];
      if (g.Completes[s] != 0 && (g.LeastPay < 0 || pay < g.LeastPay)) g.LeastPay = pay;
    }
    while (j < all.size() && SameGroup(all[i], all[j]))
      g.Replaced |= uint64_t{1} << all[j++].Replaced;
    g.A = PayOf(g.Completes, ~uint64_t{0}, sc);
    if (g.A - sc.Cost * 42 > 0) groups.push_back(g);
    i = j;
  }
  return groups;
}

GroupSet GroupsFor(const std::vector<Completable>& all, const SecondChanceAmounts& sc) {
  GroupSet set;
  set.Group_ = GroupsOf(all, sc);
  set.Words = (set.Group_.size() + 63) / 64;
  set.KilledBy.assign(52 * set.Words, 0);
  for (size_t i = 0; i < set.Group_.size(); ++i) {
    const Group& g = set.Group_[i];
    if (g.A - sc.Cost * 42 - g.LeastPay > 0) continue;
    for (uint64_t m = g.AnyCompletes; m != 0; m &= m - 1)
      set.KilledBy[static_cast<size_t>(__builtin_ctzll(m)) * set.Words + i / 64] |= uint64_t{1}
                                                                                   << (i % 64);
  }
  for (int suit = 0; suit < 4; ++suit) {
    set.Pure[suit].assign(set.Words, 0);
    PureSums& sum = set.PureSum[suit];
    for (size_t i = 0; i < set.Group_.size(); ++i) {
      const Group& g = set.Group_[i];
      if (((g.Stay | g.AnyCompletes) & ~SuitCards(suit)) != 0) continue;
      set.Pure[suit][i / 64] |= uint64_t{1} << (i % 64);
      int64_t drawn = g.A - sc.Cost * 42;  // nothing kept: 42 unseen
      if (drawn <= 0) continue;
      sum.Drawn.Add(__builtin_popcountll(g.Replaced), drawn, g.Completes, ~uint64_t{0});
      int64_t kept = drawn - sc.Cost;      // the replaced card kept: 43 unseen
      for (uint64_t m = g.Replaced; m != 0; m &= m - 1) {
        int x = __builtin_ctzll(m);
        sum.DrawnOf[x].Add(1, drawn, g.Completes, ~uint64_t{0});
        if (kept > 0) sum.KeptOf[x].Add(1, kept, g.Completes, ~uint64_t{0});
      }
    }
  }
  return set;
}

// Walks the groups that reach a hold of this dealt hand with a purchase
// that pays: fn(group, kept cards, final hands, gain per final hand, discards).
// A group reaches the hold of the cards of G in the hand with its replaced
// card drawn, and one more hold per replaced card that is in the hand.
// The pure groups of the suits missing from the hand come as sums:
// sum(kept cards, sums).
template <typename Fn, typename SumFn>
void ForPayingGroups(const GroupSet& set, uint64_t hand, const SecondChanceAmounts& sc,
                     uint64_t only, Fn&& fn, SumFn&& sum) {
  int64_t price[6];
  for (int k = 0; k <= 5; ++k) price[k] = sc.Cost * (42 + k);
  int64_t slotPay[Slots];
  for (int s = 0; s < Slots; ++s) slotPay[s] = sc.Amount[SlotLine[s] - 1];
  int cards[5];
  int n = 0;
  for (uint64_t m = hand; m != 0; m &= m - 1) cards[n++] = __builtin_ctzll(m);
  bool missing[4];
  for (int suit = 0; suit < 4; ++suit) {
    missing[suit] = (hand & SuitCards(suit)) == 0;
    if (!missing[suit]) continue;
    const PureSums& ps = set.PureSum[suit];
    if (only == hand || only == 0) {
      Sums none = ps.Drawn;
      for (int i = 0; i < n; ++i) {
        const Sums& less = ps.DrawnOf[cards[i]];
        none.Gain -= less.Gain;
        none.Bought -= less.Bought;
        for (int s = 0; s < Slots; ++s) none.Completed[s] -= less.Completed[s];
      }
      if (none.Bought > 0) sum(uint64_t{0}, none);
    }
    for (int i = 0; i < n; ++i) {
      uint64_t card = uint64_t{1} << cards[i];
      if ((only == hand || only == card) && ps.KeptOf[cards[i]].Bought > 0)
        sum(card, ps.KeptOf[cards[i]]);
    }
  }
  for (size_t word = 0; word < set.Words; ++word) {
    uint64_t alive = ~uint64_t{0};
    for (int i = 0; i < n; ++i) alive &= ~set.KilledBy[static_cast<size_t>(cards[i]) * set.Words + word];
    for (int suit = 0; suit < 4; ++suit)
      if (missing[suit]) alive &= ~set.Pure[suit][word];
    if (word + 1 == set.Words && set.Group_.size() % 64 != 0)
      alive &= (uint64_t{1} << (set.Group_.size() % 64)) - 1;
    for (; alive != 0; alive &= alive - 1) {
    const Group& g = set.Group_[word * 64 + static_cast<size_t>(__builtin_ctzll(alive))];
    uint64_t meet = g.Stay & hand;
    if (meet & ~only) continue;
    int k = __builtin_popcountll(meet);
    // The replaced cards complete nothing, so the discards' pay B is the same
    // whether the replaced card was drawn or kept.
    int64_t gain = g.A - price[k];
    if (gain <= 0) continue;
    uint64_t discards = hand & ~meet;
    uint64_t lost = g.AnyCompletes & discards;
    if (lost != 0) {
      // Each completing card among the discards costs at least LeastPay.
      if (gain - g.LeastPay * __builtin_popcountll(lost) <= 0) continue;
      for (int s = 0; s < Slots; ++s)
        gain -= __builtin_popcountll(g.Completes[s] & discards) * slotPay[s];
      if (gain <= 0) continue;
    }
    int64_t drawn = __builtin_popcountll(g.Replaced & ~hand);
    if (drawn > 0 && (only == hand || meet == only)) fn(g, meet, drawn, gain, discards);
    int64_t keptGain = gain - sc.Cost;  // one unseen card fewer
    if (keptGain <= 0) continue;
    for (uint64_t kept = g.Replaced & hand & only; kept != 0; kept &= kept - 1) {
      uint64_t card = kept & (~kept + 1);
      if (only != hand && (meet | card) != only) continue;
      fn(g, meet | card, 1, keptGain, discards & ~card);
    }
    }
  }
}

// The 32 holds of one dealt hand valued exactly: per hold the sum over its
// draws of max(0, A - B - cost U), with U = 47 - d unseen cards.
void ValueHolds(const GroupSet& groups, const int cards[5],
                const SecondChanceAmounts& sc, int64_t gains[32]) {
  for (int m = 0; m < 32; ++m) gains[m] = 0;
  uint64_t hand = MaskOf(cards, 5);
  uint8_t bitOf[64] = {};
  for (int i = 0; i < 5; ++i) bitOf[cards[i]] = static_cast<uint8_t>(1 << i);
  auto maskOf = [&](uint64_t kept) {
    int mask = 0;
    for (uint64_t m = kept; m != 0; m &= m - 1) mask |= bitOf[__builtin_ctzll(m)];
    return mask;
  };
  ForPayingGroups(
      groups, hand, sc, hand,
      [&](const Group&, uint64_t kept, int64_t finals, int64_t gain, uint64_t) {
        gains[maskOf(kept)] += finals * gain;
      },
      [&](uint64_t kept, const Sums& s) { gains[maskOf(kept)] += s.Gain; });
}

// Of one hold: the final hands where buying pays, and the unseen cards they
// complete per line.
struct HoldPurchases {
  int64_t Bought = 0;
  int64_t Completed[Slots] = {};
};

HoldPurchases PurchasesOf(const GroupSet& groups, const int cards[5], int mask,
                          const SecondChanceAmounts& sc) {
  HoldPurchases out;
  uint64_t hand = MaskOf(cards, 5);
  uint64_t kept = 0;
  for (int i = 0; i < 5; ++i)
    if (mask & (1 << i)) kept |= uint64_t{1} << cards[i];
  // `only` equal to the hand means every hold; the hold of all five cards
  // is asked for as such.
  auto each = [&](const Group& g, uint64_t k, int64_t finals, int64_t, uint64_t discards) {
    if (kept == hand && k != hand) return;
    out.Bought += finals;
    for (int s = 0; s < Slots; ++s)
      out.Completed[s] += finals * __builtin_popcountll(g.Completes[s] & ~discards);
  };
  auto sums = [&](uint64_t k, const Sums& s) {
    if (kept == hand && k != hand) return;
    out.Bought += s.Bought;
    for (int slot = 0; slot < Slots; ++slot) out.Completed[slot] += s.Completed[slot];
  };
  ForPayingGroups(groups, hand, sc, kept, each, sums);
  return out;
}

uint64_t GcdU(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

struct Partial {
  Wide OptimumNum = 0, BaseHoldsNum = 0, OfferedNum = 0, BoughtNum = 0;
  Wide ScLineNum[MaxLines + 1] = {};
  Wide BaseLineNum[MaxLines + 1] = {};
};

}  // namespace

std::vector<SecondChanceResult> SolveSecondChance(const FinalHandTable& table,
                                                  const std::vector<DealtClass>& classes,
                                                  const std::vector<Completable>& finals,
                                                  const std::vector<SecondChanceBet>& bets,
                                                  int threads, double weight) {
  size_t nb = bets.size();
  std::vector<SecondChanceResult> results(nb);
  std::vector<GroupSet> groups;
  for (size_t b = 0; b < nb; ++b) {
    groups.push_back(GroupsFor(finals, bets[b].Sc));
    results[b].Groups = groups[b].Group_.size();
    for (const Group& g : groups[b].Group_)
      results[b].Candidates += static_cast<uint64_t>(__builtin_popcountll(g.Replaced));
  }

  // Hold values over one denominator: (47 - d) C(47, d) for every d.
  uint64_t m = 1;
  uint64_t per[6];
  for (int d = 0; d <= 5; ++d) {
    per[d] = static_cast<uint64_t>(47 - d) * Binomial(47, d);
    m = m / GcdU(m, per[d]) * per[d];
  }
  Wide scale[6];
  for (int d = 0; d <= 5; ++d) scale[d] = static_cast<Wide>(m / per[d]);
  int lines = table.Lines;
  int offeredColumn = table.Columns > lines ? lines : -1;

  int workers = std::max(1, threads);
  std::vector<Partial> partial(static_cast<size_t>(workers) * nb);
  ParallelFor(classes.size(), threads, weight, [&](uint64_t begin, uint64_t end, int thread) {
    int32_t n[32][MaxLines + 1];
    int64_t gains[32];
    Wide value[32];
    for (uint64_t ci = begin; ci < end; ++ci) {
      const DealtClass& cls = classes[ci];
      HoldCounts(table, cls.Card, n);
      for (size_t b = 0; b < nb; ++b) {
        Partial& out = partial[static_cast<size_t>(thread) * nb + b];
        const LineAmounts& base = bets[b].Base;
        const SecondChanceAmounts& sc = bets[b].Sc;
        ValueHolds(groups[b], cls.Card, sc, gains);
        int baseBest = -1, best = -1;
        Wide baseValue = 0, bestValue = 0;
        for (int mask : HoldOrder) {
          int d = 5 - __builtin_popcount(mask);
          int64_t ev = 0;
          for (int l = 0; l < lines; ++l) ev += base.Amount[l] * n[mask][l];
          Wide plain = static_cast<Wide>(ev) * (47 - d) * scale[d];
          value[mask] = plain + static_cast<Wide>(gains[mask]) * scale[d];
          if (baseBest < 0 || plain > baseValue) {
            baseBest = mask;
            baseValue = plain;
          }
          if (best < 0 || value[mask] > bestValue) {
            best = mask;
            bestValue = value[mask];
          }
        }
        Wide w = cls.Weight;
        out.BaseHoldsNum += w * value[baseBest];
        out.OptimumNum += w * bestValue;
        int d = 5 - __builtin_popcount(best);
        Wide perFinal = w * (47 - d) * scale[d];  // one final hand of the hold
        int64_t wins = 0;
        for (int l = 0; l < lines; ++l) {
          out.BaseLineNum[l + 1] += perFinal * n[best][l];
          wins += n[best][l];
        }
        out.BaseLineNum[0] += perFinal * (static_cast<int64_t>(Binomial(47, d)) - wins);
        if (offeredColumn >= 0) out.OfferedNum += perFinal * n[best][offeredColumn];
        HoldPurchases bought = PurchasesOf(groups[b], cls.Card, best, sc);
        out.BoughtNum += perFinal * bought.Bought;
        int64_t completed = 0;
        for (int s = 0; s < Slots; ++s) {
          out.ScLineNum[SlotLine[s]] += w * scale[d] * bought.Completed[s];
          completed += bought.Completed[s];
        }
        // Bought and not completed: the price paid for nothing.
        out.ScLineNum[0] += w * scale[d] * (bought.Bought * (47 - d) - completed);
      }
    }
  });
  for (size_t b = 0; b < nb; ++b) {
    SecondChanceResult& result = results[b];
    result.Den = static_cast<Wide>(Binomial(52, 5)) * static_cast<Wide>(m);
    for (int t = 0; t < workers; ++t) {
      const Partial& p = partial[static_cast<size_t>(t) * nb + b];
      result.OptimumNum += p.OptimumNum;
      result.BaseHoldsNum += p.BaseHoldsNum;
      result.OfferedNum += p.OfferedNum;
      result.BoughtNum += p.BoughtNum;
      for (int l = 0; l <= MaxLines; ++l) {
        result.ScLineNum[l] += p.ScLineNum[l];
        result.BaseLineNum[l] += p.BaseLineNum[l];
      }
    }
  }
  return results;
}

std::vector<std::vector<int64_t>> SecondChanceGains(const std::vector<Completable>& finals,
                                                    const std::vector<DealtClass>& hands,
                                                    const SecondChanceAmounts& sc) {
  GroupSet groups = GroupsFor(finals, sc);
  std::vector<std::vector<int64_t>> all;
  int64_t gains[32];
  for (const DealtClass& h : hands) {
    ValueHolds(groups, h.Card, sc, gains);
    all.emplace_back(gains, gains + 32);
  }
  return all;
}
