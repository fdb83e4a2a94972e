// dravlen-odds: the sysop's odds tool. See HelpText for what it computes.
#include <cstdio>
#include <string>
#include <vector>

#include "common/program_question.h"
#include "tools/odds/tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  OddsOptions options;
  std::string error;
  // As the first word, --help, -h and --version answer whatever follows;
  // later among good options they answer too (ParseOptions).
  const ProgramQuestion question = ProgramQuestionOf(argc, argv);
  if (question != ProgramQuestion::None) {
    options.Help = question == ProgramQuestion::Usage;
    options.Version = question == ProgramQuestion::Version;
  } else if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "dravlen-odds: %s\n", error.c_str());
    return 2;
  }
  if (options.Help || options.Version) {
    std::fputs((options.Help ? HelpText() : VersionLine("dravlen-odds")).c_str(), stdout);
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
