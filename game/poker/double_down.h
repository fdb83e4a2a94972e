// Machine F's Double Down: after a win the player may gamble it against the
// dealer's card, double or nothing, as often as offered. Pure rules; the
// offer and the cards on screen are DoubleDown's (game/driver/play.h).
#pragma once

// A card's value in the gamble: 2-9, T 10, J 11, Q 12, K 13 and A 14 (aces
// high, suits ignored).
int GambleValue(char rank);

// The dealer's card against the card the player picked: the win is doubled
// when the player's ranks higher, lost when it ranks lower; a tie keeps it
// and offers the gamble again.
enum class GambleOutcome { Lost, Tied, Won };
GambleOutcome GambleOf(char dealerRank, char playerRank);

// Whether a win of `amount` may be gambled: the doubled win must still fit
// the 32-bit win field.
bool DoubleDownOffered(long long amount);
