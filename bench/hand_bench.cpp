// What one hand costs the caller's line: the bytes sent for the deal, the draw
// and the payout, and how long after each Enter the caller has the cards, over
// 1,000 five-coin hands at Straight Poker with no card held (all five drawn).
// The door runs as on a BBS node: a socket caller (-socket 3) and a pty
// console; times are when the caller's side read the bytes.
//
//   hand_bench [hands]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/play/bench_door.h"

namespace {

void PrintTimes(const char* what, play::Stats& s) {
  std::printf("  %-40s median %7.1f us   mean %7.1f us   p99 %7.1f us   max %8.1f us\n", what,
              s.Quantile(0.5) * 1e6, s.Mean() * 1e6, s.Quantile(0.99) * 1e6, s.Max() * 1e6);
}

void PrintBytes(const char* what, play::Stats& s) {
  std::printf("  %-40s mean %7.1f   min %5.0f   max %5.0f\n", what, s.Mean(), s.Min(), s.Max());
}

// Offset just past the last card picture in `bytes` from `from`: a picture's
// bottom row is the five cells after its last "\e[1B\e[5D".
size_t EndOfLastCard(const std::string& bytes, size_t from) {
  const std::string down = "\x1b[1B\x1b[5D";
  const size_t at = bytes.rfind(down);
  if (at == std::string::npos || at < from) return std::string::npos;
  return at + down.size() + 5;
}

}  // namespace

int main(int argc, char** argv) {
  const int hands = argc > 1 ? std::atoi(argv[1]) : 1000;
  play::BenchDoor door;
  if (!door.Start("1000", 5000000) || !play::ReachMachine(door)) {
    std::fprintf(stderr, "hand_bench: the door did not come up\n");
    return 1;
  }

  play::Stats coinBytes, dealBytes, drawBytes, handBytes;
  play::Stats dealCards, drawCards, drawAll;
  for (int hand = 0; hand < hands; ++hand) {
    const size_t start = door.Caller().size();
    if (door.Key("M") < 0) break;
    const size_t afterCoins = door.Caller().size();

    const double dealAt = door.Key("\r");
    if (dealAt < 0) break;
    const size_t afterDeal = door.Caller().size();
    const size_t dealtEnd = EndOfLastCard(door.Caller(), afterCoins);

    const double drawAt = door.Key("\r");
    if (drawAt < 0) break;
    const size_t afterDraw = door.Caller().size();
    const size_t drawnEnd = EndOfLastCard(door.Caller(), afterDeal);
    if (dealtEnd == std::string::npos || drawnEnd == std::string::npos) {
      std::fprintf(stderr, "hand_bench: no cards found in hand %d\n", hand + 1);
      return 1;
    }

    coinBytes.Add(static_cast<double>(afterCoins - start));
    dealBytes.Add(static_cast<double>(afterDeal - afterCoins));
    drawBytes.Add(static_cast<double>(afterDraw - afterDeal));
    handBytes.Add(static_cast<double>(afterDraw - afterCoins));
    dealCards.Add(door.ReceivedAt(dealtEnd) - dealAt);
    drawCards.Add(door.ReceivedAt(drawnEnd) - drawAt);
    drawAll.Add(door.ReceivedAt(afterDraw) - drawAt);
  }
  const size_t played = handBytes.values.size();
  door.Stop();
  if (played != static_cast<size_t>(hands)) {
    std::fprintf(stderr, "hand_bench: stopped after %zu of %d hands\n", played, hands);
    return 1;
  }

  std::printf("hand_bench: %zu hands, machine A, 5 coins (M), nothing held\n", played);
  std::printf("bytes sent to the caller:\n");
  PrintBytes("per hand (deal + draw + payout)", handBytes);
  PrintBytes("  deal (Enter to the hold wait)", dealBytes);
  PrintBytes("  draw and payout", drawBytes);
  PrintBytes("coins (M, before the hand)", coinBytes);
  std::printf("time from Enter to the caller's last byte:\n");
  PrintTimes("deal: the fifth dealt card", dealCards);
  PrintTimes("draw: the last drawn card", drawCards);
  PrintTimes("draw: everything (payout included)", drawAll);
  return 0;
}
