// CPU share of a door left idle at the machine's key wait: a BBS node whose
// caller stopped typing. The door runs with a socket caller and a pty console
// (whose status line it keeps updating); its CPU time is read from /proc over
// the idle period.
//
//   idle_game_bench [seconds]      (default 20; target under 0.5%, aim 0.05%)
#include <cstdio>
#include <cstdlib>

#include "tests/play/bench_door.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  play::BenchDoor door;
  if (!door.Start("1", 200) || !play::ReachMachine(door)) {
    std::fprintf(stderr, "idle_game_bench: the door did not come up\n");
    return 1;
  }
  // Let the start-up settle before measuring.
  const double settle = play::SteadySeconds() + 1;
  while (play::SteadySeconds() < settle) door.Pump(0.1);

  const pid_t pid = door.Pid();
  const double cpu0 = play::CpuSeconds(pid);
  const long wakes0 = play::VoluntarySwitches(pid);
  const size_t console0 = door.ConsoleBytes();
  const size_t caller0 = door.Caller().size();
  const double t0 = play::SteadySeconds();
  while (play::SteadySeconds() - t0 < seconds) door.Pump(0.2);
  const double wall = play::SteadySeconds() - t0;
  const double cpu = play::CpuSeconds(pid) - cpu0;
  const long wakes = play::VoluntarySwitches(pid) - wakes0;
  const bool waiting = play::AsleepInPoll(pid);
  const size_t consoleBytes = door.ConsoleBytes() - console0;
  const size_t callerBytes = door.Caller().size() - caller0;
  door.Stop();

  std::printf("idle_game_bench: %.1f s idle at the machine's key wait\n", wall);
  std::printf("  CPU time         %.3f ms\n", cpu * 1e3);
  std::printf("  CPU share        %.4f %%   (target < 0.5 %%, aim < 0.05 %%)\n", 100 * cpu / wall);
  std::printf("  wake-ups         %ld (%.2f per second)\n", wakes, static_cast<double>(wakes) / wall);
  std::printf("  console bytes    %zu (the status line's minutes)\n", consoleBytes);
  std::printf("  caller bytes     %zu\n", callerBytes);
  std::printf("  still waiting    %s\n", waiting ? "yes" : "no");
  return 100 * cpu / wall < 0.5 ? 0 : 2;
}
