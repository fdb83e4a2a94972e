// A game folder or file the door may not write, as when a BBS runs its doors
// as a user of their own: the door ends at once (no 30-second wait for a
// lock that is not there), names the file and the system's reason beside the
// error number, and loses nothing already saved. The node runs as nobody.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

const std::string kOthers =
    RecordBytes("FIRST OTHER", TodayUtc(), 300, 3, 3) + RecordBytes("SECOND OTHER", TodayUtc(), 100, 1, 1);

struct RefusalCase {
  const char* name;
  mode_t folder;           // the game folder's mode
  mode_t users;            // DRAVLEN.USR's mode, 0 = no such file
  mode_t jackpot;          // JACKPOT.DVL's mode, 0 = no such file
  bool playFirst;          // a hand is played and the refusal comes with the save
  const char* reason;      // the line after the number
  std::string log;         // DRAVLEN.ERR afterwards, "" = it could not be written
  bool console = true;     // false: a null console, the lines on stderr
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::vector<RefusalCase> RefusalCases() {
  return {
      {"NewUserFileInAFolderItMayNotWrite", 0555, 0, 0, false, "DRAVLEN.USR: Permission denied", ""},
      {"NewUserFileOnStderr", 0555, 0, 0, false, "DRAVLEN.USR: Permission denied", "", false},
      {"ReadOnlyUserFile", 0555, 0444, 0, false, "DRAVLEN.USR: Permission denied", ""},
      {"NewJackpotInAFolderItMayNotWrite", 0555, 0666, 0, false, "JACKPOT.DVL: Permission denied", ""},
      // The folder writable: the log takes the reason after the guard's lines.
      {"ReadOnlyUserFileInAFolderItMayWrite", 0777, 0444, 0, false, "DRAVLEN.USR: Permission denied",
       ErrLog(70, UserFileLog) + "DRAVLEN.USR: Permission denied\r\n"},
      // Every file writable but the folder: the save cannot put a new jackpot
      // file in place. What was saved before the visit stays.
      {"SaveInAFolderItMayNotWrite", 0555, 0666, 0666, true, "JACKPOT.DVL: Permission denied", ""},
  };
}

class PermissionRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PermissionRefusalTest, EndsAtOnceNamingTheFile) {
  const RefusalCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  if (c.users != 0) {
    dir.Write("DRAVLEN.USR", kOthers);
    ASSERT_EQ(chmod(dir.PathOf("DRAVLEN.USR").c_str(), c.users), 0);
  }
  if (c.jackpot != 0) {
    dir.Write("JACKPOT.DVL", JackpotFile(20000));
    ASSERT_EQ(chmod(dir.PathOf("JACKPOT.DVL").c_str(), c.jackpot), 0);
  }
  const auto names = FilesIn(dir.Path());
  ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);

  // The retry time left at its 30 s.
  harness::RunOptions options = SocketNode(dir);
  options.unprivileged = true;
  options.console = c.console;
  harness::Program game(options);
  if (c.playFirst) {
    ASSERT_TRUE(PassTitle(game));
    ASSERT_TRUE(PlayHands(game, 1));
    ASSERT_TRUE(Press(game, "q"));
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(game.WaitForExit(10));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  chmod(dir.Path().c_str(), 0755);
  EXPECT_LT(seconds, 5) << "waited for a lock that is not there";
  EXPECT_EQ(game.ExitCode(), 0);

  if (c.console) {
    EXPECT_NE(game.ConsoleBytes().find("\r\nUNEXPECTED ERROR: # 70 \r\n" + std::string(c.reason) + "\r\n"),
              std::string::npos)
        << game.Describe();
    EXPECT_TRUE(game.ConsoleScreen().Find(c.reason).has_value()) << game.Describe();
  } else {
    EXPECT_NE(game.Output().find("\nUNEXPECTED ERROR: # 70 \n" + std::string(c.reason) + "\n"), std::string::npos)
        << game.Output();
  }
  EXPECT_EQ(game.CallerBytes().find("UNEXPECTED"), std::string::npos) << "the caller is told nothing of it";
  if (c.log.empty()) {
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
  } else {
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), c.log);
  }
  // Nothing saved before is lost, nothing new is left behind.
  if (c.users != 0) {
    EXPECT_EQ(dir.Read("DRAVLEN.USR"), kOthers);
  }
  if (c.jackpot != 0) {
    EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(20000));
  }
  std::set<std::string> after = FilesIn(dir.Path());
  after.erase("DRAVLEN.ERR");
  EXPECT_EQ(after, names);
}

INSTANTIATE_TEST_SUITE_P(Folders, PermissionRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
