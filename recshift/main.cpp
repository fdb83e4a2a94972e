// RECSHIFT: converts DRAVLEN.USR in the working directory from the old
// 72-byte records to the current 73-byte ones. Run once, by hand, with no
// node running; it takes no arguments and always exits with code 0.
//
// Any argument at all means the sysop wants to know what it does before
// letting it loose on the user file: it gets the usage (or the version) and
// nothing is touched.
#include <cstdio>

#include "common/program_question.h"
#include "common/user_convert.h"

namespace {

const char* const Usage = R"(Usage: recshift
       recshift --help | -h | --version

Converts DRAVLEN.USR in the working directory from the old 72-byte records
to the current 73-byte ones, through DRAVLEN.TMP, keeping every player in
the same slot. Run it once, in the game directory, before the first game
starts on the old file. It holds the user file locked while it works, and
replaces it only once the converted file is complete. A file that is
converted already is refused and left as it is; with no DRAVLEN.USR it
leaves an empty one.

It takes no arguments: given any, it prints this text (or, for --version,
its version) and changes nothing.

Exit status: 0, always; a failure is shown on the screen.
See recshift(8).
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool version = ProgramQuestionOf(argc, argv) == ProgramQuestion::Version;
    std::fputs(version ? VersionLine("recshift").c_str() : Usage, stdout);
    std::fflush(stdout);
    return 0;
  }
  ConvertUserFile(stdout);
  std::fflush(stdout);
  return 0;
}
