// The game's random numbers.
//
// std::mt19937_64, seeded once. The seed mixes the time of day with the
// process id and std::random_device, so nodes started in the same second deal
// different cards. DRAVLEN_SEED=<decimal number> in the environment fixes the
// seed instead (the tests use it to replay a game); it is read when the
// generator is seeded.
#include "platform/random.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unistd.h>

namespace {

std::mt19937_64 gGenerator;
bool gSeeded = false;
std::function<double()> gScript;

bool FixedSeed(std::uint64_t& seed) {
  const char* text = std::getenv("DRAVLEN_SEED");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return false;
  seed = value;
  return true;
}

}  // namespace

void SeedRandom(double timeOfDay) {
  std::uint64_t fixed = 0;
  if (FixedSeed(fixed)) {
    gGenerator.seed(fixed);
  } else {
    std::uint64_t timeBits = 0;
    std::memcpy(&timeBits, &timeOfDay, sizeof timeBits);
    std::random_device device;
    std::seed_seq seq{static_cast<std::uint32_t>(timeBits), static_cast<std::uint32_t>(timeBits >> 32),
                      static_cast<std::uint32_t>(getpid()), device(), device(), device(), device()};
    gGenerator.seed(seq);
  }
  gSeeded = true;
}

double Rnd() {
  if (gScript) return gScript();
  if (!gSeeded) SeedRandom(0);
  // The top 53 bits: every value a multiple of 2^-53, the largest 1 - 2^-53.
  return static_cast<double>(gGenerator() >> 11) * 0x1.0p-53;
}

void ScriptRandom(std::function<double()> script) { gScript = std::move(script); }
