// The two starting decks and the deck of each machine.
#include "game/poker/cards.h"

const std::string StandardDeck =
    "AC2C3C4C5C6C7C8C9CTCJCQCKC"
    "AS2S3S4S5S6S7S8S9STSJSQSKS"
    "AD2D3D4D5D6D7D8D9DTDJDQDKD"
    "AH2H3H4H5H6H7H8H9HTHJHQHKH";
const std::string JokerDeck = StandardDeck + "PKPK";

bool JokerMachine(char variant) { return variant == 'C' || variant == 'E'; }

const std::string& DeckFor(char variant) { return JokerMachine(variant) ? JokerDeck : StandardDeck; }
