// The visit recorder: whole visits through a dravlen binary given by path,
// with a fixed seed and a fixed clock, each written out as the bytes the
// caller received, the bytes the sysop's console received with the status
// line's writes left out (they follow the clock), what went to stderr, and
// the files left in the game directory. Two binaries that record identical
// folders send the same bytes to each side and leave the same files; see
// scripts/compare-streams.
//
//   record_visits --program=PATH --out=FOLDER [--gtest_filter=Visits/Record.Whole/Local]
//
// The visits: the sysop playing locally (/L), a caller on stdio and a caller
// on an inherited socket. Each reads the instructions, plays every machine A
// to F (on B until a second chance was bought, on F until a Double Down was
// played), redraws, and leaves through the farewell, the local and socket
// visits answering Y to the high scores. events.txt of each visit says what
// was dealt, held, drawn, bought and gambled.
//
// A gtest program, so the visits use the harness's waits and assertions, but
// not a test of the suite: nothing registers it with CTest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/play/hands.h"
#include "tests/play/visit.h"

namespace play {
namespace {

std::string ProgramPath;
std::string OutFolder;

enum class Mode { Local, Stdio, Socket };

struct Recorded {
  const char* name;
  Mode mode;
  const char* seed;
  bool highScores;  // Y to the question at the farewell
};

const Recorded kVisits[] = {
    {"Local", Mode::Local, "21", true},
    {"Stdio", Mode::Stdio, "22", false},
    {"Socket", Mode::Socket, "23", true},
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.name; }

// The console's bytes without the status line's writes: ESC 7, a cursor move
// to row 25, the text, ESC 8. Their number and place follow the clock.
std::string WithoutStatusLine(const std::string& bytes) {
  const std::string start = "\x1b" "7\x1b[25;";
  const std::string end = "\x1b" "8";
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t found = bytes.find(start, at);
    if (found == std::string::npos) break;
    const size_t stop = bytes.find(end, found + start.size());
    if (stop == std::string::npos) break;
    out += bytes.substr(at, found - at);
    at = stop + end.size();
  }
  return out + bytes.substr(at);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(DRAVLEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Record : public ::testing::TestWithParam<Recorded> {
 protected:
  void Note(const std::string& line) { events_ += line + "\n"; }

  // One hand on `machine`, the bet varying with the hand; offers taken by
  // turns. Returns false when the player is out of money.
  bool PlayOneHand(Visit& v, char machine, int hand) {
    const long credits = v.CreditsValue();
    if (credits < 1) return false;
    const long coins = std::min<long>(credits, hand % 3 == 2 ? 5 : 1 + hand % 3);
    v.Keys(coins == 5 ? std::string("M") : std::string(static_cast<size_t>(coins), ' '));
    const Dealt d = Deal(v);
    const std::string holds = ChooseHolds(machine, d.cards, hand);
    Hold(v, holds);
    const auto cards = Draw(v, d);
    std::string line = std::string(1, machine) + " hand " + std::to_string(hand + 1) + ": " +
                       std::to_string(coins) + " coins, dealt " + CardsText(d.cards) + ", held '" + holds +
                       "', drawn " + CardsText(cards);
    if (machine == 'B' && v.TitleLine() == "Buy second chance? (Y/N)") {
      const bool buy = offers_++ % 2 == 0;
      v.Key(buy ? "Y" : "N");
      if (buy) ++bought_;
      line += buy ? ", second chance bought: " + CardsText(v.Cards()) : ", second chance declined";
    }
    for (int round = 0; machine == 'F' && v.TitleLine().find("Double Down?(Y/N)") != std::string::npos; ++round) {
      // Gamble once on every other win.
      if (round > 0 || wins_++ % 2 == 1) {
        v.Key("N");
        line += ", kept";
        break;
      }
      v.Key("Y");
      EXPECT_EQ(v.TitleLine(), "Select A Card (2,3,4,5) ") << v.S().Dump();
      const int pick = 2 + (hand % 4);
      v.Key(std::to_string(pick));
      ++gambles_;
      line += ", doubled down against " + v.CardAt(1) + " with " + v.CardAt(pick);
    }
    Note(line + ", credits " + v.Credits() + ", won " + v.Winnings());
    return true;
  }

  void PlayMachine(Visit& v, char machine) {
    if (machine != 'A') {
      v.Key("C");
      v.Key(std::string(1, machine));
    }
    ASSERT_EQ(MachineOfTitle(v.TitleLine()), machine) << v.S().Dump();
    for (int hand = 0; hand < 40; ++hand) {
      const bool done = hand >= 3 && (machine != 'B' || bought_ > 0) && (machine != 'F' || gambles_ > 0);
      if (done) return;
      if (!PlayOneHand(v, machine, hand)) {
        ADD_FAILURE() << "out of money on machine " << machine;
        return;
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
    ADD_FAILURE() << "machine " << machine << ": no second chance bought or no Double Down played in 40 hands";
  }

  void Instructions(Visit& v) {
    v.Key("I");
    int pages = 1;
    while (!v.S().Find("Press <ANY KEY> to continue...") && pages < 30) {
      ASSERT_TRUE(v.S().Find("Q>Quit  Any other key to continue...")) << v.S().Dump();
      v.Key("x");
      ++pages;
    }
    v.Key("x");
    Note("instructions: " + std::to_string(pages) + " pages");
  }

  void Farewell(Visit& v, bool highScores) {
    v.Key("Q");
    ASSERT_TRUE(v.P().WaitForText(v.KeySide(), 19, 63, "(Y/N)"));
    if (highScores) {
      v.Key("Y");
      ASSERT_TRUE(v.S().Shows(20, 26, "Press <ANY KEY> to continue...")) << v.S().Dump();
      Note("high scores shown");
      v.Key("x");
    } else {
      v.Key("N");
      Note("high scores declined");
    }
    ASSERT_TRUE(v.P().WaitForExit());
    EXPECT_EQ(v.P().ExitCode(), 0);
    Note("goodbye: " + v.S().RowText(7));
  }

  std::string events_;
  int offers_ = 0, bought_ = 0, wins_ = 0, gambles_ = 0;
};

TEST_P(Record, Whole) {
  const Recorded& r = GetParam();
  VisitSetup setup;
  setup.program = ProgramPath;
  setup.seed = r.seed;
  setup.local = r.mode == Mode::Local;
  setup.stdio = r.mode == Mode::Stdio;
  setup.playerDoc = Shipped("PLAYER.DOC");
  setup.jackpotFile = " 23456 \r\n";
  if (r.mode == Mode::Local) {
    setup.firstName = "THE";
    setup.lastName = "SYSOP";
  }
  if (r.mode == Mode::Stdio) {
    // A new player, on $200.
    setup.firstName = "NEW";
    setup.lastName = "CALLER";
  }
  setup.players = {StoredPlayer{"GRACE HOPPER", DayBeforeTestDate, 4200, 120, 3, 'N'},
                   StoredPlayer{"JOHN DOE", DayBeforeTestDate, 3000, 300, 12, 'N'},
                   StoredPlayer{"THE SYSOP", TestDate, 2500, 40, 6, 'N'},
                   StoredPlayer{"OLD FRIEND", "01-02-2026", 900, 9, 1, 'Y'}};
  Visit v(setup);
  v.ReachMachine();
  ASSERT_FALSE(HasFatalFailure());
  Instructions(v);
  ASSERT_FALSE(HasFatalFailure());
  for (char machine : std::string("ABCDEF")) {
    PlayMachine(v, machine);
    ASSERT_FALSE(HasFatalFailure());
  }
  v.Key("R");
  Note("redrawn");
  Farewell(v, r.highScores);
  Note("second chances offered " + std::to_string(offers_) + ", bought " + std::to_string(bought_) +
       "; Double Downs played " + std::to_string(gambles_));

  const std::filesystem::path out = std::filesystem::path(OutFolder) / r.name;
  std::filesystem::remove_all(out);
  WriteFile(out / "caller.bytes", v.P().CallerBytes());
  WriteFile(out / "console.bytes", WithoutStatusLine(v.P().ConsoleBytes()));
  WriteFile(out / "stderr.bytes", v.P().Output());
  WriteFile(out / "events.txt", events_);
  for (const auto& entry : std::filesystem::directory_iterator(v.Dir().Path())) {
    if (!entry.is_regular_file()) continue;
    WriteFile(out / "files" / entry.path().filename(), v.Dir().Read(entry.path().string()));
  }
}

INSTANTIATE_TEST_SUITE_P(Visits, Record, ::testing::ValuesIn(kVisits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace play

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--program=", 0) == 0) play::ProgramPath = arg.substr(10);
    if (arg.rfind("--out=", 0) == 0) play::OutFolder = arg.substr(6);
  }
  if (play::ProgramPath.empty() || play::OutFolder.empty()) {
    std::fprintf(stderr, "usage: record_visits --program=PATH --out=FOLDER [gtest flags]\n");
    return 2;
  }
  std::filesystem::create_directories(play::OutFolder);
  return RUN_ALL_TESTS();
}
