// Cards, the two decks and the six machines. Pure rules: no game state, so
// the tools and benchmarks that enumerate hands link no terminal. The
// shuffle, dealing and the machine menu, which use Game, are in cards_play.h.
//
// A card is two characters, rank ("A", "2"-"9", "T", "J", "Q", "K") then suit
// ("C", "S", "D", "H"); "PK" is a joker, "BK" a card back (screen only). A deck
// is one string of card codes, dealt from the front and returned to the end.
#pragma once
#include <string>

extern const std::string StandardDeck;  // 52 cards: clubs, spades, diamonds, hearts, ace first
extern const std::string JokerDeck;     // StandardDeck and two jokers

// True for the machines that play with the two jokers: 'C' and 'E'.
bool JokerMachine(char variant);
// The starting deck of machine `variant`: JokerDeck on a joker machine, else
// StandardDeck.
const std::string& DeckFor(char variant);
