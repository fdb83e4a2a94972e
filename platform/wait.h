// Sleeping between the passes of a wait.
//
// Every wait of the game makes its checks and then sleeps here, in poll(), on
// the console, the caller and the stop signal, until input arrives or the
// deadline passes. No pass spins.
#pragma once

// Returns when the console or `callerFd` (-1: none) has input, a stop signal
// arrived, or `seconds` have passed. The console's gathered output is written
// before it sleeps (the caller's is the game's to flush: see FlushOutput).
void WaitForInput(int callerFd, double seconds);
