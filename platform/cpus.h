// How many processors this program may run on: the sysop tools size their
// thread pools by it.
//
// It is the CPU affinity mask (taskset, cgroup cpusets, a container's CPU
// list), not the machine's count: threads beyond the CPUs allowed only take
// turns on them.
#pragma once

// At least 1.
int UsableCpuCount();
