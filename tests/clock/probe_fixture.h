// Runs wait_probe as a BBS would run the door and reads what each wait
// returned from its probe.log.
#pragma once
#include <cstdlib>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace clocktest {

enum class Line {
  Local,   // the sysop alone at the console
  Socket,  // console plus a caller on an inherited socket (fd 3)
  Stdio,   // a caller on fd 0/1, no console
};

inline const char* LineName(Line line) {
  switch (line) {
    case Line::Local: return "Local";
    case Line::Socket: return "Socket";
    case Line::Stdio: return "Stdio";
  }
  return "?";
}

inline void PrintTo(Line line, std::ostream* os) { *os << LineName(line); }

constexpr const char* Warning = "INACTIVITY WARNING - PRESS A KEY NOW!";
constexpr const char* OutOfTime = "You are out of Time!  You may play again when you have more time!";

struct ProbeRun {
  harness::WorkDir dir;
  std::unique_ptr<harness::Program> program;

  harness::Program& P() { return *program; }

  void Start(Line line, const std::vector<std::string>& steps, const std::string& seconds = "3600",
             const std::map<std::string, std::string>& env = {}) {
    harness::RunOptions options;
    options.program = "wait_probe";
    options.workdir = dir.Path();
    options.env = env;
    options.args = {seconds};
    if (line == Line::Socket) {
      options.caller = harness::CallerKind::Socket;
      options.args.insert(options.args.end(), {"-socket", "3"});
    } else if (line == Line::Stdio) {
      options.caller = harness::CallerKind::Stdio;
      options.args.push_back("-stdio");
    }
    options.args.push_back("--");
    options.args.insert(options.args.end(), steps.begin(), steps.end());
    program = std::make_unique<harness::Program>(options);
  }

  // What the steps returned: probe.log without its "start", "done" and "end"
  // lines.
  std::vector<std::string> Results() const {
    std::vector<std::string> results;
    for (const auto& line : dir.Lines("probe.log")) {
      if (line.rfind("start ", 0) == 0 || line == "done" || line.rfind("end ", 0) == 0) continue;
      results.push_back(line);
    }
    return results;
  }

  // "end timedout=T minutes=M" once the probe ended, else "".
  std::string EndLine() const {
    for (const auto& line : dir.Lines("probe.log")) {
      if (line.rfind("end ", 0) == 0) return line;
    }
    return "";
  }

  // The start-up is done and the first wait sleeps.
  ::testing::AssertionResult Ready() {
    auto started = P().WaitFor([&] { return !dir.Lines("probe.log").empty(); }, "the probe to start");
    if (!started) return started;
    return P().WaitUntilWaiting();
  }

  // The log holds `count` results; the last one is returned through `last`.
  ::testing::AssertionResult WaitForResults(size_t count, std::string* last = nullptr) {
    auto result = P().WaitFor([&] { return Results().size() >= count; },
                              "result " + std::to_string(count) + " in probe.log");
    if (result && last) *last = Results()[count - 1];
    if (!result) result << "\nprobe.log:\n" << dir.Read("probe.log");
    return result;
  }

  // The child took in what was sent and sleeps again, and the log still holds
  // only `count` results: nothing sent since gave a key.
  ::testing::AssertionResult NoNewResult(size_t count) {
    auto waiting = P().WaitUntilWaiting();
    if (!waiting) return waiting;
    if (Results().size() == count) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unexpected result: probe.log:\n" << dir.Read("probe.log");
  }

  // The minutes left on the console's status line (row 25, column 70), or -1.
  double StatusMinutes() {
    const std::string text = P().ConsoleScreen().Text(25, 70, 5);
    if (text.find_first_of("0123456789") == std::string::npos) return -1;
    return std::atof(text.c_str());
  }

  // The status line caught up with a clock at `minutes` left: it shows no
  // more than that, give or take its rounding to 0.01 and the probe's start-up
  // (its hour began a moment after the clock's).
  ::testing::AssertionResult WaitForStatusAtMost(double minutes) {
    return P().WaitFor([&] { double m = StatusMinutes(); return m >= 0 && m <= minutes + 0.01; },
                       "the status line to show at most " + std::to_string(minutes) + " minutes");
  }
};

}  // namespace clocktest
