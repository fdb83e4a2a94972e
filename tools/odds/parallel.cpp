// Threads for the enumerations and the progress bar that watches them.
//
// Work is handed out in chunks from one atomic counter, so threads that draw
// cheap chunks take more of them. The bar is drawn by a thread of its own
// on stderr, only on a terminal and only once the run has lasted a second.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tools/odds/odds.h"

namespace {

struct ProgressState {
  std::mutex Lock;
  std::condition_variable Wake;
  std::thread Drawer;
  bool Running = false;
  bool Enabled = false;
  bool Drawn = false;
  double Total = 1;
  std::atomic<uint64_t> DoneMicro{0};  // weight done, in millionths
  std::string Label;
  std::chrono::steady_clock::time_point Start;
};
ProgressState Progress;

void DrawBar(double seconds) {
  double done = static_cast<double>(Progress.DoneMicro.load()) / 1e6;
  double share = Progress.Total > 0 ? std::min(1.0, done / Progress.Total) : 0.0;
  const int width = 20;
  int full = static_cast<int>(share * width);
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < full ? '#' : '.';
  bar[width] = 0;
  std::string label;
  {
    std::lock_guard<std::mutex> hold(Progress.Lock);
    label = Progress.Label;
  }
  // Under 80 columns, so the line never wraps.
  std::fprintf(stderr, "\r[%s] %3d%% %6.1f s  %-.42s\x1b[K", bar, static_cast<int>(share * 100),
               seconds, label.c_str());
  std::fflush(stderr);
  Progress.Drawn = true;
}

void DrawLoop() {
  std::unique_lock<std::mutex> hold(Progress.Lock);
  while (Progress.Running) {
    Progress.Wake.wait_for(hold, std::chrono::milliseconds(200));
    if (!Progress.Running) break;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                   Progress.Start)
                         .count();
    if (seconds < 1.0) continue;
    hold.unlock();
    DrawBar(seconds);
    hold.lock();
  }
}

}  // namespace

void ProgressStart(double totalWeight, bool enabled) {
  Progress.Total = totalWeight;
  Progress.DoneMicro = 0;
  Progress.Enabled = enabled;
  Progress.Drawn = false;
  Progress.Start = std::chrono::steady_clock::now();
  if (!enabled) return;
  Progress.Running = true;
  Progress.Drawer = std::thread(DrawLoop);
}

void ProgressLabel(const std::string& label) {
  std::lock_guard<std::mutex> hold(Progress.Lock);
  Progress.Label = label;
}

void ProgressAdd(double weight) {
  if (weight > 0) Progress.DoneMicro += static_cast<uint64_t>(weight * 1e6);
}

void ProgressFinish() {
  if (!Progress.Enabled) return;
  {
    std::lock_guard<std::mutex> hold(Progress.Lock);
    Progress.Running = false;
  }
  Progress.Wake.notify_all();
  if (Progress.Drawer.joinable()) Progress.Drawer.join();
  if (Progress.Drawn) {
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
  }
  Progress.Enabled = false;
}

void ParallelFor(uint64_t count, int threads, double weight,
                 const std::function<void(uint64_t, uint64_t, int)>& fn) {
  if (count == 0) {
    ProgressAdd(weight);
    return;
  }
  int workers = std::max(1, threads);
  // Enough chunks that uneven ones even out, few enough to cost nothing.
  uint64_t chunk = std::max<uint64_t>(1, count / (static_cast<uint64_t>(workers) * 64));
  std::atomic<uint64_t> next{0};
  double perItem = weight / static_cast<double>(count);
  auto work = [&](int thread) {
    for (;;) {
      uint64_t begin = next.fetch_add(chunk);
      if (begin >= count) break;
      uint64_t end = std::min(count, begin + chunk);
      fn(begin, end, thread);
      ProgressAdd(perItem * static_cast<double>(end - begin));
    }
  };
  if (workers == 1) {
    work(0);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& t : pool) t.join();
}
