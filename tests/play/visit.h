// A visit to the door through the real binary: the files a BBS leaves, the
// program started as a BBS starts it, keys sent one at a time the moment the
// game waits for them, and the machine's fields read back off the player's
// screen.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/faketime.h"
#include "tests/harness/runner.h"
#include "tests/harness/screen.h"
#include "tests/harness/user_file.h"
#include "tests/harness/workdir.h"
#include "tests/play/proc_watch.h"

namespace play {

using harness::Cell;
using harness::Program;
using harness::Screen;
using harness::Side;

// ANSI colour indices as the harness reads them back.
enum Colour : int { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

// The day the child's clock starts on (its TZ is UTC), and that date as the
// user file writes it.
inline constexpr const char* TestClock = "2026-03-10 12:00:00";
inline constexpr const char* TestDate = "03-10-2026";
inline constexpr const char* DayBeforeTestDate = "03-09-2026";

// DRAVLEN.USR, byte by byte (tests/harness/user_file.h).
using harness::RecordBytes;
using harness::StoredPlayer;

inline std::string Repeat(int n, const std::string& text) {
  std::string out;
  for (int k = 0; k < n; ++k) out += text;
  return out;
}

inline std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// ---------------------------------------------------------------------------
// One visit.

struct VisitSetup {
  bool local = false;  // "/L": the sysop plays at the console and types the name
  bool stdio = false;  // the caller on the door's stdin/stdout ("-stdio"), no console
  std::string firstName = "JOHN";
  std::string lastName = "DOE";
  std::string baud = "38400";
  int seconds = 3600;
  std::string seed = "1";
  std::string clock = TestClock;  // "" = the real clock
  std::optional<std::string> jackpotFile;  // JACKPOT.DVL's bytes; none = no file
  std::vector<StoredPlayer> players;       // DRAVLEN.USR; empty = no file
  std::optional<std::string> playerDoc = std::string("DRAVLEN\r\nSix machines, one door.\r\n");
  bool utf8Console = true;
  std::string program = "dravlen";  // a path, or a program of the build folder
  std::map<std::string, std::string> env;  // more of the child's environment
};

class Visit {
 public:
  explicit Visit(VisitSetup setup = {}) : setup_(std::move(setup)) {}

  const VisitSetup& Setup() const { return setup_; }
  harness::WorkDir& Dir() { return dir_; }
  Program& P() { return *program_; }
  Side KeySide() const { return setup_.local ? Side::Console : Side::Caller; }
  // The player's own screen: the caller's, or the console when playing locally.
  Screen& S() { return program_->ScreenOf(KeySide()); }
  std::string Name() const {
    return setup_.lastName.empty() ? setup_.firstName : setup_.firstName + " " + setup_.lastName;
  }

  void WriteFiles() {
    harness::ConfigLines config;
    config.useFossil = "N";
    config.flowControl = "N";
    harness::WriteConfig(dir_, config);
    harness::Caller caller;
    caller.firstName = setup_.firstName;
    caller.lastName = setup_.lastName;
    caller.seconds = setup_.seconds;
    caller.baud = setup_.baud;
    harness::WriteDropfile(dir_, harness::DropfileFormat::DoorSys, caller);
    if (setup_.jackpotFile) dir_.Write("JACKPOT.DVL", *setup_.jackpotFile);
    if (!setup_.players.empty()) {
      std::string bytes;
      for (const auto& p : setup_.players) bytes += RecordBytes(p);
      dir_.Write("DRAVLEN.USR", bytes);
    }
    if (setup_.playerDoc) dir_.Write("PLAYER.DOC", *setup_.playerDoc);
  }

  void Start() {
    WriteFiles();
    harness::RunOptions options;
    options.program = setup_.program;
    options.workdir = dir_.Path();
    options.args = {"DRAVLEN.CFG"};
    if (setup_.local) {
      options.args.push_back("/L");
    } else if (setup_.stdio) {
      options.args.push_back("-stdio");
      options.caller = harness::CallerKind::Stdio;
    } else {
      options.args.insert(options.args.end(), {"-socket", "3"});
      options.caller = harness::CallerKind::Socket;
    }
    options.env["DRAVLEN_SEED"] = setup_.seed;
    if (!setup_.utf8Console) options.env["LANG"] = "C";
    if (!setup_.clock.empty()) {
      for (const auto& [name, value] : harness::FakeTimeEnv(setup_.clock)) options.env[name] = value;
    }
    for (const auto& [name, value] : setup_.env) options.env[name] = value;
    program_ = std::make_unique<Program>(options);
    ASSERT_TRUE(program_->Started());
  }

  // Local play: the name prompt, and the question a new name brings.
  void Login() {
    if (!setup_.local) return;
    ASSERT_TRUE(program_->WaitForTextAnywhere(Side::Console, "Enter Your Name:"));
    Key(Name() + "\r");
    if (!IsStored(Name())) {
      ASSERT_TRUE(program_->WaitForTextAnywhere(Side::Console, "Use this name? (Y/N)"));
      Key("Y");
    }
  }

