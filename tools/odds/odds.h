// The odds tool's solver: the exact return of a machine under perfect play.
//
// Every number here is a count of equally likely deals and draws; fractions
// appear only when a result is printed. The method: every final hand of the
// deck is judged once by the game's own judgement; for every set of 0 to 4
// cards the final hands containing it are counted per pay line; a dealt hand
// (one per class of hands equal up to a change of suits, weighed by the size
// of the class) then gets the draws of each of its 32 holds by
// inclusion-exclusion over its discards, and keeps the hold worth most.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/poker/evaluate.h"

using Wide = __int128;

// ---- Cards as numbers -------------------------------------------------------
// Card k < 52 is card k + 1 of StandardDeck: suit k / 13 (C, S, D, H), rank
// k % 13 (ace first). Cards 52 and 53 are the two jokers of JokerDeck.
constexpr int MaxDeck = 54;
constexpr int MaxLines = 10;

char RankCharOf(int card);
char SuitCharOf(int card);
std::string CardCodeOf(int card);
// Five cards, in the given order, as the judgements take them.
FiveCards FiveCardsOf(const int cards[5]);

// C(n, k) for n up to 54 and k up to 5; the table for the inner loops.
extern const std::array<std::array<uint32_t, 6>, MaxDeck + 1> ChooseTable;
inline uint64_t Binomial(int n, int k) {
  return (n < 0 || k < 0 || k > 5 || n > MaxDeck) ? 0 : ChooseTable[n][k];
}
// Rank of a set of k cards (ascending) among all k-sets, colexicographic.
uint32_t SubsetRank(const int* ascending, int k);
// The k-set of rank `rank`, ascending.
void SubsetOfRank(uint32_t rank, int k, int* ascending);
// The next k-set in colexicographic order; false after the last.
bool NextSubset(int* ascending, int k, int deckSize);

// ---- Dealt hands up to a change of suits --------------------------------------
// Suits only matter through which cards share one, so a dealt hand stands for
// every hand its suit masks give when the four suits are permuted (and for
// both jokers alike). Weight is the number of dealt hands it stands for.
struct DealtClass {
  int Card[5];  // ascending card numbers of one member
  uint32_t Weight;
};
const std::vector<DealtClass>& DealtClasses(int deckSize);
// The same for sets of `size` cards (1 to 5); Card[size..4] unused.
const std::vector<DealtClass>& CardSetClasses(int deckSize, int size);
// Calls fn(rank) for the rank of every member of the class (suits renamed,
// either joker), some more than once.
void ForEachMember(const DealtClass& cls, int size, const std::function<void(uint32_t)>& fn);

// ---- A machine as the solver sees it -------------------------------------------
struct OddsMachine {
  char Variant = 'A';
  std::string Name;
  int DeckSize = 52;
  int Lines = 9;
  int (*Judge)(const FiveCards&) = nullptr;
  // Machine B: final hands offered a second chance get an extra count column.
  bool (*Offered)(const FiveCards&) = nullptr;
};
// The game's machine `variant` ('A'-'F') with the game's judgement.
OddsMachine MachineFor(char variant);

// What one bet pays on each line, in dollars (line 1 first).
struct LineAmounts {
  int Lines = 0;
  long long Amount[MaxLines] = {};
};

// ---- Threads and the progress bar --------------------------------------------------
// Runs fn(begin, end) over [0, count) in chunks on `threads` threads; `weight`
// is this loop's share of the whole run for the progress bar.
void ParallelFor(uint64_t count, int threads, double weight,
                 const std::function<void(uint64_t begin, uint64_t end, int thread)>& fn);
// The bar on stderr (only when `enabled`, drawn once a run has lasted 1 s).
void ProgressStart(double totalWeight, bool enabled);
void ProgressLabel(const std::string& label);
void ProgressAdd(double weight);
void ProgressFinish();

// ---- The final hands -------------------------------------------------------------
struct FinalHandTable {
  int DeckSize = 0;
  int Lines = 0;
  int Columns = 0;               // Lines, plus the offered column on machine B
  int (*Judge)(const FiveCards&) = nullptr;
  bool (*Offered)(const FiveCards&) = nullptr;
  // Count[k][rank * Columns + column]: final hands containing the k-set of that
  // rank that win line column + 1 (the last column: offered a second chance).
  std::vector<uint32_t> Count[5];
  uint64_t Dealt[MaxLines + 1] = {};  // dealt hands per line (0 = no win)
  uint64_t OfferedDealt = 0;
};
void BuildFinalHandTable(const OddsMachine& machine, int threads, double weight,
                         FinalHandTable& table);

// The line of five cards (ascending card numbers) and, on machine B, whether
// they are offered a second chance.
int LineOfHand(const FinalHandTable& table, const int cards[5], bool* offered = nullptr);

// The per-line draws of all 32 holds of one dealt hand: n[mask][column] is the
// number of draws after keeping the cards of `mask` (bit i = Card[i]) that end
// on that line. The draws of a hold number Binomial(DeckSize - 5, discards).
void HoldCounts(const FinalHandTable& table, const int cards[5], int32_t n[32][MaxLines + 1]);

// Holds in the order ties are settled: more cards kept first.
extern const int HoldOrder[32];

