// The CPUs this process may run on, from sched_getaffinity.
#include "platform/cpus.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>

int UsableCpuCount() {
  // The mask may be larger than cpu_set_t on machines with many CPUs: grow
  // it until the kernel takes it.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return count > 0 ? count : 1;
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
  // No mask to be had: every online processor.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
