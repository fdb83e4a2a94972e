// Cards as numbers, sets of cards as ranks, and dealt hands up to a change of
// suits.
#include <algorithm>
#include <array>
#include <mutex>

#include "game/poker/cards.h"
#include "game/poker/pay_table.h"
#include "game/poker/second_chance.h"
#include "tools/odds/odds.h"

namespace {

// The deck order of the game, read from its own deck strings.
struct CardNames {
  char Rank[MaxDeck];
  char Suit[MaxDeck];
  CardNames() {
    // Two characters a card, rank then suit: card 5 is read from characters 10 and 11. The string
    // must hold at least MaxDeck cards.
    const std::string& deck = DeckFor('C');
    for (int k = 0; k < MaxDeck; ++k) {
      Rank[k] = deck[2 * k];
      Suit[k] = deck[2 * k + 1];
    }
  }
};
// Built on the first call, so it does not depend on the order in which global objects of different
// files are initialized.
const CardNames& Names() {
  static const CardNames names;
  return names;
}

}  // namespace

namespace {
// Pascal's triangle: t[n][k] counts the ways to choose k cards of n, as t[5][2] = t[4][1] +
// t[4][2] = 4 + 6 = 10. The row for n = 0 stops the recurrence, and k ends at 5, the size of a
// hand.
constexpr std::array<std::array<uint32_t, 6>, MaxDeck + 1> MakeChooseTable() {
  std::array<std::array<uint32_t, 6>, MaxDeck + 1> t{};
  for (int n = 0; n <= MaxDeck; ++n)
    for (int k = 0; k <= 5; ++k)
      t[n][k] = k == 0 ? 1 : n == 0 ? 0 : t[n - 1][k - 1] + t[n - 1][k];
  return t;
}
}  // namespace

const std::array<std::array<uint32_t, 6>, MaxDeck + 1> ChooseTable = MakeChooseTable();

char RankCharOf(int card) { return Names().Rank[card]; }
char SuitCharOf(int card) { return Names().Suit[card]; }
std::string CardCodeOf(int card) { return std::string{RankCharOf(card), SuitCharOf(card)}; }

// Reads all five entries unchecked: the -1 that fills the unused places of a smaller DealtClass
// must not get here.
FiveCards FiveCardsOf(const int cards[5]) {
  const CardNames& names = Names();
  FiveCards five;
  for (int i = 0; i < 5; ++i) {
    five.Rank[i] = names.Rank[cards[i]];
    five.Suit[i] = names.Suit[cards[i]];
  }
  return five;
}

// Rank in colex order, from 0 and without gaps; the deck size plays no part. The cards must be
// distinct and ascending, k at most 5. {1, 3} gives C(1,1) + C(3,2) = 1 + 3 = 4.
uint32_t SubsetRank(const int* ascending, int k) {
  uint64_t rank = 0;
  for (int i = 0; i < k; ++i) rank += ChooseTable[ascending[i]][i + 1];
  return static_cast<uint32_t>(rank);
}

// Inverse of SubsetRank, highest card first: each place takes the largest card whose count still
// fits in what is left. Rank 4 with k = 2: C(3,2) = 3 fits and C(4,2) = 6 does not, so card 3; the
// remaining 1 gives card 1.
void SubsetOfRank(uint32_t rank, int k, int* ascending) {
  uint64_t r = rank;
  for (int i = k - 1; i >= 0; --i) {
    int c = i;
    while (c + 1 <= MaxDeck && ChooseTable[c + 1][i + 1] <= r) ++c;
    ascending[i] = c;
    r -= ChooseTable[c][i + 1];
  }
}

// Steps to the subset with the next SubsetRank: {0, 1, 4} becomes {0, 2, 4}. After the last one it
// returns false and leaves the array as it was.
bool NextSubset(int* ascending, int k, int deckSize) {
  // Colex successor: raise the lowest card that can rise, reset those below it.
  for (int i = 0; i < k; ++i) {
    int limit = (i + 1 < k) ? ascending[i + 1] : deckSize;
    if (ascending[i] + 1 < limit) {
      ++ascending[i];
      for (int j = 0; j < i; ++j) ascending[j] = j;
      return true;
    }
  }
  return false;
}

