// Machine B: a losing hand one card short of a flush or straight may buy one
// more card. Pure rules of five cards; the offer and the purchase, which use
// Game, are in second_chance_play.h.
#pragma once
#include "game/poker/evaluate.h"

// Whether the hand is offered a card (a winning hand never is), which
// position is replaced (1-5), and the line the hand wins after the purchase
// (line 1, 2, 5, 6 of the machine's table, or 0).
bool SecondChanceQualifies(const FiveCards& cards);
int SecondChancePosition(const FiveCards& cards);
int SecondChanceLine(const FiveCards& cards);

// True when the line won after the purchase takes the jackpot: the royal
// flush (line 1) with five coins, which wins half of it and restarts it as
// a full award does.
bool SecondChanceWinsJackpot(int line, int coins);
// What the line won after the purchase pays with `coins` coins and the
// jackpot at `jackpot`: half the jackpot (the remainder dropped) when it
// takes the jackpot, else what machine B's table pays.
long long SecondChanceAmount(int line, int coins, long long jackpot);
