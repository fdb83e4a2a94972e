// RECSHIFT: converts DRAVLEN.USR in the working directory from the old
// 72-byte records to the current 73-byte ones. Run once, by hand, with no
// node running; it takes no arguments and always exits with code 0.
#include <cstdio>

#include "common/user_convert.h"

int main() {
  ConvertUserFile(stdout);
  std::fflush(stdout);
  return 0;
}
