// Faked time for a child program: libfaketime preloaded into the child alone,
// so the test's own deadlines stay real.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>

namespace harness {

class WorkDir;

// The preload library, found on this machine's multiarch path (or "" when
// libfaketime is not installed).
std::string FakeTimeLibrary();

// Starts the child at `start` ("YYYY-MM-DD hh:mm:ss", local time of the
// child, whose TZ the runner sets to UTC), its clock running `speed` times
// faster. Beware: fast clocks shorten poll() timeouts too, so a waiting child
// spins; prefer FakeClock jumps for long waits.
std::map<std::string, std::string> FakeTimeEnv(const std::string& start, double speed = 1);

// A clock the test moves while the child runs: the child reads the time from a
// file that is re-read on every call, so each Set or Advance is seen by the
// child's next clock read (CLOCK_MONOTONIC jumps with it). Between jumps the
// child's clock runs at real speed.
class FakeClock {
 public:
  FakeClock(const WorkDir& dir, const std::string& start);
  // The variables for RunOptions::env.
  std::map<std::string, std::string> Env() const;
  // Puts the child's clock at `seconds` after `start` (from the moment the
  // child next looks).
  void Set(double secondsAfterStart);
  void Advance(double seconds) { Set(offset_ + seconds); }
  double Offset() const { return offset_; }

 private:
  std::string file_;
  long long startEpoch_ = 0;
  double offset_ = 0;
};

// Removes the shared-memory segment and semaphore that libfaketime makes for a
// process with this pid. It makes them without looking for old ones and only
// removes them on a clean exit, so a killed child leaves them behind, and a
// later child given the same pid fails to start ("shm_open failed: File
// exists"). Safe in a child between fork and exec.
void ClearFakeTimeSegments(pid_t pid);

// "YYYY-MM-DD hh:mm:ss" as seconds since the epoch, read as UTC.
long long ParseUtc(const std::string& text);
std::string FormatUtc(long long epoch);

}  // namespace harness
