// What a sysop asks a program instead of letting it work: the usage or the
// version. DRAVLEN, RECSHIFT and dravlen-odds answer the same first words,
// and say their version in the same form.
#pragma once
#include <string>

enum class ProgramQuestion { None, Usage, Version };

// What the first word of the command line asks: --help or -h the usage,
// --version the version. Only the first word counts, so whatever follows (a
// configuration path, bad input) is answered with the usage, not read.
ProgramQuestion ProgramQuestionOf(int argc, const char* const* argv);

// The answer to --version: "<program> <version>" and a line end, the version
// set once in project() of CMakeLists.txt.
std::string VersionLine(const std::string& program);