  ::testing::AssertionResult TitleShown() {
    return program_->WaitForText(KeySide(), 15, 25, "Press [ANY KEY] to continue...");
  }

  // Up to the machine screen with its key panel, waiting for the first key.
  void ReachMachine() {
    Start();
    if (::testing::Test::HasFatalFailure()) return;
    Login();
    ASSERT_TRUE(TitleShown());
    Key("x");
    ASSERT_TRUE(program_->WaitForText(KeySide(), 24, 51, "1,2,3,4,5 = Hold/Discard"));
    ASSERT_TRUE(Settle());
  }

  // Waits until the game sleeps in a wait again, having taken in every key.
  ::testing::AssertionResult Settle(long mark = -1, double seconds = 20) {
    const double deadline = SteadySeconds() + seconds;
    for (;;) {
      harness::PumpAll(0.001);
      if (program_->Exited()) break;
      const pid_t pid = program_->Pid();
      if (AsleepInPoll(pid) && (mark < 0 || VoluntarySwitches(pid) > mark) &&
          program_->ConsoleInputPending() == 0) {
        break;
      }
      if (SteadySeconds() > deadline) {
        return ::testing::AssertionFailure() << "the game never waited for a key again\n"
                                             << program_->Describe();
      }
    }
    Drain();
    return ::testing::AssertionSuccess();
  }

  // The sleep count of the game asleep in its wait, the mark a key's Settle
  // compares with. Taken only while it sleeps: a game awake for its clock at
  // the mark could fall asleep again before the key lands and pass for done.
  long MarkAsleep() {
    const pid_t pid = program_->Pid();
    const double deadline = SteadySeconds() + 20;
    for (;;) {
      if (program_->Exited()) return -1;
      if (AsleepInPoll(pid)) {
        const long mark = VoluntarySwitches(pid);
        if (AsleepInPoll(pid) && VoluntarySwitches(pid) == mark) return mark;
      }
      if (SteadySeconds() > deadline) return -1;
      harness::PumpAll(0.001);
    }
  }

  // Reads what is on its way; the console's pty hands bytes on a moment later.
  void Drain() {
    for (int quiet = 0; quiet < 3;) {
      const size_t before = program_->CallerBytes().size() + program_->ConsoleBytes().size();
      harness::PumpAll(0.002);
      const size_t after = program_->CallerBytes().size() + program_->ConsoleBytes().size();
      quiet = after == before ? quiet + 1 : 0;
      if (program_->Exited() && after == before) break;
    }
  }

