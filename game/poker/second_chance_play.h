// Second Chance on machine B in play: the offer, the purchase and its payout.
#pragma once
#include "game/poker/second_chance.h"

// Offers the card when Hand qualifies and Credits (after this hand's coins)
// still hold the price, CoinsPlayed.
void SecondChanceCheck();
// The replacement, the question and, once bought, the new card's payout.
void SecondChance();
