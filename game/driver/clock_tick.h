// The watches every wait and screen update runs: carrier, time limit, the
// minutes left on the status line; the idle caller; pauses.
#pragma once

// True when nobody is left to play: the carrier is gone, a stop signal came,
// or the sysop's console hung up with no caller on a line.
bool LineGone();
// enforce 1: the time limit ends the visit below 5 minutes left.
void ClockTick(int enforce);
// The minutes left now, counted across midnight.
float MinutesLeft();
[[noreturn]] void OutOfTime();
// Returns when a key arrives within 10 seconds; else the visit ends.
void InactivityWarning();
// Returns after `seconds`, keeping the watches running (not enforcing the limit).
void Delay(float seconds);
// The one way out after the door's last words (the farewell, a message that
// turns a caller away at start-up): they stay on the line a moment, so the
// caller reads them before the BBS's next screen (2 seconds,
// DRAVLEN_FAREWELL_SECONDS, over at once when the line is gone or a stop
// signal comes; keys typed meanwhile are dropped), then the caller's line is
// closed and the program ends.
[[noreturn]] void EndAfterLastWords();
// A length of time the environment may set (tests shorten the game's waits):
// the number in variable `name`, or `fallback` when it is unset, empty or
// negative.
double SecondsSetting(const char* name, double fallback);
// Seconds after midnight now, as the game's 32-bit float.
float Now();
// Seconds elapsed since `since`, counting across midnight.
float Elapsed(float since);
// How long a wait may sleep before its next check is due (the next status-line
// change, the time limit), in seconds.
double SecondsToNextTick();
