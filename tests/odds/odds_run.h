// Running dravlen-odds as a sysop would: in a working directory of the
// test's choosing, stdin from /dev/null, stdout and stderr kept apart (the
// harness's runner, tests/harness/runner.h).
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/harness/runner.h"

// Exit code, stdout and stderr of a run.
using ToolRun = harness::Finished;

inline std::string OddsTool() { return harness::BuildProgram("dravlen-odds"); }

// An exact solve of all six machines takes seconds; a slow machine gets long.
inline constexpr double OddsSeconds = 120;

inline ToolRun RunOdds(const std::vector<std::string>& args, const std::string& workdir) {
  return harness::RunToEnd({.program = OddsTool(), .args = args, .workdir = workdir}, OddsSeconds);
}

// The machine's entry of a --json result.
inline const nlohmann::json& MachineOf(const nlohmann::json& doc, const std::string& letter) {
  for (const auto& m : doc["machines"])
    if (m["machine"] == letter) return m;
  static const nlohmann::json none;
  return none;
}
