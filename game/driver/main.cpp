// DRAVLEN: a video-poker door.
#include <cstdio>
#include <string>

#include "common/program_question.h"
#include "game/door/config.h"
#include "game/driver/play.h"

int main(int argc, char** argv) {
  // A sysop asking about the program gets the answer on stdout and no game;
  // nothing is read, created or changed.
  const ProgramQuestion question = ProgramQuestionOf(argc, argv);
  if (question != ProgramQuestion::None) {
    const std::string answer = question == ProgramQuestion::Usage ? UsageText() : VersionLine("dravlen");
    std::fputs(answer.c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  RunGame(argc, argv);
  return 0;
}
