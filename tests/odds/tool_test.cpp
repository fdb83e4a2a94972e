// dravlen-odds run as a program: published figures, its two outputs, the
// jackpot file it reads and never writes, and the bad input it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/harness/runner.h"
#include "tests/harness/workdir.h"
#include "tests/odds/odds_run.h"

namespace {

using nlohmann::json;

// The exit code is checked with EXPECT, so a failed run records its stderr text and still goes on
// to the parse. Output that is not JSON then makes json::parse throw, which ends the test with
// that stderr text already reported.
json JsonOf(const ToolRun& run) {
  EXPECT_EQ(run.code, 0) << run.err;
  return json::parse(run.out);
}

// coins counts from 1 and the array from 0, so 5 coins reads bets[4]. The result is a percentage,
// not a fraction.
double ReturnAt(const json& machine, int coins) {
  return machine["bets"][coins - 1]["return_percent"].get<double>();
}

// Keeps the order of the machine's lines, so comparing the result with a list checks the order of
// the pay lines as well as their counts.
std::vector<uint64_t> DealtOf(const json& machine) {
  std::vector<uint64_t> dealt;
  for (const auto& line : machine["lines"]) dealt.push_back(line["dealt"].get<uint64_t>());
  return dealt;
}

// "p/q" as two whole numbers (they outgrow 64 bits).
std::pair<__int128, __int128> FractionOf(const std::string& text) {
  // Expects digits, one slash, digits, with no sign or spaces. Each digit shifts the value one
  // decimal place: "24/51" builds p as 2, then 24, and q as 5, then 51.
  size_t slash = text.find('/');
  __int128 p = 0, q = 0;
  for (char c : text.substr(0, slash)) p = p * 10 + (c - '0');
  for (char c : text.substr(slash + 1)) q = q * 10 + (c - '0');
  return {p, q};
}

// The published full-pay tables at 800 a coin on the royal.
TEST(OddsPublished, StraightPokerAndDeucesWildAtJackpot4000) {
  harness::WorkDir dir;
  ToolRun run = RunOdds({"A", "D", "--jackpot", "4000", "--json"}, dir.Path());
  json doc = JsonOf(run);
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  EXPECT_EQ(doc["jackpot"], 4000);
  EXPECT_EQ(doc["jackpot_source"], "option");
  const json& a = MachineOf(doc, "A");
  const json& d = MachineOf(doc, "D");
  // EXPECT_DOUBLE_EQ allows only a few units in the last binary place, so this holds only if the
  // tool gives the percentage already rounded to four decimals.
  EXPECT_DOUBLE_EQ(ReturnAt(a, 5), 97.2984);
  EXPECT_DOUBLE_EQ(ReturnAt(d, 5), 100.7620);
  // Deals that win nothing are not in this list: the nine counts add up to 536,100 of the
  // 2,598,960 hands.
  EXPECT_EQ(DealtOf(a), (std::vector<uint64_t>{4, 36, 624, 3744, 5108, 10200, 54912, 123552,
                                                337920}));
  EXPECT_EQ(DealtOf(d), (std::vector<uint64_t>{4, 48, 480, 624, 2068, 31552, 12672, 14472,
                                                62232, 355080}));
  for (const json* m : {&a, &d}) {
    // The number of five-card hands from 52 cards: 52*51*50*49*48 / 120.
    EXPECT_EQ((*m)["dealt_hands"], 2598960);
    // Bets of 1 to 4 coins pay in proportion: one return for all four.
    for (int coins = 2; coins <= 4; ++coins) EXPECT_EQ(ReturnAt(*m, coins), ReturnAt(*m, 1));
    // The line probabilities under the strategy add up to one, exactly.
    for (const auto& bet : (*m)["bets"]) {
      __int128 num = 0, den = 0;
      std::vector<std::string> parts;
      for (const auto& line : bet["lines"]) parts.push_back(line["fraction"]);
      parts.push_back(bet["no_win"]["fraction"]);
      // Over a common denominator (every one divides the count of deals
      // and draws, so their multiple stays small).
      den = 1;
      for (const auto& part : parts) {
        // Euclid's algorithm leaves the greatest common divisor of den and q in a, and den then
        // becomes their least common multiple. With den 4 and q 6, a ends as 2 and den becomes 4 /
        // 2 * 6 = 12. Dividing before multiplying keeps the intermediate value small.
        __int128 q = FractionOf(part).second, a = den, b = q;
        while (b != 0) {
          __int128 t = a % b;
          a = b;
          b = t;
        }
        den = den / a * q;
      }
      for (const auto& part : parts) {
        auto [p, q] = FractionOf(part);
        // den is a multiple of each q by now, so the division leaves no remainder. Over 12, the
        // parts 1/4 and 1/6 add 3 and 2.
        num += p * (den / q);
      }
      // The sum num/den is one just when both are equal. Whole numbers need no rounding tolerance
      // here, as doubles would.
      EXPECT_TRUE(num == den);
    }
  }
  // The royal's probability under the 5-coin strategy: the strategy chases it
  // harder than with 1 coin.
  EXPECT_GT(a["bets"][4]["lines"][0]["p"].get<double>(), a["bets"][0]["lines"][0]["p"].get<double>());
}

TEST(OddsPublished, FullPayJacksOrBetterThroughPaytable) {
  harness::WorkDir dir;
  // Machine A takes nine amounts per coin, from the top line down. They replace its own table,
  // while the five-coin pay of the top line still comes from --jackpot.
  json doc = JsonOf(RunOdds({"A", "--jackpot", "4000", "--paytable", "A=250,50,25,9,6,4,3,2,1",
                             "--json"},
                            dir.Path()));
  const json& a = MachineOf(doc, "A");
  EXPECT_EQ(a["paytable"], "replaced");
  EXPECT_DOUBLE_EQ(ReturnAt(a, 5), 99.5439);
  // One to four coins pay 250 a coin. Five coins pay the jackpot instead of 5 * 250 = 1250, which
  // makes 4000 / 5 = 800 a coin.
  EXPECT_EQ(a["lines"][0]["amounts"], json({250, 500, 750, 1000, 4000}));
  EXPECT_EQ(a["lines"][3]["amounts"], json({9, 18, 27, 36, 45}));
}

// The table for people shows the same figures as the JSON.
TEST(OddsOutput, TableShowsReturnsCountsAndLines) {
  harness::WorkDir dir;
  // D is asked for before A on purpose: the position check below then shows that the table is
  // sorted and does not follow the command line.
  ToolRun run = RunOdds({"D", "A", "--jackpot", "4000"}, dir.Path());
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& t = run.out;
  EXPECT_NE(t.find("Jackpot 4,000 (given with --jackpot)"), std::string::npos) << t;
  // Machines in letter order, each bet's return.
  size_t a = t.find("A Straight Poker           96.0635%   96.0635%   96.0635%   96.0635%   97.2984%");
  size_t d = t.find("D Deuces Wild              99.5734%   99.5734%   99.5734%   99.5734%  100.7620%");
  EXPECT_NE(a, std::string::npos) << t;
  EXPECT_NE(d, std::string::npos) << t;
  EXPECT_LT(a, d);
  EXPECT_NE(t.find("  Jacks/Better             1           5       337,920"), std::string::npos) << t;
  // The columns are the pay for one coin, the pay for five coins (5 * 25 = 125) and the number of
  // dealt hands, the last with a thousands comma.
  EXPECT_NE(t.find("  Royal with 2's          25         125           480"), std::string::npos) << t;
  // What machine D's ten lines leave over: 2,598,960 - 479,232 = 2,119,728.
  EXPECT_NE(t.find("  No win                                     2,119,728"), std::string::npos) << t;
}

// Machine E: the natural royal pays 1500 with 5 coins (not 1250) and keeps
// it under --paytable unless a five-coin amount is given.
TEST(OddsOutput, PaytableKeepsTheFiveCoinRules) {
  harness::WorkDir dir;
  // An item written "1/6" gives the amount per coin and then a separate five-coin amount, so the
  // last line pays 1, 2, 3, 4 and then 6 where plain multiplication would give 5.
  json doc = JsonOf(RunOdds({"E", "--jackpot", "12000", "--paytable",
                             "E=1000,300,200,10,8,5,4,3,2,1/6", "--json"},
                            dir.Path()));
  const json& e = MachineOf(doc, "E");
  // jackpot_line counts from 1, so it points at lines[0], whose five-coin amount is the 12000
  // given as the jackpot.
  EXPECT_EQ(e["jackpot_line"], 1);
  EXPECT_EQ(e["lines"][0]["amounts"], json({1000, 2000, 3000, 4000, 12000}));
  EXPECT_EQ(e["lines"][1]["amounts"], json({300, 600, 900, 1200, 1500}));
  EXPECT_EQ(e["lines"][2]["amounts"], json({200, 400, 600, 800, 1000}));
  EXPECT_EQ(e["lines"][9]["amounts"], json({1, 2, 3, 4, 6}));
  // The number of five-card hands from 54 cards, against 2,598,960 from 52.
  EXPECT_EQ(e["dealt_hands"], 3162510);
}

// Two more runs prove the answer: the jackpot found must return at least 100% with five coins, and
// one dollar less must fall short. Checking the neighbour is enough, because a larger jackpot
// cannot lower the best return.
TEST(OddsBreakEven, IsTheSmallestJackpotReaching100Percent) {
  harness::WorkDir dir;
  json doc = JsonOf(RunOdds({"D", "--break-even", "--json"}, dir.Path()));
  long long be = MachineOf(doc, "D")["break_even_jackpot"].get<long long>();
  // A fatal check, because be - 1 is passed to --jackpot below and the tool refuses a negative
  // amount.
  ASSERT_GT(be, 0);
  ASSERT_LT(be, 4000);  // 4000 already returns 100.7620%
  // Compares the exact fraction and not return_percent: so close to 100%, four decimals could
  // round a return just under the mark up to it.
  auto exact = [&](long long jackpot) {
    json at = JsonOf(RunOdds({"D", "--jackpot", std::to_string(jackpot), "--json"}, dir.Path()));
    return FractionOf(MachineOf(at, "D")["bets"][4]["return_fraction"].get<std::string>());
  };
  auto [p, q] = exact(be);
  EXPECT_TRUE(p >= q) << be;
  auto [p1, q1] = exact(be - 1);
  EXPECT_TRUE(p1 < q1) << be - 1;
}

// Machine F: the gamble counted, not assumed; the simulation depends on its
// seed, not on the threads.
TEST(OddsDoubleDown, CountedOddsAndRepeatableSimulation) {
  harness::WorkDir dir;
  json one = JsonOf(RunOdds({"F", "--simulate", "300000", "--seed", "7", "--threads", "1", "--json"},
                            dir.Path()));
  json three = JsonOf(RunOdds({"F", "--simulate", "300000", "--seed", "7", "--threads", "3",
                               "--json"},
                              dir.Path()));
  const json& dd = MachineOf(one, "F")["double_down"];
  // Ordered pairs of two different cards. For each first card, 3 of the other 51 tie and 24 win
  // and 24 lose, so 52 * 3 = 156 ties and 52 * 24 = 1248 wins and as many losses add up to 2652.
  EXPECT_EQ(dd["pairs"], 52 * 51);
  EXPECT_EQ(dd["wins"], 1248);
  EXPECT_EQ(dd["ties"], 156);
  EXPECT_EQ(dd["losses"], 1248);
  // The fractions stay over 51 and are not reduced, so 24/51 must not turn into 8/17.
  EXPECT_EQ(dd["win"], "24/51");
  EXPECT_EQ(dd["tie"], "3/51");
  EXPECT_EQ(dd["loss"], "24/51");
  // Twice the stake on a win and the stake back on a tie give 2 * 24/51 + 3/51 = 51/51.
  EXPECT_EQ(dd["gamble_gives_back"], "1/1");
  // Compares the whole simulation object, so the results must not depend on how the gambles are
  // shared among threads, and nothing in it may name the thread count.
  EXPECT_EQ(dd["simulation"], MachineOf(three, "F")["double_down"]["simulation"]);
  EXPECT_EQ(dd["simulation"]["gambles"], 300000);
  for (const char* scenario : {"first_gamble_on_a_fresh_machine", "one_shuffle_of_the_new_deck"}) {
    // Fatal, because indexing a const json array past its end is undefined.
    ASSERT_EQ(dd["simulation"][scenario].size(), 4u);
    ASSERT_EQ(dd["game_shuffle"][scenario].size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const json& sim = dd["simulation"][scenario][i];
      const json& exact = dd["game_shuffle"][scenario][i];
      double sum = sim["win"].get<double>() + sim["tie"].get<double>() + sim["loss"].get<double>();
      EXPECT_NEAR(sum, 1.0, 1e-12);
      EXPECT_NEAR(exact["win"].get<double>() + exact["tie"].get<double>() + exact["loss"].get<double>(),
                  1.0, 1e-12);
      // The game's shuffle is close to even, and the sample agrees with the
      // worked-out figures within its errors.
      EXPECT_NEAR(exact["win"].get<double>(), 24.0 / 51, 1e-4);
      // Must be above zero, or the five-error bound on the next comparison would demand an exact
      // match.
      double se = sim["standard_error"].get<double>();
      EXPECT_GT(se, 0);
      EXPECT_NEAR(sim["net_per_dollar"].get<double>(), exact["net_per_dollar"].get<double>(), 5 * se);
      // 0.25 is the largest value p * (1 - p) can take, so this bounds the error of a win rate
      // whatever p is: sqrt(0.25 / 300000) is about 0.00091, and five of those about 0.0046.
      EXPECT_NEAR(sim["win"].get<double>(), exact["win"].get<double>(), 5 * std::sqrt(0.25 / 300000));
    }
  }
  // Machine F returns what A does.
  EXPECT_EQ(MachineOf(one, "F")["bets"], MachineOf(JsonOf(RunOdds({"A", "--json"}, dir.Path())), "A")["bets"]);
}

TEST(OddsHelp, SaysHowEachNumberIsCounted) {
  harness::WorkDir dir;
  ToolRun run = RunOdds({"--help"}, dir.Path());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  // The phrases are matched letter for letter, so rewording the help or renaming an option has to
  // be followed here.
  for (const char* text : {"--paytable X=a1,a2", "--break-even", "--jackpot N", "--simulate N",
                           "--threads N", "--json", "inclusion-exclusion", "134,459",
                           "exact optimum over", "24/51", "JACKPOT.DVL"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// ---- The jackpot file: read, never written ----------------------------------------

struct FileState {
  // The defaults stand for a missing file, so two states of a path that does not exist compare
  // equal field by field.
  bool exists = false;
  std::string bytes;
  long long mtimeNs = 0;
};

FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  // Nanoseconds matter: a file rewritten with the same bytes within the same second would show no
  // change in whole seconds.
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A directory yields no bytes here, so for one the comparison rests on existence and
  // modification time.
  if (f != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.bytes.append(buffer, n);
    std::fclose(f);
  }
  return s;
}

struct JackpotCase {
  const char* name;
  const char* fileName;
  const char* content;
  long long jackpot;
};

class OddsJackpotFile : public testing::TestWithParam<JackpotCase> {};

TEST_P(OddsJackpotFile, IsReadAndLeftAlone) {
  const JackpotCase& c = GetParam();
  harness::WorkDir dir;
  std::string path = dir.Write(c.fileName, c.content);
  // Taken after the test's own write and before the run, so a later difference can only come from
  // the run.
  FileState before = StateOf(path);
  json doc = JsonOf(RunOdds({"A", "--json"}, dir.Path()));
  EXPECT_EQ(doc["jackpot"], c.jackpot);
  EXPECT_EQ(doc["jackpot_source"], "file");
  EXPECT_EQ(doc["jackpot_file"], c.fileName);
  // The amount read must also reach the pay table: index 4 of the top line is its five-coin pay.
  EXPECT_EQ(MachineOf(doc, "A")["lines"][0]["amounts"][4], c.jackpot);
  FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs);
}

// Spaces and the line end around the number are skipped, and a comma ends it: " 20001 ,junk" reads
// as 20001. The case names become part of the test names, so they must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, OddsJackpotFile,
    testing::Values(JackpotCase{"PrintedForm", "JACKPOT.DVL", " 12345 \r\n", 12345},
                    JackpotCase{"LowerCaseNameAndAComma", "jackpot.dvl", " 20001 ,junk\r\n", 20001}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the fixture's name because the parameterized suite is registered with its
// prefix, as Files/OddsJackpotFile.
TEST(OddsJackpotFile, MissingFileMeansTheStartingJackpotAndStaysMissing) {
  harness::WorkDir dir;
  json doc = JsonOf(RunOdds({"A", "--json"}, dir.Path()));
  EXPECT_EQ(doc["jackpot"], 10000);
  EXPECT_EQ(doc["jackpot_source"], "default");
  EXPECT_FALSE(dir.Exists("JACKPOT.DVL"));
}

// ---- Bad input: a message, exit 2, no table, no file touched ----------------------------

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* jackpotFile;  // nullptr: none; "/": a directory of that name
  const char* message;
};

class OddsBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(OddsBadInput, IsRefusedWithAMessage) {
  const BadCase& c = GetParam();
  harness::WorkDir dir;
  std::string path = dir.PathOf("JACKPOT.DVL");
  // nullptr and "" differ: the first leaves the directory without a file, the second writes an
  // empty one, which the tool must refuse.
  if (c.jackpotFile != nullptr) {
    if (std::string(c.jackpotFile) == "/") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
      dir.Write("JACKPOT.DVL", c.jackpotFile);
    }
  }
  FileState before = StateOf(path);
  ToolRun run = RunOdds(c.args, dir.Path());
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 tries only the start of the text, so this checks that the message begins
  // with the program's name.
  EXPECT_EQ(run.err.rfind("dravlen-odds: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // Exactly one line end: the refusal is a single line, with no usage text after it.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  FileState after = StateOf(path);
  // In the cases without a file, this catches a run that creates one.
  EXPECT_EQ(after.exists, before.exists);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs);
}

// Nine amounts fit machine A. Adding ",1,1" makes eleven, one too many for machine D's ten lines.
const std::string NinePerCoin = "250,50,25,9,6,4,3,2,1";

INSTANTIATE_TEST_SUITE_P(
    Cases, OddsBadInput,
    testing::Values(
        BadCase{"UnknownMachine", {"G"}, nullptr, "unknown machine \"G\""},
        BadCase{"UnknownMachineAmongGood", {"AB7"}, nullptr, "unknown machine \"7\" in \"AB7\""},
        BadCase{"UnknownOption", {"--frobnicate"}, nullptr, "unknown option \"--frobnicate\""},
        BadCase{"PaytableTooShort", {"--paytable", "A=250,50"}, nullptr, "machine A has 9 pay lines"},
        BadCase{"PaytableTooLong", {"--paytable", "D=" + NinePerCoin + ",1,1"}, nullptr,
                "machine D has 10 pay lines; --paytable gave 11"},
        BadCase{"PaytableNotANumber", {"--paytable", "A=250,50,25,9,6,4,3,2,x"}, nullptr,
                "line 9: \"x\" is not an amount"},
        BadCase{"PaytableNegative", {"--paytable", "A=250,50,25,9,-6,4,3,2,1"}, nullptr,
                "line 5: \"-6\" is not an amount"},
        BadCase{"PaytableEmptyItem", {"--paytable", "A=250,,25,9,6,4,3,2,1"}, nullptr,
                "line 2: \"\" is not an amount"},
        BadCase{"PaytableAbsurdAmount", {"--paytable", "A=250,50,25,9,6,4,3,2,999999999999"},
                nullptr, "line 9"},
        BadCase{"PaytableNoLetter", {"--paytable", "250,50"}, nullptr, "wants a machine letter"},
        BadCase{"PaytableUnknownLetter", {"--paytable", "G=" + NinePerCoin}, nullptr,
                "wants a machine letter"},
        BadCase{"PaytableJackpotLineFiveCoins", {"--paytable", "A=250/4000,50,25,9,6,4,3,2,1"},
                nullptr, "pays the jackpot with five coins"},
        BadCase{"PaytableTwice", {"--paytable", "A=" + NinePerCoin, "--paytable", "A=" + NinePerCoin},
                nullptr, "given twice for machine A"},
        BadCase{"PaytableMachineNotAsked", {"D", "--paytable", "A=" + NinePerCoin}, nullptr,
                "not among those asked for"},
        BadCase{"NegativeJackpot", {"--jackpot", "-5"}, nullptr, "cannot be negative"},
        BadCase{"AbsurdJackpot", {"--jackpot", "99999999999"}, nullptr,
                "beyond what the game can hold"},
        BadCase{"JackpotNotANumber", {"--jackpot", "12k"}, nullptr, "whole number of dollars"},
        BadCase{"JackpotMissingValue", {"A", "--jackpot"}, nullptr, "--jackpot needs a value"},
        BadCase{"NoThreads", {"--threads", "0"}, nullptr, "--threads wants"},
        BadCase{"SimulateWithoutF", {"A", "--simulate", "100"}, nullptr, "F is not among"},
        BadCase{"FileGarbage", {"A"}, "abc\r\n", "does not hold a jackpot amount"},
        BadCase{"FileNumberAndJunk", {"A"}, "12345xyz\r\n", "does not hold a jackpot amount"},
        BadCase{"FileEmpty", {"A"}, "", "is empty"},
        BadCase{"FileNegative", {"A"}, " -500 \r\n", "negative jackpot"},
        BadCase{"FileAbsurd", {"A"}, "99999999999\r\n", "beyond what the game can hold"},
        BadCase{"FileIsADirectory", {"A"}, "/", "is not a file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A jackpot given on the command line wins over a garbled file, which stays
// as it was.
TEST(OddsJackpotFile, OptionOverridesAGarbledFile) {
  harness::WorkDir dir;
  std::string path = dir.Write("JACKPOT.DVL", "garbage");
  FileState before = StateOf(path);
  // JsonOf expects exit code 0, so this also shows that the file's content does not stop the run
  // when --jackpot is given.
  json doc = JsonOf(RunOdds({"D", "--jackpot", "4000", "--json"}, dir.Path()));
  EXPECT_DOUBLE_EQ(ReturnAt(MachineOf(doc, "D"), 5), 100.7620);
  EXPECT_EQ(StateOf(path).bytes, before.bytes);
}

// On a terminal a run of over a second draws a progress bar on stderr and
// clears it before the table.
TEST(OddsProgress, BarOnATerminal) {
  harness::WorkDir dir;
  harness::RunOptions options;
  options.program = OddsTool();
  // Two million gambles on a single thread are there to make the run long enough for the bar to
  // appear.
  options.args = {"F", "--simulate", "2000000", "--threads", "1"};
  options.workdir = dir.Path();
  options.console = true;
  harness::Program program(options);
  ASSERT_TRUE(program.WaitForExit(120));
  EXPECT_EQ(program.ExitCode(), 0);
  const std::string& bytes = program.ConsoleBytes();
  // The bar and the table arrive in one stream, so their positions in it give the order in which
  // they were drawn. A carriage return followed by a bracket marks the start of a bar.
  size_t bar = bytes.find("\r[");
  size_t table = bytes.find("dravlen-odds: the exact return");
  ASSERT_NE(bar, std::string::npos) << bytes.substr(0, 400);
  ASSERT_NE(table, std::string::npos);
  EXPECT_LT(bar, table);
  EXPECT_NE(bytes.find("machine F: dealing gambles"), std::string::npos);
  // The bar's line is erased before the table starts, and no bar line is
  // wider than an 80-column terminal.
  std::string before = bytes.substr(0, table);
  // Four bytes: a carriage return, then the three of the escape sequence that erases from the
  // cursor to the end of the line. Without the return first, the bar to the left of the cursor
  // would stay.
  EXPECT_EQ(before.substr(before.size() - 4), "\r\x1b[K");
  // Visits each bar drawn before the table. When no further one is found, npos is larger than
  // table and ends the loop too.
  for (size_t at = bytes.find("\r["); at < table; at = bytes.find("\r[", at + 1)) {
    size_t end = bytes.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos);
    // The 1 taken off is the carriage return, so a bar of 79 characters passes and one of 80
    // fails.
    EXPECT_LT(end - at - 1, 80u) << bytes.substr(at, end - at);
  }
}

}  // namespace
