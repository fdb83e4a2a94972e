// Output to both sides and key input from both sides.
//
// Every text is written to the local console first and then sent unchanged to
// the caller, each side gathering it until the game waits. A wait writes what
// was gathered, purges the caller's type-ahead, then polls in a fixed order —
// the 180 s inactivity rule, the local keyboard, the clock watches, the
// caller — and sleeps in poll() until input or the next deadline, writing
// what the watches added before every sleep.
#include "game/driver/terminal.h"

#include <algorithm>

#include "game/door/comm_port.h"
#include "game/door/dropfile.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "platform/console.h"
#include "platform/wait.h"

namespace {

std::string* CallerSink = nullptr;

void ToCaller(const std::string& text) {
  if (CallerSink) CallerSink->append(text);
  GatherString(text);
}

constexpr float InactivitySeconds = 180;

// Sleeps until input may be there or the next check of the wait is due.
void SleepInWait(float t0) {
  double seconds = std::min<double>(SecondsToNextTick(), InactivitySeconds - Elapsed(t0) + 0.01);
  FlushOutput();
  WaitForInput(CallerInputFd(), std::max(seconds, 0.01));
}

}  // namespace

void CaptureCallerOutput(std::string* sink) { CallerSink = sink; }

void FlushOutput() {
  ConsoleFlush();
  FlushPort();
}

void SendText(const std::string& text) {
  ConsoleWrite(text);
  ToCaller(text);
}

void SendLine(const std::string& text) {
  ConsoleWrite(text + "\r\n");
  ToCaller(text + Game.CrLf);
}

void SendRemote(const std::string& text) { ToCaller(text); }

void SendLocal(const std::string& text) { ConsoleWrite(text); }

void ClearLocal() { ConsoleClear(); }

std::string GetKey(const std::string& allowed) {
  FlushOutput();
  float t0 = Now();
  for (;;) {
    PurgeInput();
    std::string key;
    bool local = false;
    for (;;) {
      if (Elapsed(t0) > InactivitySeconds) {
        InactivityWarning();
        t0 = Now();
      }
      if (Game.WaitEnded) return "";
      if (ConsoleReadKey(key)) {
        local = true;
        break;
      }
      ClockTick(1);
      if (Game.WaitEnded) return "";
      if (DataWaiting()) break;
      SleepInWait(t0);
    }
    if (!local) key = std::string(1, ReadByte());
    // An extended key (NUL + scan code) never matches: no allowed set holds NUL.
    if (allowed.empty()) return key;
    if (key[0] != '\0' && allowed.find(key) != std::string::npos) return key;
  }
}

void WaitKey() {
  FlushOutput();
  float t0 = Now();
  PurgeInput();
  for (;;) {
    if (Elapsed(t0) > InactivitySeconds) {
      InactivityWarning();
      t0 = Now();
    }
    if (Game.WaitEnded) return;
    std::string key;
    if (ConsoleReadKey(key)) return;
    ClockTick(1);
    if (Game.WaitEnded) return;
    // The caller's byte stays in the buffer; the next wait purges it.
    if (DataWaiting()) return;
    SleepInWait(t0);
  }
}

void AnsiCheck() {
  if (Drop.AnsiMode != "0") return;
  ConsoleMessage("This game requires ANSI!");
  SendRemote("This game requires ANSI!");
  EndAfterLastWords();
}
