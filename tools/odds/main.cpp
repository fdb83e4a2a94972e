// dravlen-odds: the sysop's odds tool. See HelpText for what it computes.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/odds/tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  OddsOptions options;
  std::string error;
  // As the first word, --help, -h and --version answer whatever follows.
  const bool asked = !args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version");
  if (asked) {
    options.Help = args[0] != "--version";
    options.Version = !options.Help;
  } else if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "dravlen-odds: %s\n", error.c_str());
    return 2;
  }
  if (options.Help || options.Version) {
    std::fputs((options.Help ? HelpText() : VersionText()).c_str(), stdout);
    return 0;
  }
  OddsReport report;
  if (options.JackpotGiven) {
    report.Jackpot = options.Jackpot;
    report.JackpotSource = "option";
  } else {
    bool found = false;
    long long jackpot = StartingJackpot;
    if (!ReadJackpotFile(jackpot, found, report.JackpotPath, error)) {
      std::fprintf(stderr, "dravlen-odds: %s\n", error.c_str());
      return 2;
    }
    report.Jackpot = jackpot;
    report.JackpotSource = found ? "file" : "default";
  }
  RunOdds(options, report);
  std::string out = options.Json ? ReportJson(report) : ReportText(report);
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
