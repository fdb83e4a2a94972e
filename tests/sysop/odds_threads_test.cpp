// dravlen-odds sizes its threads by the CPUs it may run on (taskset, a
// cgroup's cpuset), not by the machine's count; --threads still decides.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/sysop/sysop.h"

namespace sysop {
namespace {

struct ThreadsCase {
  const char* name;
  std::vector<std::string> pin;  // the words before the tool: taskset and its list
  std::vector<std::string> options;
  int threads;  // -1: as many as `nproc` (which follows the same mask) says
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

const ThreadsCase kThreads[] = {
    {"PinnedToOneCpu", {"taskset", "-c", "0"}, {}, 1},
    {"Unpinned", {}, {}, -1},
    {"OptionBeatsThePin", {"taskset", "-c", "0"}, {"--threads", "3"}, 3},
};

class OddsThreads : public ::testing::TestWithParam<ThreadsCase> {};

TEST_P(OddsThreads, JsonShowsTheThreadsUsed) {
  const ThreadsCase& c = GetParam();
  int expected = c.threads;
  if (expected < 0) {
    const CommandResult nproc = RunCommand({"nproc"});
    ASSERT_EQ(nproc.code, 0) << Describe(nproc);
    expected = std::stoi(nproc.out);
  }
  harness::WorkDir dir;
  std::vector<std::string> argv = c.pin;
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
