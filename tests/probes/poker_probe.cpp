// Runs one poker procedure that waits for a key, at a real local console, so a
// test can type at it: the machine menu or the Second Chance offer.
//
//   poker_probe RESULT menu VARIANT
//   poker_probe RESULT second HAND DECK COINS CREDITS JACKPOT
//
// HAND is ten characters (five codes), DECK a deck string. Afterwards RESULT
// holds the game fields, one "Name=value" a line, and the bytes sent towards
// the caller as hexadecimal ("Sent=...").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/poker/cards_play.h"
#include "game/poker/second_chance_play.h"
#include "platform/console.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Whole(float value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string resultPath = argv[1];
  std::string command = argv[2];
  ResetGameState();
  Drop.SecondsAllowed = "3600";
  Game.StartTime = Now();
  Game.Version = "2.7";
  Game.CrLf = "\r\n";
  Game.Phase = VisitPhase::BeforeStartUp;
  ConsoleOpen(false);
  std::string sent;
  if (command == "menu") {
    Game.Variant = argv[3][0];
    Game.Deck = "KHQH";
    CaptureCallerOutput(&sent);
    ChangeMachine();
  } else if (command == "second" && argc >= 8) {
    Game.Variant = 'B';
    std::string hand = argv[3];
    for (int pos = 1; pos <= 5; ++pos) Game.Hand[pos] = hand.substr(2 * (pos - 1), 2);
    Game.Deck = argv[4];
    Game.CoinsPlayed = static_cast<float>(std::atof(argv[5]));
    Game.Credits = static_cast<float>(std::atof(argv[6]));
    Game.Jackpot = std::atoi(argv[7]);
    CaptureCallerOutput(&sent);
    SecondChanceCheck();
  } else {
    return 2;
  }
  CaptureCallerOutput(nullptr);
  ConsoleRestore();
  std::string hand;
  for (int pos = 1; pos <= 5; ++pos) hand += Game.Hand[pos];
  FILE* out = std::fopen(resultPath.c_str(), "w");
  if (!out) return 3;
  std::fprintf(out, "Variant=%c\nDeck=%s\nHand=%s\nCredits=%s\nWinLine=%s\nWinAmount=%d\nJackpot=%d\n"
               "JackpotDelta=%d\nSent=%s\n",
               Game.Variant, Game.Deck.c_str(), hand.c_str(), Whole(Game.Credits).c_str(),
               Whole(Game.WinLine).c_str(), Game.WinAmount, Game.Jackpot, Game.JackpotDelta, Hex(sent).c_str());
  std::fclose(out);
  return 0;
}
