// dravlen-odds sizes its threads by the CPUs it may run on (taskset, a
// cgroup's cpuset), not by the machine's count; --threads still decides.
#include <gtest/gtest.h>
#include <sched.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

struct ThreadsCase {
  const char* name;
  bool pinned;  // run under taskset on one CPU
  std::vector<std::string> options;
  int threads;  // -1: as many as `nproc` (which follows the same mask) says
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

const ThreadsCase kThreads[] = {
    {"PinnedToOneCpu", true, {}, 1},
    {"Unpinned", false, {}, -1},
    {"OptionBeatsThePin", true, {"--threads", "3"}, 3},
};

// The first CPU this process may run on: in a container's cpuset CPU 0 may
// not be one of them, and taskset -c 0 would fail.
int FirstAllowedCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) return cpu;
  return -1;
}

class OddsThreads : public ::testing::TestWithParam<ThreadsCase> {};

TEST_P(OddsThreads, JsonShowsTheThreadsUsed) {
  const ThreadsCase& c = GetParam();
  int expected = c.threads;
  if (expected < 0) {
    // nproc also counts OMP_NUM_THREADS and OMP_THREAD_LIMIT, which the tool
    // does not read: the CPUs alone.
    const CommandResult nproc = RunCommand({"env", "-u", "OMP_NUM_THREADS", "-u", "OMP_THREAD_LIMIT", "nproc"});
    ASSERT_EQ(nproc.code, 0) << Describe(nproc);
    expected = std::stoi(nproc.out);
  }
  harness::WorkDir dir;
  std::vector<std::string> argv;
  if (c.pinned) {
    const int cpu = FirstAllowedCpu();
    ASSERT_GE(cpu, 0) << "no CPU in this process's affinity mask";
    argv = {"taskset", "-c", std::to_string(cpu)};
  }
  argv.push_back(harness::BuildProgram("dravlen-odds"));
  for (const char* word : {"A", "--json", "--no-progress"}) argv.push_back(word);
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  const CommandResult run = RunCommand(argv, dir.Path());
  ASSERT_EQ(run.code, 0) << Describe(run);
  std::smatch threads;
  ASSERT_TRUE(std::regex_search(run.out, threads, std::regex("\"threads\": ([0-9]+)"))) << run.out;
  EXPECT_EQ(std::stoi(threads[1]), expected);
}

INSTANTIATE_TEST_SUITE_P(Cpus, OddsThreads, ::testing::ValuesIn(kThreads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sysop
