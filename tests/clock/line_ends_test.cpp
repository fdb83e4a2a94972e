// A caller's line ends and telnet negotiations, on stdio and on an inherited
// socket: one Enter per line end, and nothing else ever turns into a key.
//
// Each chunk is sent on its own, the probe taking it in and sleeping again
// before the next: a pair split between two reads, with a purge of the next
// prompt falling between them, must still be one Enter.
#include "tests/clock/probe_fixture.h"

namespace {

using clocktest::Line;
using clocktest::ProbeRun;

struct LineEndCase {
  const char* name;
  std::vector<std::string> chunks;  // sent one at a time
  std::vector<std::string> keys;    // what the probe's GetKey("") calls return
};

const std::string Iac = "\xFF";
const std::string WillNaws = Iac + "\xFB\x1F";
const std::string DoEcho = Iac + "\xFD\x01";
const std::string DoSga = Iac + "\xFD\x03";
// Window 89 x 25: the width's low byte is 89, a 'Y'.
const std::string Naws = Iac + "\xFA\x1F" + std::string("\x00\x59\x00\x19", 4) + Iac + "\xF0";

const std::vector<LineEndCase> Cases = {
    {"CrLf", {"\r\n", "z"}, {"\\x0D", "z"}},
    {"CrNul", {std::string("\r\0", 2), "z"}, {"\\x0D", "z"}},
    {"LoneLf", {"\n", "z"}, {"\\x0D", "z"}},
    {"LoneCrTwice", {"\r", "\r", "z"}, {"\\x0D", "\\x0D", "z"}},
    {"CrThenLfLater", {"\r", "\n", "z"}, {"\\x0D", "z"}},
    {"CrThenNulLater", {"\r", std::string("\0", 1), "z"}, {"\\x0D", "z"}},
    {"LfAfterAKeyIsAnEnter", {"a", "\n"}, {"a", "\\x0D"}},
    {"Negotiations", {WillNaws, DoEcho, DoSga, Naws, "Y"}, {"Y"}},
    {"NawsCutInTwo", {Naws.substr(0, 5), Naws.substr(5), "Y"}, {"Y"}},
    {"NegotiationBetweenCrAndLf", {"\r" + WillNaws + "\n", "z"}, {"\\x0D", "z"}},
    {"EscapedIacIsAByte", {Iac + Iac, "z"}, {"\\xFF", "z"}},
};

struct Param {
  Line line;
  LineEndCase c;
};

void PrintTo(const Param& p, std::ostream* os) { *os << clocktest::LineName(p.line) << " " << p.c.name; }

class LineEndTest : public ::testing::TestWithParam<Param> {};

TEST_P(LineEndTest, OneEnterPerLineEndAndNoPhantomKey) {
  const LineEndCase& c = GetParam().c;
  ProbeRun run;
  std::vector<std::string> steps(c.keys.size() + 1, "getkey:");
  run.Start(GetParam().line, steps);
  ASSERT_TRUE(run.Ready());
  for (size_t k = 0; k < c.chunks.size(); ++k) {
    run.P().SendCaller(c.chunks[k]);
    ASSERT_TRUE(run.P().WaitUntilWaiting()) << "after chunk " << k + 1 << "; probe.log:\n"
                                            << run.dir.Read("probe.log");
  }
  // One more key would be taken by the last GetKey: nothing must be left over
  // or made up, so it gets exactly this one.
  run.P().SendCaller("!");
  ASSERT_TRUE(run.WaitForResults(c.keys.size() + 1));
  std::vector<std::string> expected;
  for (const auto& key : c.keys) expected.push_back("getkey " + key);
  expected.push_back("getkey !");
  EXPECT_EQ(run.Results(), expected);
}

std::vector<Param> AllCases() {
  std::vector<Param> params;
  for (Line line : {Line::Socket, Line::Stdio}) {
    for (const auto& c : Cases) params.push_back({line, c});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Caller, LineEndTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  return std::string(clocktest::LineName(info.param.line)) + "_" + info.param.c.name;
});

}  // namespace
