// RECSHIFT run as the sysop runs it, in a game directory, and its failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "common/user_convert.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "game/door/user_file.h"
#include "game/driver/game_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/harness/harness.h"
#include "tests/harness/user_file.h"

namespace {

using harness::OldRecordBytes;

const std::string Ann = OldRecordBytes("ANN", "01-15-1996", 200, 10, 2);
const std::string Bob = OldRecordBytes("BOB SMITH", "12-31-1995", -7, 99999, 0);
const std::string Cy = OldRecordBytes(std::string(50, 'C'), "02-29-1996", 2147483647, 1, 1);

const std::string Header = "\x1b[2J\x1b[1;1HWorking on player # \n";
const std::string Done = "DRAVLEN user conversion complete!\n";

std::string Counts(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "\x1b[1;21H " + std::to_string(i) + " \n";
  return s;
}

struct Result {
  int exitCode;
  std::string output;
};

Result RunRecshift(const harness::WorkDir& dir, std::map<std::string, std::string> env = {},
                   bool unprivileged = false) {
  harness::RunOptions options;
  options.program = "recshift";
  options.workdir = dir.Path();
  options.console = false;
  options.env = std::move(env);
  options.unprivileged = unprivileged;
  harness::Program run(options);
  EXPECT_TRUE(run.WaitForExit());
  return {run.ExitCode(), run.Output()};
}

// A current 73-byte record.
std::string NewRecord(const std::string& old, char deleted = 'N') { return old + deleted; }

// `count` players in one layout or the other. The names start with N, so an
// old file also has "N" at offset 72 of its first 73 bytes.
std::string Players(int count, bool converted) {
  std::string file;
  for (int i = 0; i < count; ++i) {
    const std::string old = OldRecordBytes("NO " + std::to_string(i + 1), "03-0" + std::to_string(1 + i % 9) + "-1996",
                                      100 * i, i, i % 7);
    file += converted ? NewRecord(old, i % 5 == 4 ? 'Y' : 'N') : old;
  }
  return file;
}

const std::string AlreadyConverted =
    "DRAVLEN.USR already holds 73-byte records: it has been converted before.\nNothing was changed.\n";

std::string NoLayout(int record) {
  return "DRAVLEN.USR is no user file of 72-byte records: old record " + std::to_string(record) +
         " holds no date.\nNothing was changed.\n";
}

TEST(Recshift, ThreeOldRecordsBecomeThreeNewOnes) {
  harness::WorkDir dir;
  dir.Write("DRAVLEN.USR", Ann + Bob + Cy);
  const Result r = RunRecshift(dir);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, Header + Counts(3) + Done);
  const std::string after = dir.Read("DRAVLEN.USR");
  ASSERT_EQ(after.size(), 3u * 73);
  const std::string* old[] = {&Ann, &Bob, &Cy};
  for (int i = 0; i < 3; ++i) {
    const std::string rec = after.substr(static_cast<std::size_t>(i) * 73, 73);
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rec.substr(0, 50), old[i]->substr(0, 50));   // Name
    EXPECT_EQ(rec.substr(50, 10), old[i]->substr(50, 10));  // LastPlayed
    EXPECT_EQ(rec.substr(60, 4), old[i]->substr(60, 4));    // Money
    EXPECT_EQ(rec.substr(64, 4), old[i]->substr(64, 4));    // TotalHands
    EXPECT_EQ(rec.substr(68, 4), old[i]->substr(68, 4));    // HandsToday
    EXPECT_EQ(rec[72], 'N');                                // Deleted
  }
  EXPECT_FALSE(dir.Exists("DRAVLEN.TMP"));
}

TEST(Recshift, TheScreenShowsEachCountThenTheEnd) {
  harness::WorkDir dir;
  dir.Write("DRAVLEN.USR", Ann + Bob + Cy);
  harness::Program run({.program = "recshift", .workdir = dir.Path()});
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_TRUE(run.ConsoleScreen().RowIs(1, "Working on player #  3"));
  EXPECT_TRUE(run.ConsoleScreen().RowIs(2, "DRAVLEN user conversion complete!"));
}

