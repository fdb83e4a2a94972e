// Machine B: a losing hand one card short of a flush or straight may buy one
// more card.
#pragma once
#include "game/poker/evaluate.h"

// Pure rules: whether the hand is offered a card (a winning hand never is),
// which position is replaced (1-5), and what the hand pays after the purchase
// (line 1, 2, 5, 6 of the machine's table, or 0; line 1 is settled as half
// the jackpot on five coins by SecondChance, not by SettleWin).
bool SecondChanceQualifies(const FiveCards& cards);
int SecondChancePosition(const FiveCards& cards);
int SecondChanceLine(const FiveCards& cards);

// Offers the card when the hand qualifies and Credits (after this hand's
// coins) still hold the price, CoinsPlayed.
void SecondChanceCheck();
void SecondChance();
