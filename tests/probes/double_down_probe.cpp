// Runs the Double Down gamble at a real local console, so a test can type at
// it, with a shuffle that leaves the deck as it is: the deck given decides
// every deal.
//
//   double_down_probe RESULT WIN HAND DECK [HELD]
//
// HAND is ten characters (the poker hand on the table), DECK the 47 cards
// left, the first five of which are the first gamble's deal, the next five
// the second's. HELD lists the held positions ("24"). Afterwards RESULT holds
// WinAmount=, Held= and the bytes sent towards the caller as hexadecimal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/play.h"
#include "game/driver/terminal.h"
#include "platform/console.h"
#include "platform/random.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  ResetGameState();
  Drop.SecondsAllowed = "3600";
  Game.StartTime = Now();
  Game.Version = "2.7";
  Game.CrLf = "\r\n";
  Game.Variant = 'F';
  Game.WinAmount = std::atoi(argv[2]);
  const std::string hand = argv[3];
  for (int pos = 1; pos <= 5; ++pos) Game.Hand[pos] = hand.substr(2 * (pos - 1), 2);
  Game.Deck = argv[4];
  if (argc > 5) {
    for (const char* c = argv[5]; *c; ++c) Game.Held[*c - '0'] = 1;
  }
  // Every swap exchanges a position with itself: r = INT(RND * 52 + 1) = j.
  long swaps = 0;
  ScriptRandom([&swaps] { return ((swaps++ % 52) + 0.5) / 52.0; });
  ConsoleOpen(false);
  std::string sent;
  CaptureCallerOutput(&sent);
  DoubleDown();
  CaptureCallerOutput(nullptr);
  ConsoleRestore();
  std::string held;
  for (int pos = 1; pos <= 5; ++pos) held += static_cast<char>('0' + Game.Held[pos]);
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 3;
  std::fprintf(out, "WinAmount=%d\nHeld=%s\nSent=%s\n", Game.WinAmount, held.c_str(), Hex(sent).c_str());
  std::fclose(out);
  return 0;
}
