// The text of --help: what the tool computes and how each number is counted.
#include "tools/odds/tool.h"

// Builds the whole help page as one fixed string, with no input and no state. main writes it to
// stdout and returns 0 before it reads JACKPOT.DVL or calls RunOdds, so help still answers when
// that file is garbled. As the first word, --help also skips ParseOptions, so bad options after it
// do no harm. Nothing here is taken from the solver's tables: a change to the line counts, to the
// tie order in HoldOrder or to the rounding in DecimalText has to be carried into the wording by
// hand.
std::string HelpText() {
  // A raw literal, so quotes, line breaks and leading spaces print exactly as typed. It ends at
  // the first closing parenthesis directly followed by a double quote, so the text must not
  // contain that pair; the machine example near the top has the two the other way round, which is
  // harmless. The first word follows the opening parenthesis at once to avoid a blank first line,
  // and the last line ends in a newline because fputs adds none. Percent signs stay single since
  // no printf format reads them. The gamble's 24/51 can be checked by hand: over the 13 ranks a
  // dealer's card has 4 x 6 = 24 higher cards on average, 3 equal and 24 lower, together 51.
  return R"(Usage: dravlen-odds [MACHINES] [options]

The exact expected return of DRAVLEN's machines under perfect play, for every
bet of 1 to 5 coins, with the probability of each pay line.

MACHINES       letters A-F, together or apart ("ABD", "A D"); default all six.
--jackpot N    the jackpot the top line pays on 5 coins (the royal flush; on E
               four deuces and a joker). Default: the first item of JACKPOT.DVL
               in the working directory, read and never written; 10000 when
               there is no such file. 0 to 2147483647.
--break-even   also find, per machine, the smallest jackpot at which the 5-coin
               return reaches 100%.
--paytable X=a1,a2,...
               replace machine X's amounts per coin, top line first, one per
               pay line (9 on A, B, F; 10 on C, D, E); e.g.
               --paytable A=250,50,25,9,6,4,3,2,1. With 5 coins the top line
               still pays the jackpot, machine E's natural royal still 1500,
               every other line 5 times its amount; "a/m" sets a line's
               5-coin amount to m. May be given once per machine.
--simulate N   also deal N Double Down gambles with the game's own shuffle
               (machine F) and show what they return, with standard errors.
--seed N       the simulation's seed (default fixed, so runs repeat).
--threads N    threads to use (default: one per CPU the tool may run on, as
               taskset or the container allows).
--json         the result as JSON instead of a table.
--no-progress  no progress bar (it is drawn on stderr only when stderr is a
               terminal and a run lasts over a second).
-h, --help     this text.
--version      the tool's name and version.

How the numbers are counted
  Return: every final hand of the deck (52 cards, 54 on C and E) is judged
  once by the game's own hand judgement. For every set of 0 to 4 cards the
  final hands containing it are counted per pay line. A dealt hand's 32 holds
  then get their draws by inclusion-exclusion over the discards: the final
  hands that keep the held cards and none of the discards. Each hold's value
  is its amounts times those counts over the C(47, d) draws of d cards; the
  best hold is kept (ties go to the hold keeping more cards). Dealt hands
  that differ only by a change of suits (and by which joker) are solved once
  and weighed by how many they stand for: 134,459 on 52 cards. Everything is
  a whole-number count over all C(52,5) x C(47,d) deals and draws; the
  percentage (return / bet, 4 decimals, rounded half up) and the
  probabilities are divided out only at the end, so they are exact.
  Bets of 1 to 4 coins pay in proportion on every machine, so one solve
  gives all four; 5 coins differs through the jackpot (and E's 1500).
  Dealt hands: how many of the C(52,5) (C(54,5)) possible deals win each line.

  Machine B, second chance: a losing final hand one card short of a straight
  or flush may buy one card for the price of the bet; the game picks the card
  replaced, and the new card comes from the 47 - d cards neither dealt nor
  drawn. The player buys exactly when the unseen cards pay more on average
  than the price (the discards matter: a discarded heart cannot complete a
  flush). Holds are chosen knowing this. The figure is the exact optimum over
  holds and purchases: for each dealt hand and each of its 32 holds, every
  final hand where buying can pay is weighed exactly (grouped by the four
  cards that stay, which share the cards that complete them). Shown beside
  it: the return of the base game's holds with the same exact purchases.
  The return counts what the card pays minus its price, per coin bet.

  Machine F, Double Down: the dealer's card is card 1 of a fresh deal, the
  player picks one of the other four, aces high; with a well-shuffled deck the
  player's card is any of the 51 others. Counting all 52 x 51 ordered pairs of
  distinct cards gives win 24/51, tie 3/51, loss 24/51; a gamble gives back
  2 x 24/51 + 3/51 = 1 of the stake, so doubling adds nothing to the return,
  however often the player doubles. The game's own shuffle (three passes,
  each card swapped with one at a uniformly random place in the whole deck)
  is not perfectly even; where it puts the dealer's and the player's card is
  worked out exactly (in floating point) as a chain over the pairs of places
  the two cards can be in, from the deck's starting order, for (1) the first
  gamble after the machine is chosen (the hand's shuffle and deal, the hand
  held whole and returned, then the gamble's shuffle) and (2) a deal from one
  shuffle of the new deck. --simulate N deals N gambles of both kinds with the
  same shuffle and shows, for each pick, win, tie and the net per dollar
  gambled with its standard error, as a check.

Exit status: 0 done (also for --help and --version); 2 bad input (an unknown
machine, a malformed --paytable, a negative or absurd jackpot, an unreadable
or garbled JACKPOT.DVL), with a message and no table.
)";
}
