/*
 * Builds the environment that has libfaketime, preloaded into a child, show it a false clock, and
 * removes what that library leaves in /dev/shm. The clock is either set once at launch through
 * FAKETIME or steered through a file that FakeClock rewrites on each Set. FakeClock turns its
 * start text into epoch seconds once, then adds the offset and formats the sum back as UTC for
 * each write.
 */
#include "tests/harness/faketime.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "tests/harness/workdir.h"

namespace harness {

std::string FakeTimeLibrary() {
  // The search runs on the first call only; later calls return the same path, or the same empty
  // string.
  static const std::string found = [] {
    std::vector<std::string> candidates;
    // The multiarch folder of this build's own libc.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&std::fopen), &info) && info.dli_fname) {
      std::string libc = info.dli_fname;
      const size_t slash = libc.rfind('/');
      if (slash != std::string::npos) candidates.push_back(libc.substr(0, slash) + "/faketime/libfaketime.so.1");
    }
    for (const char* arch : {"x86_64-linux-gnu", "aarch64-linux-gnu", "i386-linux-gnu",
                             "arm-linux-gnueabihf", "riscv64-linux-gnu"}) {
      candidates.push_back(std::string("/usr/lib/") + arch + "/faketime/libfaketime.so.1");
    }
    candidates.push_back("/usr/lib/faketime/libfaketime.so.1");
    candidates.push_back("/usr/local/lib/faketime/libfaketime.so.1");
    // The first readable path wins, so the folder beside this build's libc goes ahead of the fixed
    // ones, which may hold another architecture's library.
    for (const auto& path : candidates) {
      if (access(path.c_str(), R_OK) == 0) return path;
    }
    return std::string();
  }();
  return found;
}

std::map<std::string, std::string> FakeTimeEnv(const std::string& start, double speed) {
  std::string spec = "@" + start;
  // A speed of 60 gives "@2030-01-15 23:58:00 x60".
  if (speed != 1) {
    char factor[32];
    std::snprintf(factor, sizeof factor, " x%g", speed);
    spec += factor;
  }
  return {{"LD_PRELOAD", FakeTimeLibrary()}, {"FAKETIME", spec}};
}

void ClearFakeTimeSegments(pid_t pid) {
  // Formatted by hand: no allocation or locale between fork and exec.
  char digits[24];
  int n = 0;
  // Digits come out lowest first, 417 as 7, 1, 4, so the path loop below copies them backwards.
  for (unsigned long value = static_cast<unsigned long>(pid); n == 0 || value != 0; value /= 10) {
    digits[n++] = static_cast<char>('0' + value % 10);
  }
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    size_t at = 0;
    for (const char* c = prefix; *c; ++c) path[at++] = *c;
    for (int i = n - 1; i >= 0; --i) path[at++] = digits[i];
    path[at] = '\0';
    unlink(path);
  }
}

long long ParseUtc(const std::string& text) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6) {
    // Text without all six numbers gives 0, the same result as 1970-01-01 00:00:00.
    return 0;
  }
  // A std::tm counts years from 1900 and months from 0, so 2030-01 becomes 130 and 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<long long>(timegm(&tm));
}

std::string FormatUtc(long long epoch) {
  const std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

FakeClock::FakeClock(const WorkDir& dir, const std::string& start)
    : file_(dir.PathOf(".faketime")), startEpoch_(ParseUtc(start)) {
  // The file must exist before a child starts with Env().
  Set(0);
}

std::map<std::string, std::string> FakeClock::Env() const {
  return {{"LD_PRELOAD", FakeTimeLibrary()},
          {"FAKETIME_TIMESTAMP_FILE", file_},
          {"FAKETIME_NO_CACHE", "1"}};
}

void FakeClock::Set(double secondsAfterStart) {
  offset_ = secondsAfterStart;
  const long long whole = startEpoch_ + static_cast<long long>(secondsAfterStart);
  const double fraction = secondsAfterStart - static_cast<long long>(secondsAfterStart);
  std::string spec = "@" + FormatUtc(whole);
  if (fraction > 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, "%.3f", fraction);
    spec += frac + 1;  // ".250"
  }
  // Written beside and renamed, so the child never reads half a line.
  const std::string temp = file_ + ".new";
  {
    // The inner block closes the stream, so the whole line is written out before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << spec << "\n";
  }
  std::rename(temp.c_str(), file_.c_str());
}

}  // namespace harness
