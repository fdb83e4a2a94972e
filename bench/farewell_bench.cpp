// The farewell's file pass with many players: ranking every record of
// DRAVLEN.USR and writing both bulletins, against one plain sequential read of
// the same file in the same run; and the heap it needs for 1,000 and for
// 100,000 players (the top ten are kept while reading, so it must not grow).
//
// Usage: farewell_bench [players] [directory]   (defaults 100000, a fresh /tmp folder)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/user_record.h"
#include "game/door/config.h"
#include "game/door/error_guard.h"
#include "game/screens/screens.h"
#include "platform/files.h"


namespace {

using Clock = std::chrono::steady_clock;

void WriteUserFile(const std::string& path, int players) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 random(12345);
  char record[UserRecordSize];
  for (int i = 0; i < players; ++i) {
    UserRecord r;
    r.Name = "PLAYER " + std::to_string(i);
    r.Name.resize(50, ' ');
    r.LastPlayed = "07-14-1996";
    r.Money = static_cast<int32_t>(random() % 2000000) - 1000;
    r.TotalHands = i;
    r.HandsToday = i % 100;
    r.Deleted = (i % 17 == 0) ? 'Y' : 'N';
    EncodeUserRecord(r, record);
    out.write(record, sizeof record);
  }
}

// One sequential read of the whole file in large blocks through the files layer.
double SequentialReadSeconds(const std::string& path) {
  const auto start = Clock::now();
  File file;
  if (FileOpen(file, path, Access::Read, Share::DenyNone, false) != 0) std::abort();
  long long length = 0;
  FileLength(file, length);
  std::vector<char> buffer(1024 * UserRecordSize);
  unsigned sum = 0;
  for (long long at = 0; at < length; at += static_cast<long long>(buffer.size())) {
    const std::size_t count = static_cast<std::size_t>(std::min<long long>(buffer.size(), length - at));
    if (FileReadAt(file, at, buffer.data(), count) != 0) std::abort();
    sum += static_cast<unsigned char>(buffer[count - 1]);
  }
  FileClose(file);
  if (sum == 0xFFFFFFFF) std::puts("");  // keeps the reads
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double BulletinsSeconds() {
  const auto start = Clock::now();
  ErrorGuard guard(GuardKind::Bulletins);
  WriteTopTenBulletins();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak heap of one bulletin pass over `players` players.
long long PassPeakBytes(int players) {
  WriteUserFile("DRAVLEN.USR", players);
  BulletinsSeconds();  // warm the page cache
  const long long base = bench::ResetPeak();
  BulletinsSeconds();
  return bench::PeakBytes.load() - base;
}

}  // namespace

int main(int argc, char** argv) {
  const int players = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string dir = argc > 2 ? argv[2] : "";
  if (dir.empty()) {
    char pattern[] = "/tmp/farewell-bench-XXXXXX";
    dir = mkdtemp(pattern);
  }
  std::filesystem::current_path(dir);
  Config.AnsiBulletinPath = "TOPTEN.ANS";
  Config.PlainBulletinPath = "TOPTEN.TXT";

  const long long smallPeak = PassPeakBytes(1000);
  const long long largePeak = PassPeakBytes(players);
  const double fixedCost = [] {
    WriteUserFile("DRAVLEN.USR", 0);
    std::vector<double> t;
    for (int i = 0; i < 9; ++i) t.push_back(BulletinsSeconds());
    return bench::Median(t);
  }();

  WriteUserFile("DRAVLEN.USR", players);
  SequentialReadSeconds("DRAVLEN.USR");
  std::vector<double> read, pass;
  for (int i = 0; i < 9; ++i) {
    read.push_back(SequentialReadSeconds("DRAVLEN.USR"));
    pass.push_back(BulletinsSeconds());
  }
  const double r = bench::Median(read), p = bench::Median(pass);
  std::printf("players                          %d (%lld bytes)\n", players,
              static_cast<long long>(players) * static_cast<long long>(UserRecordSize));
  std::printf("sequential read of the file      %8.3f ms\n", r * 1e3);
  std::printf("ranking + both bulletins         %8.3f ms  (%.2fx the read)\n", p * 1e3, p / r);
  std::printf("  of which writing both files    %8.3f ms  (empty user file: replace + fsync + rename)\n",
              fixedCost * 1e3);
  std::printf("  ranking alone, estimated       %8.3f ms  (%.2fx the read)\n", (p - fixedCost) * 1e3,
              (p - fixedCost) / r);
  std::printf("peak heap of a pass, 1000 players  %lld bytes\n", smallPeak);
  std::printf("peak heap of a pass, %d players  %lld bytes\n", players, largePeak);
  std::filesystem::current_path("/");
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
