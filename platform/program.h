// Signals and the end of the program.
//
// SIGHUP, SIGTERM and SIGINT only set a flag; the next ClockTick treats it as
// carrier loss, so a killed node still saves its visit. SIGPIPE is ignored.
// EndProgram runs one list of clean-ups (the last registered first) and exits
// with code 0, the exit code of every orderly stop.
#pragma once

void InstallSignalHandlers();
// True once SIGHUP, SIGTERM or SIGINT arrived.
bool StopSignalled();
// A descriptor that becomes readable when a stop signal arrives (for poll).
int StopSignalFd();

// Clean-ups run by EndProgram, the last registered first, each at most once
// (a clean-up that itself ends the program lets the rest still run).
void AtEndProgram(void (*cleanup)());
[[noreturn]] void EndProgram();

// On a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) `restore` runs
// before the default action, so the sysop's terminal is left usable. It must
// be async-signal-safe. One such hook; nullptr removes it.
void AtFatalSignal(void (*restore)());
// True once after the terminal's size changed (SIGWINCH); the flag is cleared.
bool WindowSizeChanged();
