// RECSHIFT on a user file of many old records: the conversion with its
// progress count going nowhere and going to a file, against one plain read of
// the old file and one plain write of a file of the new size, in the same run.
//
// Usage: recshift_bench [records] [repeats]   (defaults 100000 and 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/user_convert.h"
#include "platform/files.h"

namespace {

void WriteOldFile(long records) {
  std::string data;
  data.reserve(static_cast<std::size_t>(records) * 72);
  for (long i = 1; i <= records; ++i) {
    char name[51];
    std::snprintf(name, sizeof name, "%-50s", ("OLD PLAYER " + std::to_string(i)).c_str());
    data.append(name, 50);
    data += "01-15-1996";
    for (int field = 0; field < 3; ++field) data.append("\x10\x27\0\0", 4);
  }
  std::FILE* f = std::fopen("DRAVLEN.USR", "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

void PlainCopy() {
  std::string content;
  ReadWholeFile("OLD.USR", Share::DenyNone, content);
  content.resize(content.size() / 72 * 73, 'N');
  ReplaceFile("COPY.USR", content);
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dravlen-recshift-bench-" + std::to_string(std::rand()));
  fs::create_directories(dir);
  fs::current_path(dir);

  std::vector<double> quiet, logged, copy;
  for (int i = 0; i < repeats; ++i) {
    WriteOldFile(records);
    fs::copy_file("DRAVLEN.USR", "OLD.USR", fs::copy_options::overwrite_existing);
    copy.push_back(bench::Seconds(PlainCopy));
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    quiet.push_back(bench::Seconds([&] { ConvertUserFile(nowhere); }));
    std::fclose(nowhere);
    WriteOldFile(records);
    std::FILE* log = std::fopen("screen.txt", "w");
    logged.push_back(bench::Seconds([&] {
      ConvertUserFile(log);
      std::fflush(log);
    }));
    std::fclose(log);
  }
  std::printf("RECSHIFT on %ld records (%.1f MB in, %.1f MB out), median of %d runs\n", records, records * 72 / 1e6,
              records * 73 / 1e6, repeats);
  std::printf("  progress to /dev/null        %8.1f ms\n", bench::Median(quiet) * 1e3);
  std::printf("  progress to a file           %8.1f ms\n", bench::Median(logged) * 1e3);
  std::printf("  plain read + synced rewrite  %8.1f ms (the same bytes in and out, no progress)\n",
              bench::Median(copy) * 1e3);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
