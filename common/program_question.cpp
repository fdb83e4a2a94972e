// The first-word questions every program answers, and its version line.
#include "common/program_question.h"

#include "dravlen_version.h"

// Decides from argv[1] alone, by exact, case-sensitive match; a missing or null first word gives
// None before a std::string is built from it, which null would break.
ProgramQuestion ProgramQuestionOf(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return ProgramQuestion::None;
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") return ProgramQuestion::Usage;
  if (first == "--version") return ProgramQuestion::Version;
  return ProgramQuestion::None;
}

std::string VersionLine(const std::string& program) { return program + " " + DravlenVersion + "\n"; }
