// The user file's passes with many players: start-up (purge + find) and the
// end-of-visit save (a returning and a new player), each against as many
// plain sequential reads of the same file as the operation makes passes, in
// the same run; and the heap each needs for 1,000 and for 100,000 players
// (records are read in blocks, so it must not grow with the file).
//
// Usage: userfile_bench [players] [repeats]   (defaults 100000 and 15)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/user_record.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/door/error_guard.h"
#include "game/door/saving.h"
#include "game/door/user_file.h"
#include "game/driver/game_state.h"
#include "platform/clock.h"
#include "platform/files.h"


namespace {

std::string PlayerName(long n) {
  char name[32];
  std::snprintf(name, sizeof name, "PLAYER %06ld", n);
  return name;
}

// `players` records in use, seen within the last few days, written in chunks.
void WriteUserFile(long players) {
  std::FILE* f = std::fopen("DRAVLEN.USR", "wb");
  const std::string today = TodayDate();
  std::string chunk;
  for (long i = 1; i <= players; ++i) {
    UserRecord r;
    r.Name = PlayerName(i);
    r.LastPlayed = today;
    r.Money = static_cast<int32_t>(i % 5000);
    char bytes[UserRecordSize];
    EncodeUserRecord(r, bytes);
    chunk.append(bytes, UserRecordSize);
    if (chunk.size() > 65536) {
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), f);
  std::fclose(f);
}

// One plain pass: the whole file read front to back in 64 KB pieces.
void SequentialRead() {
  File file;
  FileOpen(file, "DRAVLEN.USR", Access::Read, Share::DenyNone, false);
  long long length = 0;
  FileLength(file, length);
  static char buffer[65536];
  for (long long at = 0; at < length; at += sizeof buffer)
    FileReadAt(file, at, buffer, static_cast<std::size_t>(std::min<long long>(sizeof buffer, length - at)));
  FileClose(file);
}

struct Figures {
  double read, startUp, saveReturning, saveNew;
  long long heapStartUp, heapSave;
};

Figures Measure(long players, int repeats) {
  WriteUserFile(players);
  Config.PurgeDays = 30;
  ErrorGuard saving(GuardKind::Saving);
  std::vector<double> read, start, returning, fresh;
  long long heapStart = 0, heapSave = 0;
  for (int i = 0; i < repeats; ++i) {
    read.push_back(bench::Seconds(SequentialRead));
    // The last player of the file: the find pass reads it all.
    Drop.UserName = PlayerName(players);
    long long before = bench::ResetPeak();
    start.push_back(bench::Seconds(LoadPlayer));
    heapStart = std::max(heapStart, bench::PeakBytes.load() - before);

    Game.Credits = 1234;
    Game.Player.HandsToday = 3;
    Game.Player.TotalHands = 9;
    before = bench::ResetPeak();
    returning.push_back(bench::Seconds([] { WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone)); }));
    heapSave = std::max(heapSave, bench::PeakBytes.load() - before);

    // A new name each time: no free slot, so the record is appended.
    Drop.UserName = "NEWCOMER " + std::to_string(i);
    Game.Player.HandsToday = 1;
    Game.Player.TotalHands = 1;
    fresh.push_back(bench::Seconds([] { WritePlayerRecord(VisitRecord(VisitPhase::MoneyRuleDone)); }));
  }
  return {bench::Median(read), bench::Median(start), bench::Median(returning), bench::Median(fresh), heapStart, heapSave};
}

}  // namespace

int main(int argc, char** argv) {
  const long players = argc > 1 ? std::atol(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 15;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dravlen-userfile-bench-" + std::to_string(std::rand()));
  fs::create_directories(dir);
  fs::current_path(dir);

  const Figures small = Measure(1000, repeats);
  const Figures big = Measure(players, repeats);
  std::printf("user file of %ld players (%.1f MB), median of %d runs, page cache warm\n", players,
              players * 73 / 1e6, repeats);
  std::printf("  one sequential read          %8.2f ms\n", big.read * 1e3);
  std::printf("  start-up (purge + find)      %8.2f ms  = %.2f x two sequential reads\n", big.startUp * 1e3,
              big.startUp / (2 * big.read));
  std::printf("  save, returning player       %8.2f ms  = %.2f x one sequential read (fsync included)\n",
              big.saveReturning * 1e3, big.saveReturning / big.read);
  std::printf("  save, new player (appended)  %8.2f ms  = %.2f x one sequential read (fsync included)\n",
              big.saveNew * 1e3, big.saveNew / big.read);
  std::printf("heap at its peak: start-up %lld bytes with 1,000 players, %lld with %ld\n", small.heapStartUp,
              big.heapStartUp, players);
  std::printf("                  save     %lld bytes with 1,000 players, %lld with %ld\n", small.heapSave,
              big.heapSave, players);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