TEST(Recshift, OddSizesMissingFilesAndNames) {
  struct {
    const char* label;
    const char* name;  // the user file's name on disk
    std::string before;
    int converted;
  } const cases[] = {
      {"145 bytes", "DRAVLEN.USR", Ann + Bob + "x", 2},
      {"no file", nullptr, "", 0},
      {"empty file", "DRAVLEN.USR", "", 0},
      {"lower-case name", "dravlen.usr", Ann, 1},
      {"shorter than one record", "DRAVLEN.USR", "short", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    harness::WorkDir dir;
    if (c.name) dir.Write(c.name, c.before);
    const Result r = RunRecshift(dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, Header + Counts(c.converted) + Done);
    std::string expected;
    for (int i = 0; i < c.converted; ++i) expected += c.before.substr(static_cast<std::size_t>(i) * 72, 72) + "N";
    const std::string name = c.name ? c.name : "DRAVLEN.USR";
    EXPECT_EQ(dir.Read(name), expected);
    if (name != "DRAVLEN.USR") {
      EXPECT_FALSE(dir.Exists("DRAVLEN.USR"));
    }
  }
}

// The layout is told by the records: a flag at offset 72 and a date at 50
// for the current one, a date at 50 of every 72 bytes for the old one. 5,256
// bytes are 72 new records and 73 old ones alike.
struct LayoutCase {
  const char* name;
  std::string before;
  int converted;       // records converted, or -1: refused
  std::string refusal;  // the message when refused
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RecshiftLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RecshiftLayouts, ConvertsOnlyAnOldFile) {
  const LayoutCase& c = GetParam();
  harness::WorkDir dir;
  dir.Write("DRAVLEN.USR", c.before);
  const Result r = RunRecshift(dir);
  EXPECT_EQ(r.exitCode, 0);
  if (c.converted < 0) {
    EXPECT_EQ(r.output, Header + c.refusal);
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), c.before) << "a refused file must stay byte for byte";
  } else {
    EXPECT_EQ(r.output, Header + Counts(c.converted) + Done);
    std::string expected;
    for (int i = 0; i < c.converted; ++i) expected += NewRecord(c.before.substr(static_cast<std::size_t>(i) * 72, 72));
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), expected);
  }
  EXPECT_FALSE(dir.Exists("DRAVLEN.TMP"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecshiftLayouts,
    ::testing::Values(
        LayoutCase{"Converted72Players", Players(72, true), -1, AlreadyConverted},
        LayoutCase{"Old73Players", Players(73, false), 73, ""},
        LayoutCase{"ConvertedThreePlayers", NewRecord(Ann) + NewRecord(Bob, 'Y') + NewRecord(Cy), -1, AlreadyConverted},
        LayoutCase{"Old146PlayersWithAPartialRecord", Players(146, false) + "x", 146, ""},
        LayoutCase{"NeitherLayout", std::string(72 * 73, 'z'), -1, NoLayout(1)},
        LayoutCase{"ConvertedWithABlankDate", NewRecord(Ann) + NewRecord(OldRecordBytes("X", "          ", 1, 1, 1)), -1,
                   NoLayout(2)},
        LayoutCase{"OldWithAnImpossibleDate", Ann + Bob + OldRecordBytes("Z", "02-30-1996", 1, 1, 1), -1, NoLayout(3)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A DRAVLEN.USR that is a symbolic link to a file in another folder stays a
// link; its target is converted. The game folder is one RECSHIFT may not
// write (it runs as nobody here): DRAVLEN.TMP has to be made beside the
// target, where the rename cannot cross file systems.
TEST(Recshift, ASymbolicLinkStaysAndItsTargetIsConverted) {
  harness::WorkDir dir;
  const std::string target = dir.Write("data/users.dat", Ann + Bob);
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.PathOf("data").c_str(), 0777), 0);
  ASSERT_EQ(symlink("data/users.dat", dir.PathOf("DRAVLEN.USR").c_str()), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  const Result r = RunRecshift(dir, {}, true);
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(r.output, Header + Counts(2) + Done);
  struct stat st;
  ASSERT_EQ(lstat(dir.PathOf("DRAVLEN.USR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("data/users.dat"), NewRecord(Ann) + NewRecord(Bob));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_FALSE(dir.Exists("DRAVLEN.TMP"));
  EXPECT_FALSE(dir.Exists("data/DRAVLEN.TMP"));
}

// A user file the sysop may not write is no lock to wait for: RECSHIFT says
// so at once (the retry time left at its 30 s).
TEST(Recshift, AUserFileItMayNotWriteEndsAtOnce) {
  harness::WorkDir dir;
  dir.Write("DRAVLEN.USR", Ann);
  ASSERT_EQ(chmod(dir.PathOf("DRAVLEN.USR").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  const auto start = std::chrono::steady_clock::now();
  const Result r = RunRecshift(dir, {}, true);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
  EXPECT_EQ(r.output, Header + "RECSHIFT could not open DRAVLEN.USR: error 70 (permission denied or locked by "
                               "another program).\nDRAVLEN.USR has not been changed.\n");
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann);
}

TEST(Recshift, AStaleTemporaryFileLeavesNoExtraPlayers) {
  harness::WorkDir dir;
  dir.Write("DRAVLEN.USR", Ann);
  dir.Write("DRAVLEN.TMP", std::string(10 * 73, 'S'));
  RunRecshift(dir);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann + "N");
  EXPECT_FALSE(dir.Exists("DRAVLEN.TMP"));
}

TEST(Recshift, TheNewFileKeepsThePermissionsOfTheOld) {
  harness::WorkDir dir;
  const std::string path = dir.Write("DRAVLEN.USR", Ann);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  RunRecshift(dir);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// The sysop runs RECSHIFT as root on the BBS user's file: the new file stays
// the BBS user's, or every node would fail to save to it.
TEST(Recshift, RunByRootTheNewFileKeepsTheOwnerAndGroupOfTheOld) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  harness::WorkDir dir;
  const std::string path = dir.Write("DRAVLEN.USR", Ann);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // nobody:nogroup
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const Result r = RunRecshift(dir);
  EXPECT_EQ(r.output, Header + Counts(1) + Done);
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann + "N");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A node holding DRAVLEN.USR: RECSHIFT waits for it, and gives up with a
// clear message when it is held too long.
TEST(Recshift, WaitsForANodeHoldingTheUserFile) {
  for (bool letGo : {true, false}) {
    harness::WorkDir dir;
    dir.Write("DRAVLEN.USR", Ann);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t node = fork();
    if (node == 0) {
      File held;
      if (FileOpen(held, dir.PathOf("DRAVLEN.USR"), Access::ReadWrite, Share::Exclusive, false) != 0) std::_Exit(1);
      if (write(ready[1], "x", 1) != 1) std::_Exit(1);
      usleep(letGo ? 300000 : 5000000);
      std::_Exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const Result r = RunRecshift(dir, {{"DRAVLEN_RETRY_SECONDS", letGo ? "10" : "0.3"}});
    kill(node, SIGKILL);
    waitpid(node, nullptr, 0);
    if (letGo) {
      EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann + "N");
    } else {
      EXPECT_EQ(r.output, Header + "RECSHIFT could not open DRAVLEN.USR: error 70 (permission denied or locked by "
                                   "another program).\nDRAVLEN.USR has not been changed.\n");
      EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann);
    }
  }
}

// In-process, with the files layer told to fail.
class RecshiftFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  }
  void TearDown() override {
    InjectFileFault(0, 0);
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }
  std::string Convert() {
    std::FILE* screen = std::tmpfile();
    ConvertUserFile(screen);
    InjectFileFault(0, 0);
    std::rewind(screen);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, screen)) > 0) text.append(buffer, n);
    std::fclose(screen);
    return text;
  }
  harness::WorkDir dir;

 private:
  std::string previous_;
};

