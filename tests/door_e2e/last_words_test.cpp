// The door's last words stay on the line: the farewell, and the start-up
// messages a caller is shown (that the game needs ANSI, that the player is
// already playing on another node), are readable for a moment before the
// program ends and the BBS's next screen wipes them, in every mode; with
// nobody left on the line, or a stop signal, the program ends at once. They
// reach a caller whose input has ended.
#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

enum class Mode { Socket, Stdio, Local };

harness::RunOptions Node(const harness::WorkDir& dir, Mode mode, const std::string& pause) {
  // An empty value leaves the program its own default.
  std::map<std::string, std::string> env = {{"DRAVLEN_FAREWELL_SECONDS", pause}};
  if (mode == Mode::Local) return LocalNode(dir, env);
  harness::RunOptions o = SocketNode(dir, "", env);
  if (mode == Mode::Stdio) {
    o.args = {"DRAVLEN.CFG", "-stdio"};
    o.caller = harness::CallerKind::Stdio;
  }
  return o;
}

// To the farewell screen on the player's side: the title, Q, no high scores.
::testing::AssertionResult ToTheFarewell(harness::Program& game, Mode mode) {
  const Side side = mode == Mode::Local ? Side::Console : Side::Caller;
  if (mode == Mode::Local) {
    // Local keys typed ahead are kept: the name, the new-player question, the
    // title, Q and N at once.
    auto prompt = game.WaitForTextAnywhere(side, "Enter Your Name:");
    if (!prompt) return prompt;
    game.SendConsole(LocalVisitKeys("THE SYSOP", true, 0) + "qn");
  } else {
    auto ok = PassTitle(game);
    if (ok) ok = Press(game, "q");
    if (ok) ok = game.WaitForText(side, 19, 63, "(Y/N)");
    if (ok) ok = Press(game, "n");
    if (!ok) return ok;
  }
  return game.WaitForTextAnywhere(side, "Now returning you to Harness BBS!");
}

struct StayCase {
  const char* name;
  Mode mode;
  bool ansi;  // false: the dropfile says no ANSI, the message at start-up
};

class LastWordsStay : public ::testing::TestWithParam<StayCase> {};

TEST_P(LastWordsStay, OnTheLineForAboutTwoSeconds) {
  const StayCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller caller;
  caller.ansi = c.ansi;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller);
  harness::Program game(Node(dir, c.mode, ""));
  if (c.ansi) {
    ASSERT_TRUE(ToTheFarewell(game, c.mode));
  } else {
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Caller, "This game requires ANSI!"));
  }
  const double shown = Seconds();
  ASSERT_TRUE(game.WaitForExit());
  const double stayed = Seconds() - shown;
  EXPECT_GE(stayed, 1.0);
  EXPECT_LE(stayed, 5.0);
  EXPECT_EQ(game.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(LastWords, LastWordsStay,
                         ::testing::Values(StayCase{"FarewellToASocketCaller", Mode::Socket, true},
                                           StayCase{"FarewellToAStdioCaller", Mode::Stdio, true},
                                           StayCase{"FarewellAtTheConsole", Mode::Local, true},
                                           StayCase{"NoAnsiMessageToACaller", Mode::Socket, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second node for a player already playing says so and keeps it on the
// line as long as a farewell.
TEST(LastWords, AlreadyPlayingMessageToACaller) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {}, "NODE1/DOOR.SYS");
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {}, "NODE2/DOOR.SYS");
  harness::Program first(SocketNode(dir, "NODE1/DOOR.SYS"));
  ASSERT_TRUE(PassTitle(first));
  harness::Program second(SocketNode(dir, "NODE2/DOOR.SYS", {{"DRAVLEN_FAREWELL_SECONDS", ""}}));
  ASSERT_TRUE(second.WaitForTextAnywhere(Side::Caller, "You are already playing on another node."));
  const double shown = Seconds();
  ASSERT_TRUE(second.WaitForExit());
  const double stayed = Seconds() - shown;
  EXPECT_GE(stayed, 1.0);
  EXPECT_LE(stayed, 5.0);
  EXPECT_EQ(second.ExitCode(), 0);
}

struct GoneCase {
  const char* name;
  Mode mode;
  bool ansi;
  std::function<void(harness::Program&)> cut;
};

class LastWordsCut : public ::testing::TestWithParam<GoneCase> {};

// A pause far longer than the bound: only the end of the line ends it.
TEST_P(LastWordsCut, EndAtOnceWhenNobodyIsLeftOrAStopSignalCame) {
  const GoneCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller caller;
  caller.ansi = c.ansi;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller);
  RenameWatch watch(dir.Path());
  harness::Program game(Node(dir, c.mode, "60"));
  if (c.ansi) {
    ASSERT_TRUE(ToTheFarewell(game, c.mode));
  } else {
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Caller, "This game requires ANSI!"));
  }
  ASSERT_TRUE(game.WaitUntilWaiting());  // in the pause
  c.cut(game);
  ASSERT_TRUE(game.WaitForExit(5));
  EXPECT_EQ(game.ExitCode(), 0);
  if (c.ansi) {
    EXPECT_EQ(watch.Count("JACKPOT.DVL"), 1) << "the visit was saved again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    LastWords, LastWordsCut,
    ::testing::Values(GoneCase{"CallerHangsUp", Mode::Socket, true, [](harness::Program& g) { g.HangUpCaller(); }},
                      GoneCase{"StdioCallerHangsUp", Mode::Stdio, true, [](harness::Program& g) { g.HangUpCaller(); }},
                      GoneCase{"StopSignal", Mode::Socket, true, [](harness::Program& g) { g.Signal(SIGTERM); }},
                      GoneCase{"SysopHangsUpAtTheConsole", Mode::Local, true,
                               [](harness::Program& g) { g.HangUpConsole(); }},
                      GoneCase{"CallerHangsUpAfterTheAnsiMessage", Mode::Socket, false,
                               [](harness::Program& g) { g.HangUpCaller(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller whose own input has ended (its side of the line shut for sending)
// still reads: the start-up messages are sent before the line is looked at,
// where the end of that input makes the line read as gone.
struct EndedCase {
  const char* name;
  bool ansi;  // false: the message that the game needs ANSI; true: a second visit
  const char* message;
};

class LastWordsToEndedInput : public ::testing::TestWithParam<EndedCase> {};

TEST_P(LastWordsToEndedInput, ReachTheCaller) {
  const EndedCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::Caller caller;
  caller.ansi = c.ansi;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {}, "NODE1/DOOR.SYS");
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, caller, "NODE2/DOOR.SYS");
  std::optional<harness::Program> first;
  if (c.ansi) {
    first.emplace(SocketNode(dir, "NODE1/DOOR.SYS"));
    ASSERT_TRUE(PassTitle(*first));
  }
  harness::Program game(SocketNode(dir, "NODE2/DOOR.SYS", {{"DRAVLEN_FAREWELL_SECONDS", ""}}));
  game.EndCallerInput();
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_NE(game.CallerBytes().find(c.message), std::string::npos) << game.Describe();
  EXPECT_EQ(game.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    LastWords, LastWordsToEndedInput,
    ::testing::Values(EndedCase{"NoAnsiMessage", false, "This game requires ANSI!"},
                      EndedCase{"AlreadyPlayingMessage", true, "You are already playing on another node."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
