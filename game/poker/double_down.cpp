// The rules of machine F's gamble: the cards' values, who wins, and how far
// a win may be doubled.
#include "game/poker/double_down.h"

#include "common/numbers.h"

int GambleValue(char rank) {
  switch (rank) {
    case 'T': return 10;
    case 'J': return 11;
    case 'Q': return 12;
    case 'K': return 13;
    case 'A': return 14;
    default: return rank - '0';
  }
}

GambleOutcome GambleOf(char dealerRank, char playerRank) {
  const int player = GambleValue(playerRank);
  const int dealer = GambleValue(dealerRank);
  if (player > dealer) return GambleOutcome::Won;
  if (player < dealer) return GambleOutcome::Lost;
  return GambleOutcome::Tied;
}

bool DoubleDownOffered(long long amount) { return amount * 2 <= LargestInt32; }
