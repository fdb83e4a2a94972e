// Between the console and the signal handlers, inside the platform layer.
#pragma once

// While the console is a terminal, a SIGHUP sent by the kernel (the terminal
// went away) is the console's hang-up, not a stop: with a remote caller the
// game plays on. A SIGHUP from another process is always a stop.
void SetConsoleOwnsHangUp(bool owns);
// True once the kernel's SIGHUP came while the console owned it.
bool ConsoleHangUpSignalled();
// Empties the stop-signal pipe (the stop flag stays set).
void DrainSignalPipe();
