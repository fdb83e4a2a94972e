// The progressive jackpot through real visits: this visit's hands merged into
// what the file holds when the visit ends, and exactly 10000 after a win.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/driver/game_state.h"
#include "game/poker/cards_play.h"
#include "platform/random.h"
#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

std::string JackpotShown(harness::Program& game) {
  const std::string text = game.CallerScreen().Text(4, 30, 14);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

class JackpotVisit : public ::testing::Test {
 protected:
  JackpotVisit() {
    harness::WriteConfig(dir);
    harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
    dir.Write("JACKPOT.DVL", JackpotFile(12345));
  }
  // Another node rewrites the file while this visit runs (whole, by rename).
  void OtherNodeWrites(long value) {
    dir.Write("JACKPOT.NEW", JackpotFile(value));
    ASSERT_EQ(std::rename(dir.PathOf("JACKPOT.NEW").c_str(), dir.PathOf("JACKPOT.DVL").c_str()), 0);
  }
  ::testing::AssertionResult QuitWithoutBulletin(harness::Program& game) {
    auto pressed = Press(game, "q");
    if (!pressed) return pressed;
    auto asked = game.WaitForText(Side::Caller, 19, 63, "(Y/N)");
    if (!asked) return asked;
    pressed = Press(game, "n");
    if (!pressed) return pressed;
    return game.WaitForExit();
  }
  harness::WorkDir dir;
};

TEST_F(JackpotVisit, AnotherNodesGrowthDuringTheVisitIsKept) {
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  EXPECT_EQ(JackpotShown(game), "12345");
  ASSERT_TRUE(PlayHands(game, 1));
  OtherNodeWrites(12400);
  ASSERT_TRUE(PlayHands(game, 2, 1));
  // The machine shows its own running value; other nodes reach it only
  // through the file.
  EXPECT_EQ(JackpotShown(game), "12348");
  ASSERT_TRUE(QuitWithoutBulletin(game));
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(12403));
}

TEST_F(JackpotVisit, MissingFileStartsAt10000) {
  std::remove(dir.PathOf("JACKPOT.DVL").c_str());
  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  EXPECT_EQ(JackpotShown(game), "10000");
  ASSERT_TRUE(PlayHands(game, 2));
  ASSERT_TRUE(QuitWithoutBulletin(game));
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(10002));
}

// A seed under which the first hand of machine A, held on its royal cards of
// the best suit, draws to a royal flush. Found with the game's own shuffle and
// deal, the way the program plays a hand: deal five, every discard returned to
// the end of the deck before its replacement comes from the front.
struct RoyalSeed {
  unsigned long long seed = 0;
  std::string holdKeys;  // "1".."5" for the positions held
};

std::optional<RoyalSeed> FindRoyalSeed(unsigned long long limit) {
  const std::string royal = "AKQJT";
  std::optional<RoyalSeed> found;
  for (unsigned long long seed = 1; seed <= limit && !found; ++seed) {
    setenv("DRAVLEN_SEED", std::to_string(seed).c_str(), 1);
    SeedRandom(0);
    Game.Variant = 'A';
    Game.Deck = StandardDeck;
    ShuffleDeck();
    for (int pos = 1; pos <= 5; ++pos) DealCard(pos);
    char best = 0;
    int bestCount = 0;
    for (char suit : std::string("CSDH")) {
      int count = 0;
      for (int pos = 1; pos <= 5; ++pos)
        if (Game.Hand[pos][1] == suit && royal.find(Game.Hand[pos][0]) != std::string::npos) ++count;
      if (count > bestCount) {
        bestCount = count;
        best = suit;
      }
    }
    if (bestCount < 3) continue;
    bool held[6] = {};
    std::string keys;
    for (int pos = 1; pos <= 5; ++pos) {
      held[pos] = Game.Hand[pos][1] == best && royal.find(Game.Hand[pos][0]) != std::string::npos;
      if (held[pos]) keys += static_cast<char>('0' + pos);
    }
    for (int pos = 1; pos <= 5; ++pos) {
      if (held[pos]) continue;
      ReturnCard(pos);
      DealCard(pos);
    }
    std::string ranks;
    bool oneSuit = true;
    for (int pos = 1; pos <= 5; ++pos) {
      ranks += Game.Hand[pos][0];
      oneSuit = oneSuit && Game.Hand[pos][1] == best;
    }
    bool allRoyal = oneSuit;
    for (char r : royal) allRoyal = allRoyal && ranks.find(r) != std::string::npos;
    if (allRoyal) found = RoyalSeed{seed, keys};
  }
  unsetenv("DRAVLEN_SEED");
  return found;
}

TEST_F(JackpotVisit, WonThenMoreHandsLeavesExactly10000) {
  const auto royal = FindRoyalSeed(3000000);
  if (!royal) GTEST_SKIP() << "no seed up to 3,000,000 deals a royal flush on the first hand";
  harness::Program game(SocketNode(dir, "", {{"DRAVLEN_SEED", std::to_string(royal->seed)}}));
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(Press(game, "M"));  // five coins: the top line pays the jackpot
  ASSERT_TRUE(Press(game, "\r"));
  for (char key : royal->holdKeys) ASSERT_TRUE(Press(game, std::string(1, key)));
  ASSERT_TRUE(Press(game, "\r"));
  ASSERT_TRUE(game.WaitForText(Side::Caller, 12, 9, " WINNER! "));
  ASSERT_TRUE(ShowsHandsToday(game, 1));
  // The jackpot as it stood with this hand dealt is won; the machine starts
  // over at 10000.
  EXPECT_TRUE(game.CallerScreen().Shows(14, 68, "12346")) << game.Describe();
  EXPECT_EQ(JackpotShown(game), "10000");
  EXPECT_EQ(CreditsShown(game), std::to_string(200 - 5 + 12346));
  // Another node grows the file meanwhile; the win still resets it.
  OtherNodeWrites(12500);
  ASSERT_TRUE(PlayHands(game, 3, 1));
  EXPECT_EQ(JackpotShown(game), "10003");
  const std::string credits = CreditsShown(game);
  ASSERT_TRUE(QuitWithoutBulletin(game));
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(10000));
  const auto mine = RecordsNamed(dir.Read("DRAVLEN.USR"), "JOHN DOE");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(std::to_string(mine[0].money), credits);
  EXPECT_EQ(mine[0].totalHands, 4);
}

}  // namespace
}  // namespace doore2e