  // Keys that must count: sent while the game waits, then waits for the next
  // wait. Several bytes at once are read in turn only at the console; a
  // caller's extra bytes are type-ahead for the next wait to purge.
  void Key(std::string_view bytes, Side side) {
    ASSERT_FALSE(program_->Exited()) << "key " << ::testing::PrintToString(std::string(bytes))
                                     << " after the program ended\n"
                                     << program_->Describe();
    const long mark = MarkAsleep();
    program_->Send(side, bytes);
    ASSERT_TRUE(Settle(mark)) << "after key " << ::testing::PrintToString(std::string(bytes));
  }
  void Key(std::string_view bytes) { Key(bytes, KeySide()); }
  // One key at a time, each waited for.
  void Keys(std::string_view bytes) {
    for (char c : bytes) {
      Key(std::string(1, c));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // Bytes that all land before the game looks: the child is stopped while
  // they are written.
  void Burst(std::string_view bytes, Side side) {
    const long mark = MarkAsleep();
    program_->Freeze();
    program_->Send(side, bytes);
    if (side == Side::Console) {
      // Let the pty hand the bytes to the frozen child's input queue.
      const double until = SteadySeconds() + 2;
      while (program_->ConsoleInputPending() < static_cast<int>(bytes.size()) && SteadySeconds() < until) {
        harness::PumpAll(0.001);
      }
    }
    program_->Thaw();
    ASSERT_TRUE(Settle(mark)) << "after a burst of " << bytes.size() << " bytes";
  }

  // Q, no high scores, the farewell, the end.
  void Quit() {
    Key("Q");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(program_->WaitForText(KeySide(), 17, 55, "Would you like to see"));
    Key("N");
    ASSERT_TRUE(program_->WaitForExit());
    EXPECT_EQ(program_->ExitCode(), 0);
  }

  bool IsStored(const std::string& name) const {
    for (const auto& p : setup_.players) {
      if (p.deleted != 'Y' && Trim(p.name) == name) return true;
    }
    return false;
  }

  std::vector<StoredPlayer> Players() { return harness::Records(dir_.Read("DRAVLEN.USR")); }
  // The record of this visit's player (the first one by that name).
  std::optional<StoredPlayer> Record() {
    for (const auto& p : Players()) {
      if (p.deleted != 'Y' && Trim(p.name) == Name()) return p;
    }
    return std::nullopt;
  }

  // ---- The machine's fields on the player's screen -------------------------

  std::string Credits() { return Trim(S().Text(10, 59, 14)); }
  std::string Winnings() { return Trim(S().Text(14, 59, 14)); }
  std::string Jackpot() { return Trim(S().Text(4, 31, 13)); }
  std::string HandsToday() { return Trim(S().Text(5, 64, 9)); }
  std::string HandsTotal() { return Trim(S().Text(6, 64, 9)); }
  std::string Message() { return S().Text(12, 9, 9); }
  std::string TitleLine() { return S().Text(11, 15, 24); }
  long CreditsValue() { return std::strtol(Credits().c_str(), nullptr, 10); }
  long WinningsValue() { return std::strtol(Winnings().c_str(), nullptr, 10); }
  long JackpotValue() { return std::strtol(Jackpot().c_str(), nullptr, 10); }
  long TodayValue() { return std::strtol(HandsToday().c_str(), nullptr, 10); }
  long TotalValue() { return std::strtol(HandsTotal().c_str(), nullptr, 10); }

  bool Held(int pos) {
    const Cell c = S().At(10, 9 + 8 * (pos - 1));
    return c.bg == Blue;
  }
  // The highlighted coin column, 0 for none (-1 when several are lit).
  int CoinColumn() {
    int lit = 0;
    for (int k = 1; k <= 5; ++k) {
      if (S().At(12, 23 + 5 * (k - 1)).bg == Blue) lit = lit == 0 ? k : -1;
    }
    return lit;
  }
  // The pay line whose label is lit (red background), 0 for none.
  int LitLine() {
    int lit = 0;
    for (int line = 1; line <= 10; ++line) {
      if (S().At(13 + line, 8).bg == Red) lit = lit == 0 ? line : -1;
    }
    return lit;
  }
  bool LampOn() {
    const Cell c = S().At(2, 26);
    return c.blink && c.fg == Red;
  }

  // The card at position 1-5 as the picture shows it: a card code, "PK" for
  // the joker, "BK" for a back, or "?" plus a description for anything else.
  std::string CardAt(int pos) { return ReadCard(S(), pos); }
  std::array<std::string, 5> Cards() {
    std::array<std::string, 5> cards;
    for (int pos = 1; pos <= 5; ++pos) cards[pos - 1] = CardAt(pos);
    return cards;
  }

  static std::string ReadCard(const Screen& s, int pos) {
    const int col = 9 + 8 * (pos - 1);
    const Cell corner = s.At(6, col);
    if (corner.bg == Cyan) {
      for (int r = 6; r <= 9; ++r) {
        for (int c = col; c < col + 5; ++c) {
          const Cell cell = s.At(r, c);
          if (cell.glyph != "♦" || cell.fg != Blue || cell.bg != Cyan) return "?bad back";
        }
      }
      return "BK";
    }
    for (int r = 6; r <= 9; ++r) {
      for (int c = col; c < col + 5; ++c) {
        if (s.At(r, c).bg != White) return "?not white at row " + std::to_string(r);
      }
    }
    const std::string top = s.Text(6, col, 5);
    const std::string bottom = s.Text(9, col, 5);
    if (top == "JOKER") {
      if (bottom != "JOKER" || s.Text(7, col, 5) != " § § " || s.Text(8, col, 5) != " § § ") return "?bad joker";
      return "PK";
    }
    const std::string label = Trim(top);
    const std::string glyph = s.At(7, col + 2).glyph;
    char suit = '?';
    if (glyph == "♣") suit = 'C';
    if (glyph == "♠") suit = 'S';
    if (glyph == "♦") suit = 'D';
    if (glyph == "♥") suit = 'H';
    char rank = '?';
    if (label == "10") {
      rank = 'T';
    } else if (label.size() == 1 && std::string("A23456789JQK").find(label[0]) != std::string::npos) {
      rank = label[0];
    }
    if (rank == '?' || suit == '?') return "?unreadable " + top + "/" + glyph;
    // The whole picture must agree: label left on top, right at the bottom,
    // the glyph twice in the middle, red for diamonds and hearts.
    std::string wantTop = label + std::string(5 - label.size(), ' ');
    std::string wantBottom = std::string(5 - label.size(), ' ') + label;
    std::string middle = "  " + glyph + "  ";
    if (top != wantTop || bottom != wantBottom || s.Text(7, col, 5) != middle || s.Text(8, col, 5) != middle) {
      return "?inconsistent picture";
    }
    const int ink = (suit == 'D' || suit == 'H') ? Red : Black;
    for (int r = 6; r <= 9; ++r) {
      for (int c = col; c < col + 5; ++c) {
        const Cell cell = s.At(r, c);
        if (cell.glyph != " " && (cell.fg != ink || cell.bold)) return "?wrong ink";
      }
    }
    return std::string{rank, suit};
  }

 private:
  VisitSetup setup_;
  harness::WorkDir dir_;
  std::unique_ptr<Program> program_;
};

inline std::string CardsText(const std::array<std::string, 5>& cards) {
  std::string text;
  for (const auto& c : cards) text += c;
  return text;
}

inline std::string JackpotFileText(long value) { return " " + std::to_string(value) + " \r\n"; }

}  // namespace play
