// Whether stderr is a terminal, for the progress bar: the one operating-system
// call of the odds tool.
#include <unistd.h>

#include "tools/odds/odds.h"

bool StderrIsTerminal() { return isatty(2) == 1; }