// ---- Solving the holds ---------------------------------------------------------------
// One bet's result. The expected amount paid per hand is ReturnNum / Den
// dollars; the probability of line L is LineNum[L] / Den (LineNum[0] is the
// probability of no win).
struct BetResult {
  LineAmounts Amounts;
  Wide ReturnNum = 0;
  Wide LineNum[MaxLines + 1] = {};
  Wide OfferedNum = 0;  // machine B: ends offered a second chance
  Wide Den = 1;
};
// Solves every amount vector in one pass over the dealt hands.
std::vector<BetResult> SolveHolds(const FinalHandTable& table,
                                  const std::vector<DealtClass>& classes,
                                  const std::vector<LineAmounts>& bets, int threads,
                                  double weight);

// ---- Machine B's second chance -------------------------------------------------------------
// The purchase pays by the lines royal (line 1), straight flush (2), flush (5)
// and straight (6) of the machine's table; SecondChanceAmounts holds what each
// pays for the bet, Cost the price (the bet).
struct SecondChanceAmounts {
  long long Amount[MaxLines] = {};  // by line, line 1 first; only 1, 2, 5, 6 are used
  long long Cost = 1;
};
struct SecondChanceResult {
  // The exact optimum over holds and purchases, and the base game's holds
  // with exact purchase decisions (what a player gets who holds as on A).
  Wide OptimumNum = 0, BaseHoldsNum = 0;
  Wide Den = 1;
  // Under the optimum: the probabilities of being offered, of buying, and of
  // each second-chance line (numerators over Den).
  Wide OfferedNum = 0, BoughtNum = 0;
  Wide ScLineNum[MaxLines + 1] = {};
  // Under the optimum: the base lines (before any purchase).
  Wide BaseLineNum[MaxLines + 1] = {};
  uint64_t Candidates = 0;  // final hands where a purchase can pay
  uint64_t Groups = 0;      // the same, grouped by the four cards that stay
};
// A final hand offered a second chance that some card completes: the four
// cards that stay, the card replaced, and per paying line (royal, straight
// flush, flush, straight) the completing cards, all outside the final hand.
struct Completable {
  uint64_t Stay;
  int Replaced;
  uint64_t Completes[4];
};
// Every such final hand of the table (machine B's, with the offered column).
std::vector<Completable> SecondChanceFinals(const FinalHandTable& table, int threads,
                                           double weight);
struct SecondChanceBet {
  LineAmounts Base;
  SecondChanceAmounts Sc;
};
std::vector<SecondChanceResult> SolveSecondChance(const FinalHandTable& table,
                                                  const std::vector<DealtClass>& classes,
                                                  const std::vector<Completable>& finals,
                                                  const std::vector<SecondChanceBet>& bets,
                                                  int threads, double weight);
// For each hand and each hold mask: the sum over its draws of the purchase's
// worth times the unseen cards, max(0, pay of the unseen cards - cost (47 - d)).
std::vector<std::vector<int64_t>> SecondChanceGains(const std::vector<Completable>& finals,
                                                    const std::vector<DealtClass>& hands,
                                                    const SecondChanceAmounts& sc);

// ---- Machine F's Double Down ----------------------------------------------------------------
struct DoubleDownOdds {
  // Over all ordered pairs (dealer's card, player's card) of distinct cards.
  uint64_t Pairs = 0, Wins = 0, Ties = 0, Losses = 0;
  // Per dealer rank value 2..14: the player's cards above and equal.
  int Above[15] = {}, Equal[15] = {};
};
DoubleDownOdds CountDoubleDown();
// The game's shuffle measured: N gambles dealt as the game deals them.
struct DoubleDownSimulation {
  uint64_t Trials = 0;
  // [scenario][pick 0..3 = position 2..5][0 win, 1 tie, 2 loss]
  // Scenario 0: the first gamble on a fresh machine (StandardDeck order, the
  // hand's shuffle and deal with all cards held, the cards back, the gamble's
  // shuffle and deal). Scenario 1: one shuffle of the unshuffled deck.
  uint64_t Count[2][4][3] = {};
};
// The same two scenarios worked out exactly, in floating point: where two
// cards end after the game's 3 n swaps is a chain over pairs of positions.
// P[scenario][pick][0 win, 1 tie, 2 loss].
struct ShuffleOdds {
  double P[2][4][3] = {};
};
ShuffleOdds ExactShuffleOdds();
// After the game's shuffle of n cards: the probability that the cards that
// were at positions u and v (0-based) end at a and b, as f[u * n + v].
std::vector<double> ShuffleEndOdds(int n, int a, int b);
// The shuffle exactly as the game does it, driven by `rnd` (uniform in [0, 1)).
void ShuffleCards(int* deck, int n, const std::function<double()>& rnd);
DoubleDownSimulation SimulateDoubleDown(uint64_t trials, uint64_t seed, int threads,
                                        double weight);

// ---- Exact numbers as text ------------------------------------------------------------------------
std::string WideText(Wide value);
// num / den as a decimal with `decimals` places, rounded half up (num >= 0, den > 0).
std::string DecimalText(Wide num, Wide den, int decimals);
// num / den reduced, "p/q".
std::string FractionText(Wide num, Wide den);
double WideRatio(Wide num, Wide den);
Wide Gcd(Wide a, Wide b);
