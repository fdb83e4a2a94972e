// Running the console probe without a terminal: stdin from /dev/null, stdout
// and stderr captured apart (the harness's runner, tests/harness/runner.h).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/harness/runner.h"

namespace probe {

inline const std::string& Path() {
  static const std::string path = harness::BuildProgram("console_probe");
  return path;
}

// `env` is added to the probe's environment.
inline harness::Finished RunWithoutTerminal(const std::vector<std::string>& args,
                                            const std::map<std::string, std::string>& env = {}) {
  return harness::RunToEnd({.program = Path(), .args = args, .env = env});
}

}  // namespace probe
