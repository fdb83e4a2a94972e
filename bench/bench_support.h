// What the file benchmarks share: a stopwatch, the median of repeated runs,
// and a count of the heap in use. Include it in exactly one file of a
// benchmark program: it replaces operator new and delete for that program.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace bench {

inline std::atomic<long long> LiveBytes{0};
inline std::atomic<long long> PeakBytes{0};

inline void CountHeap(long long delta) {
  const long long now = LiveBytes += delta;
  long long peak = PeakBytes.load();
  while (now > peak && !PeakBytes.compare_exchange_weak(peak, now)) {
  }
}

// Starts a fresh peak; the heap a piece of work adds on top of what is in use
// now is PeakBytes - the value returned.
inline long long ResetPeak() {
  PeakBytes = LiveBytes.load();
  return LiveBytes.load();
}

inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench

// Every allocation is counted with a small header holding its size.
void* operator new(std::size_t size) {
  auto* p = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (p == nullptr) throw std::bad_alloc();
  *p = size;
  bench::CountHeap(static_cast<long long>(size));
  return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* q) noexcept {
  if (q == nullptr) return;
  auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
  bench::CountHeap(-static_cast<long long>(*p));
  std::free(p);
}
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }
