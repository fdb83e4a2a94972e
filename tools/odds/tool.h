// dravlen-odds as a program: its options, one run over the machines asked
// for, and the two ways of printing the result (a table for people, JSON).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "game/poker/pay_table.h"
#include "tools/odds/odds.h"

constexpr long long MaxJackpot = LargestInt32;  // the game keeps the jackpot in 32 bits
constexpr long long MaxLineAmount = 100000000;
constexpr uint64_t MaxSimulate = 100000000000ULL;

// A machine's per-coin amounts replaced by --paytable.
struct PayOverride {
  bool Given = false;
  int Lines = 0;
  long long PerCoin[MaxLines] = {};
  long long FiveCoins[MaxLines] = {};  // -1: the machine's own five-coin rule
};

struct OddsOptions {
  std::string Machines;     // letters A-F in order, each once
  bool JackpotGiven = false;
  long long Jackpot = StartingJackpot;
  bool BreakEven = false;
  bool Json = false;
  bool Help = false;
  bool Version = false;
  int Threads = 0;          // 0: one per CPU the tool may run on
  uint64_t Simulate = 0;    // Double Down gambles to deal
  uint64_t Seed = 0x5EEDD0D0ULL;
  bool NoProgress = false;
  PayOverride Pay[6];       // by machine A-F
};

// Reads the command line; false with a message for the user on bad input.
bool ParseOptions(const std::vector<std::string>& args, OddsOptions& options,
                  std::string& error);
// The jackpot of JACKPOT.DVL in the working directory, read and never
// written: `found` false when there is no such file. False with a message
// when the file cannot be read or holds no usable amount.
bool ReadJackpotFile(long long& jackpot, bool& found, std::string& path, std::string& error);
// The text --help prints (--version: VersionLine of common/program_question.h).
std::string HelpText();

struct MachineReport {
  OddsMachine Machine;
  std::string Label[MaxLines];
  long long Amount[6][MaxLines] = {};  // [coins][line], coins 1-5
  bool Replaced = false;               // amounts from --paytable
  int TopLine = 1;                     // the line the jackpot pays on 5 coins
  uint64_t Dealt[MaxLines + 1] = {};
  BetResult Bet[6];                    // coins 1-5
  bool SharedSolve = true;             // bets 1-4 pay in proportion: one solve
  bool HasBreakEven = false;
  long long BreakEven = -1;            // -1: not reached below MaxJackpot
  // Machine B.
  bool HasSecondChance = false;
  SecondChanceResult SecondChance[6];  // coins 1-5
  long long SecondChanceBreakEven = -1;
  uint64_t SecondChanceFinals = 0;
  // Machine F.
  bool HasDoubleDown = false;
  DoubleDownOdds Gamble;
  ShuffleOdds Shuffle;  // the game's shuffle, worked out
  bool Simulated = false;
  DoubleDownSimulation Simulation;
  uint64_t Seed = 0;
  double Seconds = 0;
};

struct OddsReport {
  long long Jackpot = StartingJackpot;
  std::string JackpotSource;  // "option", "file" or "default"
  std::string JackpotPath;
  int Threads = 1;
  double Seconds = 0;
  std::vector<MachineReport> Machines;
};

void RunOdds(const OddsOptions& options, OddsReport& report);
std::string ReportText(const OddsReport& report);
std::string ReportJson(const OddsReport& report);
