// Machine B: a losing hand one card short of a flush or straight may buy one
// more card.
#pragma once
#include "game/poker/evaluate.h"

// Pure rules: whether the hand is offered a card, which position is replaced
// (1-5), and what the hand pays after the purchase (line 1, 2, 5, 6 or 0).
bool SecondChanceQualifies(const FiveCards& cards);
int SecondChancePosition(const FiveCards& cards);
int SecondChanceLine(const FiveCards& cards);

void SecondChanceCheck();
void SecondChance();