TEST_F(RecshiftFaults, AFileErrorNamesTheFileAndLeavesTheUserFileAlone) {
  // The files layer's calls in order: open DRAVLEN.USR, its length, read it
  // to tell its layout, remove a stale DRAVLEN.TMP, open DRAVLEN.TMP, read a
  // block, write it, sync, close, copy the permissions, rename.
  struct {
    int nth;
    int err;
    std::string message;
  } const cases[] = {
      {1, EIO, "RECSHIFT could not open DRAVLEN.USR: error 57 (device input/output error).\n"},
      {3, EIO, "RECSHIFT could not read DRAVLEN.USR: error 57 (device input/output error).\n"},
      {4, EIO, "RECSHIFT could not remove the old DRAVLEN.TMP: error 57 (device input/output error).\n"},
      {5, EMFILE, "RECSHIFT could not create DRAVLEN.TMP: error 67 (too many files).\n"},
      {6, EIO, "RECSHIFT could not read DRAVLEN.USR: error 57 (device input/output error).\n"},
      {7, ENOSPC, "RECSHIFT could not write DRAVLEN.TMP: error 61 (disk full).\n"},
      {8, EIO, "RECSHIFT could not write DRAVLEN.TMP: error 57 (device input/output error).\n"},
      {9, ENOSPC, "RECSHIFT could not write DRAVLEN.TMP: error 61 (disk full).\n"},
      {11, EIO, "RECSHIFT could not rename DRAVLEN.TMP to DRAVLEN.USR: error 57 (device input/output error).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nth);
    dir.Write("DRAVLEN.USR", Ann + Bob);
    InjectFileFault(c.nth, c.err);
    const std::string screen = Convert();
    const std::size_t counts = c.nth >= 7 ? 2 : 0;
    EXPECT_EQ(screen, Header + Counts(static_cast<int>(counts)) + c.message + "DRAVLEN.USR has not been changed.\n");
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann + Bob);
    EXPECT_FALSE(dir.Exists("DRAVLEN.TMP"));
  }
}

