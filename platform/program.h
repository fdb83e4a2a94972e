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

void AtEndProgram(void (*cleanup)());
[[noreturn]] void EndProgram();
