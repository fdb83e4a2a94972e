// Hand judgements: pure functions of five cards that return the pay line of
// the machine's table (1 = top, 0 = no win). No game state, no output, no
// clock: the play, the tests, the benchmarks and the odds tool all call them.
// The Evaluate* procedures that apply them to Hand are in evaluate_play.h.
#pragma once
#include <string>

// Five card codes, position 1 first (position matters to some flush tests).
struct FiveCards {
  char Rank[5];
  char Suit[5];
};

FiveCards CardsFromCodes(const std::string codes[5]);
// From a string of five concatenated codes, "ASKSQSJSTS".
FiveCards CardsFromText(const std::string& tenCharacters);

// The rank values sorted in descending order (ace 1, ten to king 10-13, the
// machine's wild cards 15).
void RankValues(const FiveCards& cards, char variant, int v[5]);

int JudgeNatural(const FiveCards& cards);       // machines A, B, F
int JudgeJokersWild(const FiveCards& cards);    // machine C
int JudgeDeucesWild(const FiveCards& cards);    // machine D
int JudgeDeucesJokers(const FiveCards& cards);  // machine E
int JudgeHand(char variant, const FiveCards& cards);
