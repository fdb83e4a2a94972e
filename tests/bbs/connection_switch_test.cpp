// The connection named on the command line against the dropfile's "local".
//
// Synchronet and WWIV 5 write DOOR32.SYS with comm type 0 and handle -1 for a
// door on standard I/O: the switch is what tells the door where its caller
// is. Without a switch the dropfile's local flag still means local play, and
// /L is local whatever else is given.
#include <string>
#include <vector>

#include "tests/bbs/bbs.h"

namespace bbs {
namespace {

struct SwitchCase {
  const char* name;
  harness::CallerKind caller;
  std::vector<std::string> connection;  // the switch words; "{connect}" is the listener
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

const SwitchCase kSwitchCases[] = {
    {"StdioOnASocket", harness::CallerKind::Stdio, {"-stdio"}},
    {"StdioOnAPty", harness::CallerKind::Pty, {"-stdio"}},
    {"Socket", harness::CallerKind::Socket, {"-socket", "3"}},
    {"ConnectBack", harness::CallerKind::ConnectBack, {"-connect", "{connect}"}},
};

class SwitchBeatsLocalDropfile : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchBeatsLocalDropfile, CallerPlaysAHand) {
  const SwitchCase& c = GetParam();
  harness::WorkDir dir;
  harness::Listener listener;
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::Door32Sys,
                         Door32Caller(0, -1, "ACE", "Alice Example", "Test BBS"));
  std::vector<std::string> args = {"DRAVLEN.CFG", "-D", "DOOR32.SYS"};
  for (const std::string& word : c.connection) args.push_back(word == "{connect}" ? listener.Target() : word);
  harness::Program game({.program = "dravlen",
                         .args = args,
                         .workdir = dir.Path(),
                         .caller = c.caller,
                         .listenFd = listener.Fd(),
                         .console = false});
  ASSERT_TRUE(PlayAHandAndLeave(game));
  EXPECT_TRUE(SavedOneHand(dir.Read("DRAVLEN.USR"), "ACE"));
}

INSTANTIATE_TEST_SUITE_P(Door32CommTypeZero, SwitchBeatsLocalDropfile, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No switch: comm type 0 is local play. /L: local even with a socket named
// and a dropfile that names it too. Either way the caller's line stays
// silent and the sysop plays at the console.
struct LocalCase {
  const char* name;
  std::vector<std::string> args;
  int commType;
  bool asksName;  // /L logs in at the console
};

void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.name; }

const LocalCase kLocalCases[] = {
    {"DropfileLocalWithoutSwitch", {"DRAVLEN.CFG", "-D", "DOOR32.SYS"}, 0, false},
    {"LocalSwitchBeatsSocketSwitch", {"DRAVLEN.CFG", "/L", "-socket", "3"}, 2, true},
};

class StaysLocal : public ::testing::TestWithParam<LocalCase> {};

TEST_P(StaysLocal, SysopPlaysAndTheLineStaysSilent) {
  const LocalCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::Door32Sys,
                         Door32Caller(c.commType, 3, "ACE", "Alice Example", "Test BBS"));
  harness::Program game(
      {.program = "dravlen", .args = c.args, .workdir = dir.Path(), .caller = harness::CallerKind::Socket});
  std::string player = "ACE";
  if (c.asksName) {
    player = "SYSOP";
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
    ASSERT_TRUE(doore2e::Press(game, "SYSOP\r", Side::Console));
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Console, "(Y/N)"));
    ASSERT_TRUE(doore2e::Press(game, "y", Side::Console));
  }
  ASSERT_TRUE(PlayAHandAndLeave(game, Side::Console));
  EXPECT_EQ(game.CallerBytes(), "");
  EXPECT_TRUE(SavedOneHand(dir.Read("DRAVLEN.USR"), player));
}

INSTANTIATE_TEST_SUITE_P(Door32, StaysLocal, ::testing::ValuesIn(kLocalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbs
