// The deck in play: the shuffle, dealing and returning the cards of Hand,
// and the machine menu. They read and write Game (Deck, Hand, Variant).
#pragma once
#include "game/poker/cards.h"

// Three passes of swaps of each position with a random one over the whole deck.
void ShuffleDeck();
// Hand(pos) takes the first card of Deck.
void DealCard(int pos);
// Hand(pos) goes to the end of Deck.
void ReturnCard(int pos);
// The machine menu: waits for a letter, sets Variant and resets Deck.
void ChangeMachine();
