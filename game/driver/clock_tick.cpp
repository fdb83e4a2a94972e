// The clock watches: carrier, time limit and the minutes left on the local
// status line; the inactivity warning; pauses that keep the watches running.
//
// Times are seconds after midnight as 32-bit floats. Midnight is handled by
// moving StartTime back a day, so every interval counts as if the day went on.
#include "game/driver/clock_tick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/numbers.h"
#include "game/door/comm_port.h"
#include "game/door/dropfile.h"
#include "game/driver/game_state.h"
#include "game/driver/leaving.h"
#include "game/driver/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/wait.h"

namespace {

constexpr float MinimumMinutes = 5;
constexpr float WarningSeconds = 10;
constexpr double LeavingPauseSeconds = 2;
// How often the pause looks at a line whose hang-up wakes no poll (a serial
// line's carrier-detect).
constexpr double LeavingPauseCheckSeconds = 0.25;

// A watch fired. Once saving has begun it only ends the current wait, so a
// visit is never saved twice; before the visit there is nothing to save.
void LeaveOnWatch() {
  if (Game.Phase == VisitPhase::Leaving) {
    Game.WaitEnded = true;
    return;
  }
  if (VisitUnderWay()) {
    SaveAndLeave();
    return;
  }
  EndProgram();
}

std::string MinutesText(float minutes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%5.2f", static_cast<double>(minutes));
  return buffer;
}

}  // namespace

bool LineGone() {
  if (StopSignalled()) return true;
  if (CarrierLost()) return true;
  return ConsoleHungUp() && CurrentPortKind() == PortKind::None;
}

float Now() { return static_cast<float>(TimeOfDay()); }

float Elapsed(float since) {
  float elapsed = Now() - since;
  if (elapsed < 0) elapsed += 86400;
  return elapsed;
}

float MinutesLeft() {
  const float now = Now();
  if (now < Game.StartTime) Game.StartTime -= 86400;
  return (static_cast<float>(TextToNumber(Drop.SecondsAllowed)) - (now - Game.StartTime)) / 60;
}

void ClockTick(int enforce) {
  if (Game.Phase == VisitPhase::StartingUp) {
    // No visit yet: only a hang-up or a stop signal is watched, and it ends
    // the program without saving.
    if (LineGone()) EndProgram();
    return;
  }
  if (LineGone()) {
    LeaveOnWatch();
    return;
  }
  const float minutes = MinutesLeft();
  if (enforce == 1 && minutes < MinimumMinutes) {
    if (Game.Phase == VisitPhase::Leaving) {
      Game.WaitEnded = true;
      return;
    }
    OutOfTime();
  }
  if (Game.LastShownMinutes != 0 && minutes + 0.01f > Game.LastShownMinutes) return;
  Game.LastShownMinutes = minutes;
  ConsoleWriteStatus(70, "\x1b[30;47m" + MinutesText(minutes) + "\x1b[37;40m");
}

double SecondsToNextTick() {
  const double allowed = TextToNumber(Drop.SecondsAllowed);
  const double elapsed = Elapsed(Game.StartTime);
  // The status line changes when the minutes left have dropped by 0.01; the
  // limit falls due at 5 minutes left.
  double next = 1.0;
  if (Game.LastShownMinutes != 0) {
    next = std::min(next, allowed - 60.0 * (Game.LastShownMinutes - 0.01) - elapsed + 0.005);
  }
  const double limit = allowed - 60.0 * MinimumMinutes - elapsed + 0.005;
  if (limit > 0) next = std::min(next, limit);
  return std::max(next, 0.01);
}

void OutOfTime() {
  const std::string message =
      "\x1b[10;7H\x1b[0;1;35mYou are out of Time!  You may play again when you have more time!";
  ClearLocal();
  SendLocal(message);
  SendRemote(RemoteClear + message);
  Delay(3);
  LeaveOnWatch();
  EndProgram();
}

void InactivityWarning() {
  const float t0 = Now();
  SendText("\x1b[1;29H\x1b[0;1;5;31mINACTIVITY WARNING - PRESS A KEY NOW!");
  PurgeInput();
  for (;;) {
    if (Elapsed(t0) > WarningSeconds) {
      Game.TimedOut = 1;
      LeaveOnWatch();
      return;
    }
    std::string key;
    if (ConsoleReadKey(key)) break;  // a local key only clears the warning
    ClockTick(1);
    if (Game.WaitEnded) return;
    if (DataWaiting()) break;  // the caller's key stays for the wait to act on
    const double seconds = std::min<double>(SecondsToNextTick(), WarningSeconds - Elapsed(t0) + 0.01);
    FlushOutput();
    WaitForInput(CallerInputFd(), std::max(seconds, 0.01));
  }
  SendText("\x1b[1;29H\x1b[0m" + std::string(37, ' '));
}

void Delay(float seconds) {
  const float t0 = Now();
  do {
    ClockTick(0);
    if (Game.WaitEnded) return;
    const double remaining = seconds - Elapsed(t0);
    if (remaining < 0) break;
    // No poll on the keyboard here: a key waiting would wake every pass.
    FlushOutput();
    SleepSeconds(std::min(remaining + 0.001, SecondsToNextTick()));
  } while (Elapsed(t0) <= seconds);
}

double SecondsSetting(const char* name, double fallback) {
  const char* setting = std::getenv(name);
  if (setting == nullptr || *setting == '\0') return fallback;
  const double seconds = TextToNumber(setting);
  return seconds >= 0 ? seconds : fallback;
}

namespace {

void PauseBeforeLeaving() {
  // Out before the line is looked at: a caller whose input has ended reads as
  // gone once that end is read, and what is gathered for a gone line is dropped.
  FlushOutput();
  const double seconds = SecondsSetting("DRAVLEN_FAREWELL_SECONDS", LeavingPauseSeconds);
  const float t0 = Now();
  for (;;) {
    // The carrier and stop watches: nobody left to read, so no pause.
    if (LineGone()) return;
    const double left = seconds - Elapsed(t0);
    if (left <= 0) return;
    PurgeInput();
    std::string key;
    while (ConsoleReadKey(key)) {
    }
    FlushOutput();
    WaitForInput(CallerInputFd(), std::min(left, LeavingPauseCheckSeconds));
  }
}

}  // namespace

void EndAfterLastWords() {
  PauseBeforeLeaving();
  ClosePort();
  EndProgram();
}
