// The game's random numbers: a uniform generator in [0, 1).
//
// std::mt19937_64 seeded once from the time of day mixed with the process id
// and std::random_device, so nodes started in the same second deal different
// cards. DRAVLEN_SEED=<number> in the environment fixes the seed (tests).
#pragma once
#include <functional>

void SeedRandom(double timeOfDay);
// Strictly below 1.
double Rnd();
// Tests: replace the generator by a script of values (nullptr restores it).
void ScriptRandom(std::function<double()> script);
