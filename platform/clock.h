// Time of day and date.
//
// The time of day is the local time at start-up plus CLOCK_MONOTONIC elapsed
// since, wrapped at 86400: midnight wraps as the game expects, while a
// daylight-saving change or a clock step never ends a visit early.
#pragma once
#include <string>

// Seconds after midnight, with fractions, in [0, 86400).
double TimeOfDay();
// Today's local date as MM-DD-YYYY.
std::string TodayDate();
// Sleeps for the given seconds (tests and the error guards' pauses before the
// visit has started; waits inside a visit go through the driver's Delay).
void SleepSeconds(double seconds);