TEST_F(RecshiftFaults, AFolderTheSysopMayNotWriteStopsBeforeAnyChange) {
  dir.Write("DRAVLEN.USR", Ann);
  ASSERT_EQ(chmod(dir.PathOf("DRAVLEN.USR").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    // root writes anywhere: become nobody to meet the read-only folder
    if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
    std::FILE* screen = fdopen(out[1], "w");
    ConvertUserFile(screen);
    std::fclose(screen);
    std::_Exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, Header + "RECSHIFT could not create DRAVLEN.TMP: error 70 (permission denied or locked by another "
                           "program).\nDRAVLEN.USR has not been changed.\n");
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), Ann);
}

// A node that opened DRAVLEN.USR just before RECSHIFT renamed the new file
// into place notices the rename once it has the lock and reads the new file.
TEST_F(RecshiftFaults, ANodeWaitingThroughTheConversionReadsTheNewFile) {
  dir.Write("DRAVLEN.USR", OldRecordBytes("JOHN DOE", TodayDate(), 777, 5, 5));
  static bool converted;
  converted = false;
  SetBeforeLockHook([](const std::string&) {
    if (converted) return;
    converted = true;
    EXPECT_EQ(harness::RunToEnd({.program = "recshift"}).code, 0);
  });
  ResetGameState();
  Config = DoorConfig{};
  Config.PurgeDays = 30;
  Drop.UserName = "john doe";
  LoadPlayer();
  SetBeforeLockHook(nullptr);
  EXPECT_TRUE(converted);
  EXPECT_EQ(Game.Credits, 777);
  EXPECT_EQ(dir.Read("DRAVLEN.USR").size(), 73u);
}

}  // namespace
