// A door started the way a BBS package starts it: the dropfile as that
// package writes it (its name, its case, its line ends, in its own folder),
// the command line of the guide's entry, the caller on the kind of line the
// package hands over. Then a caller plays a hand and leaves, and the visit
// must lie in the game directory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door_e2e/door_e2e.h"
#include "tests/harness/harness.h"

namespace bbs {

using harness::Side;

// The caller of a DOOR32.SYS as a BBS package writes it: comm type and
// handle, 115200 bps, `software` (the BBS and its version), the real name on
// line 6 and the alias (the name the door plays under) on line 7, 59 minutes
// left, ANSI.
inline harness::Caller Door32Caller(int commType, long handle, const std::string& alias,
                                    const std::string& realName, const std::string& software) {
  harness::Caller caller;
  caller.firstName = alias;
  caller.lastName = "";
  caller.realName = realName;
  caller.software = software;
  caller.commType = commType;
  caller.commHandle = handle;
  caller.baud = "115200";
  caller.seconds = 59 * 60;
  return caller;
}

// The 52 lines of a GAP DOOR.SYS, the caller's name on line 10.
inline std::vector<std::string> DoorSysLines(const std::string& name) {
  std::vector<std::string> lines = {"COM1:", "115200", "8", "1", "115200", "Y", "N", "Y", "Y", name,
                                    "Springfield", "555-0100", "555-0100", "", "50", "12", "03-09-26", "3540",
                                    "59", "GR", "24", "N", "", "1", "12-31-99", "3", "Z", "0", "0", "0",
                                    "9999", "01-01-80", "/sbbs/", "/sbbs/", "The Sysop", name, "00:00", "Y",
                                    "N", "Y", "7", "0", "03-09-26", "12:00", "11:00", "9999", "0", "0", "0",
                                    "", "0", "0"};
  return lines;
}

// A WWIV-style CHAIN.TXT: the alias on line 2, seconds left on line 16 as a
// number with decimals.
inline std::vector<std::string> ChainTxtLines(const std::string& alias, const std::string& realName) {
  return {"3",          alias,       realName, "",         "30",         "M",          "      0.00",
          "03/09/26",   "80",        "25",     "50",       "0",          "0",          "1",
          "1",          "   3540.00", "/wwiv/gfiles/", "/wwiv/data/", "sysop.log", "115200", "1",
          "WWIV Test BBS", "The Sysop", "0", "0", "0", "0", "0", "0", "0", "1"};
}

// From the title to the machine, one one-coin hand, then Q and no
// bulletins: the door must end by itself with exit code 0.
inline ::testing::AssertionResult PlayAHandAndLeave(harness::Program& game, Side side = Side::Caller) {
  auto title = doore2e::PassTitle(game, side);
  if (!title) return title;
  auto hand = doore2e::PlayHands(game, 1, 0, side);
  if (!hand) return hand;
  auto quit = doore2e::Press(game, "q", side);
  if (!quit) return quit;
  auto asked = game.WaitForText(side, 19, 63, "(Y/N)");
  if (!asked) return asked;
  auto no = doore2e::Press(game, "n", side);
  if (!no) return no;
  auto ended = game.WaitForExit();
  if (!ended) return ended;
  if (game.TermSignal() != 0 || game.ExitCode() != 0)
    return ::testing::AssertionFailure() << "the door ended badly\n" << game.Describe();
  return ::testing::AssertionSuccess();
}

// The visit of `player` saved in the game directory: one record, one hand.
inline ::testing::AssertionResult SavedOneHand(const std::string& userFile, const std::string& player) {
  const auto mine = harness::RecordsNamed(userFile, player);
  if (mine.size() != 1) return ::testing::AssertionFailure() << mine.size() << " records named " << player;
  if (mine[0].handsToday != 1 || mine[0].totalHands != 1)
    return ::testing::AssertionFailure() << player << " has " << mine[0].totalHands << " hands saved, not 1";
  return ::testing::AssertionSuccess();
}

}  // namespace bbs