namespace {
std::vector<DealtClass> MakeClasses(int deckSize, int size) {
  // A class is the multiset of the four suits' rank masks (and the number of
  // jokers); listing the masks in descending order gives each class once.
  std::vector<int> masks;
  // Falling masks make rising indices a <= b <= c <= d list them in descending order.
  for (int m = (1 << 13) - 1; m >= 0; --m)
    if (__builtin_popcount(m) <= size) masks.push_back(m);
  std::vector<DealtClass> classes;
  int maxJokers = deckSize > 52 ? 2 : 0;
  for (int jokers = 0; jokers <= std::min(maxJokers, size); ++jokers) {
    int naturals = size - jokers;
    // A lone joker can be either of the two; none or both can be had in one way.
    uint32_t jokerWays = jokers == 1 ? 2 : 1;
    for (size_t a = 0; a < masks.size(); ++a) {
      int pa = __builtin_popcount(masks[a]);
      if (pa > naturals) continue;
      for (size_t b = a; b < masks.size(); ++b) {
        int pb = __builtin_popcount(masks[b]);
        if (pa + pb > naturals) continue;
        for (size_t c = b; c < masks.size(); ++c) {
          int pc = __builtin_popcount(masks[c]);
          if (pa + pb + pc > naturals) continue;
          for (size_t d = c; d < masks.size(); ++d) {
            int pd = __builtin_popcount(masks[d]);
            if (pa + pb + pc + pd != naturals) continue;
            std::array<int, 4> m = {masks[a], masks[b], masks[c], masks[d]};
            // Distinct arrangements of the four masks over the four suits;
            // equal masks sit side by side.
            uint32_t ways = 24;
            // Divides 24 by the factorial of each run of equal masks: X, X, Y, Y gives 24 / 2 / 2
            // = 6.
            for (int i = 0, run = 1; i < 4; ++i, ++run) {
              if (i + 1 < 4 && m[i + 1] == m[i]) continue;
              for (int t = 2; t <= run; ++t) ways /= t;
              run = 0;
            }
            DealtClass cls;
            // With fewer than five cards the places after them stay -1.
            for (int& c : cls.Card) c = -1;
            int n = 0;
            for (int suit = 0; suit < 4; ++suit)
              for (int rank = 0; rank < 13; ++rank)
                if (m[suit] & (1 << rank)) cls.Card[n++] = suit * 13 + rank;
            for (int j = 0; j < jokers; ++j) cls.Card[n++] = 52 + j;
            for (int i = 1; i < size; ++i)
              for (int j = i; j > 0 && cls.Card[j - 1] > cls.Card[j]; --j)
                std::swap(cls.Card[j - 1], cls.Card[j]);
            // The number of real card sets in the class. For size 1 without jokers, 13 classes of
            // weight 4 make up the 52 cards.
            cls.Weight = ways * jokerWays;
            classes.push_back(cls);
          }
        }
      }
    }
  }
  return classes;
}
}  // namespace

const std::vector<DealtClass>& CardSetClasses(int deckSize, int size) {
  // Made once per deck and size and kept: the same for every machine and bet.
  static std::vector<DealtClass> made[2][6];
  static std::once_flag once[2][6];
  int deck = deckSize > 52 ? 1 : 0;
  // Threads asking for the same list wait until it is complete. The size must be 0 to 5; the
  // returned reference stays valid, as a list is not changed once made.
  std::call_once(once[deck][size], [&] { made[deck][size] = MakeClasses(deck ? 54 : 52, size); });
  return made[deck][size];
}

const std::vector<DealtClass>& DealtClasses(int deckSize) { return CardSetClasses(deckSize, 5); }

// Passes fn the SubsetRank of each member, going through all 24 suit permutations. Equal masks
// bring the same rank more than once: four aces and a king have weight 4, so each member comes 6
// times, and fn must bear repeats.
void ForEachMember(const DealtClass& cls, int size, const std::function<void(uint32_t)>& fn) {
  static const int Perms[24][4] = {
      {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
      {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
      {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
      {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0}};
  // The cards by suit, ranks ascending: a member's cards in order are the
  // suit groups laid out in the order of their new suits, jokers last.
  int rankOf[4][5], count[4] = {}, jokers = 0;
  for (int i = 0; i < size; ++i) {
    int c = cls.Card[i];
    if (c >= 52) {
      ++jokers;
    } else {
      rankOf[c / 13][count[c / 13]++] = c % 13;
    }
  }
  int naturals = size - jokers;
  for (const auto& perm : Perms) {
    uint32_t rank = 0;
    int k = 0;
    for (int suit = 0; suit < 4; ++suit) {
      int old = perm[suit];  // the old suit that becomes `suit`
      // New suits rise and ranks rise within each, so k + 1 is the card's place in the sorted hand
      // and no sort is needed.
      for (int i = 0; i < count[old]; ++i, ++k) rank += ChooseTable[suit * 13 + rankOf[old][i]][k + 1];
    }
    if (jokers == 0) {
      fn(rank);
    } else if (jokers == 2) {
      // Jokers are cards 52 and 53, above every natural card, so they take the last places.
      fn(rank + ChooseTable[52][naturals + 1] + ChooseTable[53][naturals + 2]);
    } else {
      fn(rank + ChooseTable[52][naturals + 1]);
      fn(rank + ChooseTable[53][naturals + 1]);
    }
  }
}

namespace {
bool OfferedNatural(const FiveCards& cards) {
  return JudgeNatural(cards) == 0 && SecondChanceQualifies(cards);
}
}  // namespace

// An unknown variant keeps the default name and judge of OddsMachine; without a pay table Lines is
// 0.
OddsMachine MachineFor(char variant) {
  OddsMachine machine;
  machine.Variant = variant;
  machine.DeckSize = static_cast<int>(DeckFor(variant).size() / 2);
  const PayTable* table = PayTableFor(variant);
  machine.Lines = table != nullptr ? table->Lines : 0;
  switch (variant) {
    case 'A':
      machine.Name = "Straight Poker";
      machine.Judge = JudgeNatural;
      break;
    case 'B':
      machine.Name = "Second Chance";
      machine.Judge = JudgeNatural;
      // Set for this machine alone; the others keep the default.
      machine.Offered = OfferedNatural;
      break;
    case 'C':
      machine.Name = "Jokers Wild";
      machine.Judge = JudgeJokersWild;
      break;
    case 'D':
      machine.Name = "Deuces Wild";
      machine.Judge = JudgeDeucesWild;
      break;
    case 'E':
      machine.Name = "Deuces & Jokers";
      machine.Judge = JudgeDeucesJokers;
      break;
    case 'F':
      machine.Name = "Double Down";
      machine.Judge = JudgeNatural;
      break;
    default:
      break;
  }
  return machine;
}
