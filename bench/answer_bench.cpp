// How fast a caller on the internet gets each answer, and in how many writes
// it comes. The door runs as on a BBS node whose caller arrives over TCP: the
// door's end of a loopback connection is handed over as accept() gives it
// (Nagle's algorithm on, as most BBSes pass their sockets), with a pty for
// the sysop's console. The caller sends each key the moment the previous
// answer is complete (the door waits for a key again and its socket has sent
// everything), over hands at Straight Poker: M (five coins), Enter (the deal),
// 1 (hold the first card), Enter (the draw and the payout).
//
//   answer_bench [hands] [--program PATH]   (default 1000 hands, then 100 traced)
//
// Reported: from each key to the last byte of its answer at the caller, for
// the deal, the hold and the draw (targets: median and 99th percentile under
// 2 ms); then, over a second run under ptrace, the write calls per hand to the
// caller and to the console (target: 12 or fewer together).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/play/bench_door.h"

namespace {

void PrintTimes(const char* what, play::Stats& s) {
  std::printf("  %-34s median %8.3f ms   p90 %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", what,
              s.Quantile(0.5) * 1e3, s.Quantile(0.9) * 1e3, s.Quantile(0.99) * 1e3, s.Quantile(1.0) * 1e3);
}

bool StartDoor(play::BenchDoor& door, const std::string& program, bool trace) {
  if (!program.empty()) door.UseProgram(program);
  door.UseTcp();
  if (trace) door.TraceWrites();
  return door.Start("1000", 5000000) && play::ReachMachine(door);
}

// Sends `key` and returns how long the answer took to arrive whole (-1 when
// the door stopped answering).
double Answer(play::BenchDoor& door, const std::string& key) {
  const size_t before = door.Caller().size();
  const double sent = door.Key(key);
  if (sent < 0) return -1;
  if (door.Caller().size() == before) return -1;  // every key here is answered
  return door.ReceivedAt(door.Caller().size()) - sent;
}

}  // namespace

int main(int argc, char** argv) {
  int hands = 1000;
  std::string program;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else {
      hands = std::atoi(argv[i]);
    }
  }
  const int tracedHands = std::max(1, std::min(hands, 100));

  play::Stats deal, hold, draw;
  {
    play::BenchDoor door;
    if (!StartDoor(door, program, false)) {
      std::fprintf(stderr, "answer_bench: the door did not come up\n");
      return 1;
    }
    for (int hand = 0; hand < hands; ++hand) {
      if (Answer(door, "M") < 0) break;
      const double d = Answer(door, "\r");
      const double h = Answer(door, "1");
      const double w = Answer(door, "\r");
      if (d < 0 || h < 0 || w < 0) {
        std::fprintf(stderr, "answer_bench: no answer in hand %d\n", hand + 1);
        return 1;
      }
      deal.Add(d);
      hold.Add(h);
      draw.Add(w);
    }
  }

  play::WriteCounts counted;
  {
    play::BenchDoor door;
    if (!StartDoor(door, program, true)) {
      std::fprintf(stderr, "answer_bench: the traced door did not come up\n");
      return 1;
    }
    const play::WriteCounts start = door.Writes();
    for (int hand = 0; hand < tracedHands; ++hand) {
      for (const char* key : {"M", "\r", "1", "\r"}) {
        if (Answer(door, key) < 0) {
          std::fprintf(stderr, "answer_bench: no answer in traced hand %d\n", hand + 1);
          return 1;
        }
      }
    }
    counted.caller = door.Writes().caller - start.caller;
    counted.console = door.Writes().console - start.console;
    counted.other = door.Writes().other - start.other;
  }

  std::printf("answer_bench: %zu hands over TCP loopback (Nagle on at the door's end), machine A, M 1 Enter\n",
              deal.values.size());
  std::printf("from the key to the last byte of its answer at the caller (target: median and p99 < 2 ms):\n");
  PrintTimes("deal (Enter)", deal);
  PrintTimes("hold (1)", hold);
  PrintTimes("draw and payout (Enter)", draw);
  const double per = static_cast<double>(tracedHands);
  std::printf("write calls per hand over %d traced hands (target: 12 or fewer together):\n", tracedHands);
  std::printf("  to the caller %6.1f   to the console %6.1f   together %6.1f   (other %.1f)\n",
              static_cast<double>(counted.caller) / per, static_cast<double>(counted.console) / per,
              static_cast<double>(counted.caller + counted.console) / per, static_cast<double>(counted.other) / per);
  return 0;
}
