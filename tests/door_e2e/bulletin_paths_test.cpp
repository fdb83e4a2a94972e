// What the configuration's bulletin paths may name: a device or FIFO (a
// sysop's /dev/null) is written through and stays what it is, a folder, a
// socket or a block device ends the farewell at once through its error log,
// and one of the game's own files is refused before anything is touched.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "tests/door_e2e/door_e2e.h"

namespace doore2e {
namespace {

const std::string kOther = RecordBytes("OTHER PLAYER", TodayUtc(), 900, 9, 9);

// Every regular file of the folder and its bytes.
std::map<std::string, std::string> Snapshot(const harness::WorkDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : FilesIn(dir.Path())) {
    struct stat st;
    if (stat(dir.PathOf(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[name] = dir.Read(name);
  }
  return files;
}

mode_t KindOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A character device like /dev/null, made in the folder where that is
// allowed (so no fault can ever touch the machine's own), else the real one,
// which only root could replace.
std::string NullDevice(const harness::WorkDir& dir) {
  const std::string path = dir.PathOf("null");
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return path;
  return "/dev/null";
}

// --- Devices, FIFOs and other things that are no regular file ----------------

enum class Answer { Yes, No, NoQuestion };

struct NodeCase {
  const char* name;
  // Makes the thing; gives the paths of configuration lines 4 and 5.
  std::function<std::pair<std::string, std::string>(const harness::WorkDir&)> make;
  Answer answer;
  int error;  // the farewell's error ending, 0 = none
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

std::pair<std::string, std::string> Fifo(const harness::WorkDir& dir) {
  EXPECT_EQ(mkfifo(dir.PathOf("TOPTEN.ANS").c_str(), 0644), 0);
  return {"TOPTEN.ANS", "TOPTEN.ASC"};
}

std::vector<NodeCase> NodeCases() {
  return {
      {"FifoWithoutReader", Fifo, Answer::Yes, 0},
      {"FifoWithReader", Fifo, Answer::No, 0},
      {"CharacterDevice",
       [](const harness::WorkDir& dir) { return std::pair{NullDevice(dir), std::string("TOPTEN.ASC")}; },
       Answer::Yes, 0},
      // A sysop's way of saying "no bulletins".
      {"BothOnOneNullDevice",
       [](const harness::WorkDir& dir) {
         const std::string null = NullDevice(dir);
         return std::pair{null, null};
       },
       Answer::Yes, 0},
      {"Folder",
       [](const harness::WorkDir& dir) {
         EXPECT_EQ(mkdir(dir.PathOf("TOPTEN.ANS").c_str(), 0755), 0);
         return std::pair{std::string("TOPTEN.ANS"), std::string("TOPTEN.ASC")};
       },
       Answer::NoQuestion, 64},
      {"Socket",
       [](const harness::WorkDir& dir) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         struct sockaddr_un address {};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.PathOf("TOPTEN.ASC").c_str());
         EXPECT_EQ(bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
         close(s);  // the socket file stays
         return std::pair{std::string("TOPTEN.ANS"), std::string("TOPTEN.ASC")};
       },
       Answer::NoQuestion, 64},
      {"BlockDevice",
       [](const harness::WorkDir& dir) {
         // Device number 0 is no device: nothing could ever be written to it.
         const bool made = mknod(dir.PathOf("TOPTEN.ASC").c_str(), S_IFBLK | 0644, makedev(0, 0)) == 0;
         if (!made) mkdir(dir.PathOf("TOPTEN.ASC").c_str(), 0755);  // unprivileged: the same refusal
         return std::pair{std::string("TOPTEN.ANS"), std::string("TOPTEN.ASC")};
       },
       Answer::NoQuestion, 64},
  };
}

class BulletinNodeTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(BulletinNodeTest, IsWrittenThroughOrRefusedAndTheVisitIsSaved) {
  const NodeCase& c = GetParam();
  harness::WorkDir dir;
  const auto [ansi, plain] = c.make(dir);
  const std::string ansiPath = dir.PathOf(ansi), plainPath = dir.PathOf(plain);
  const mode_t ansiKind = KindOf(ansiPath), plainKind = KindOf(plainPath);
  harness::ConfigLines lines;
  lines.ansiBulletin = ansi;
  lines.plainBulletin = plain;
  harness::WriteConfig(dir, lines);
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  dir.Write("DRAVLEN.USR", kOther);
  dir.Write("JACKPOT.DVL", JackpotFile(20000));
  int reader = -1;
  if (std::string(c.name) == "FifoWithReader") reader = open(ansiPath.c_str(), O_RDONLY | O_NONBLOCK);

  harness::Program game(SocketNode(dir));
  ASSERT_TRUE(PassTitle(game));
  ASSERT_TRUE(PlayHands(game, 1));
  const std::string credits = CreditsShown(game);
  ASSERT_TRUE(Press(game, "q"));
  const auto quit = std::chrono::steady_clock::now();
  if (c.answer != Answer::NoQuestion) {
    ASSERT_TRUE(game.WaitForText(Side::Caller, 19, 63, "(Y/N)"));
    ASSERT_TRUE(Press(game, c.answer == Answer::Yes ? "y" : "n"));
  }
  if (c.answer == Answer::Yes) {
    ASSERT_TRUE(game.WaitForTextAnywhere(Side::Caller, "Press <ANY KEY> to continue..."));
    ASSERT_TRUE(Press(game, "x"));
  }
  ASSERT_TRUE(game.WaitForExit(10));
  EXPECT_EQ(game.ExitCode(), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count(), 8)
      << "the farewell waited on something that cannot succeed";

  // Still what the sysop made.
  if (ansiKind != 0) {
    EXPECT_EQ(KindOf(ansiPath), ansiKind);
  }
  if (plainKind != 0) {
    EXPECT_EQ(KindOf(plainPath), plainKind);
  }
  // The visit saved, the other player untouched.
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(20001));
  const std::string users = dir.Read("DRAVLEN.USR");
  EXPECT_EQ(users.substr(0, 73), kOther);
  const auto mine = RecordsNamed(users, "JOHN DOE");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].handsToday, 1);
  EXPECT_EQ(std::to_string(mine[0].money), credits);
  const std::string bulletin = AnsiBulletinFor(TopTen(Records(users)), TodayUtc());

  if (c.error != 0) {
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(c.error, BulletinsLog));
    EXPECT_NE(game.ConsoleBytes().find("UNEXPECTED ERROR: # " + std::to_string(c.error) + " \r\n"),
              std::string::npos);
    EXPECT_EQ(game.CallerBytes().find("Thank you for playing"), std::string::npos);
  } else {
    EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
    EXPECT_NE(game.CallerBytes().find("Thank you for playing"), std::string::npos);
  }
  if (c.answer == Answer::Yes) {
    // The list just built, whatever the file gives back.
    EXPECT_NE(game.CallerBytes().find(bulletin), std::string::npos) << game.Describe();
  }
  if (reader >= 0) {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(got, bulletin);
  }
  // No temporary left beside the bulletins.
  for (const std::string& name : FilesIn(dir.Path())) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(Paths, BulletinNodeTest, ::testing::ValuesIn(NodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The game's own files named as bulletins ----------------------------------

struct OwnFileCase {
  const char* name;
  std::function<void(const harness::WorkDir&, harness::ConfigLines&)> configure;
  std::vector<std::string> extraArgs;
  std::vector<std::string> message;  // the lines before the last, which is always the same
  bool console = true;   // false: a null console, the lines on stderr
  bool rendered = false;  // the rows of the sysop's screen are checked too
};

void PrintTo(const OwnFileCase& c, std::ostream* os) { *os << c.name; }

std::vector<OwnFileCase> OwnFileCases() {
  return {
      {"AnsiIsTheUserFile", [](const harness::WorkDir&, harness::ConfigLines& l) { l.ansiBulletin = "DRAVLEN.USR"; },
       {}, {"Line 4 of your config file, the ANSI bulletin DRAVLEN.USR,", "is the user file DRAVLEN.USR!"}, true, true},
      {"PlainIsTheJackpotFile",
       [](const harness::WorkDir&, harness::ConfigLines& l) { l.plainBulletin = "JACKPOT.DVL"; }, {},
       {"Line 5 of your config file, the plain bulletin JACKPOT.DVL,", "is the jackpot file JACKPOT.DVL!"}},
      {"AnsiIsTheUserFileOnStderr",
       [](const harness::WorkDir&, harness::ConfigLines& l) { l.ansiBulletin = "DRAVLEN.USR"; }, {},
       {"Line 4 of your config file, the ANSI bulletin DRAVLEN.USR,", "is the user file DRAVLEN.USR!"}, false},
      // The game finds its own files whatever the case of their names.
      {"AnsiIsTheUserFileInLowerCase",
       [](const harness::WorkDir&, harness::ConfigLines& l) { l.ansiBulletin = "dravlen.usr"; }, {},
       {"Line 4 of your config file, the ANSI bulletin dravlen.usr,", "is the user file DRAVLEN.USR!"}},
      {"PlainIsTheErrorLogNotYetWritten",
       [](const harness::WorkDir&, harness::ConfigLines& l) { l.plainBulletin = "./Dravlen.Err"; }, {},
       {"Line 5 of your config file, the plain bulletin ./Dravlen.Err,", "is the error log DRAVLEN.ERR!"}},
      {"AnsiIsTheInstructionsByFullPath",
       [](const harness::WorkDir& dir, harness::ConfigLines& l) { l.ansiBulletin = dir.PathOf("PLAYER.DOC"); }, {},
       {"PLAYER.DOC,", "is the instructions PLAYER.DOC!"}},
      {"PlainIsTheConfiguration",
       [](const harness::WorkDir&, harness::ConfigLines& l) { l.plainBulletin = "DRAVLEN.CFG"; }, {},
       {"Line 5 of your config file, the plain bulletin DRAVLEN.CFG,", "is the configuration file DRAVLEN.CFG!"}},
      {"AnsiIsTheNodesDropfile",
       [](const harness::WorkDir& dir, harness::ConfigLines& l) {
         harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {}, "NODE1/DOOR.SYS");
         l.ansiBulletin = "NODE1/DOOR.SYS";
       },
       {"-D", "NODE1/DOOR.SYS"},
       {"Line 4 of your config file, the ANSI bulletin NODE1/DOOR.SYS,", "is the dropfile NODE1/DOOR.SYS!"}},
      {"AnsiIsALinkToTheUserFile",
       [](const harness::WorkDir& dir, harness::ConfigLines& l) {
         EXPECT_EQ(symlink("DRAVLEN.USR", dir.PathOf("top.ans").c_str()), 0);
         l.ansiBulletin = "top.ans";
       },
       {}, {"Line 4 of your config file, the ANSI bulletin top.ans,", "is the user file DRAVLEN.USR!"}},
  };
}

class OwnFileAsBulletinTest : public ::testing::TestWithParam<OwnFileCase> {};

TEST_P(OwnFileAsBulletinTest, IsRefusedBeforeAnythingIsTouched) {
  const OwnFileCase& c = GetParam();
  harness::WorkDir dir;
  harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
  dir.Write("DRAVLEN.USR", kOther);
  dir.Write("JACKPOT.DVL", JackpotFile(20000));
  dir.Write("PLAYER.DOC", "How to play.\r\n");
  harness::ConfigLines lines;
  c.configure(dir, lines);
  harness::WriteConfig(dir, lines);
  const auto before = Snapshot(dir);
  const auto names = FilesIn(dir.Path());

  harness::RunOptions options = SocketNode(dir);
  options.args.insert(options.args.begin() + 1, c.extraArgs.begin(), c.extraArgs.end());
  options.console = c.console;
  harness::Program game(options);
  ASSERT_TRUE(game.WaitForExit(10));
  EXPECT_EQ(game.ExitCode(), 0);

  std::vector<std::string> shown = c.message;
  shown.push_back("Give each bulletin a file of its own.  Nothing was changed.");
  std::string text;
  for (const std::string& line : shown) text += line + (c.console ? "\r\n" : "\n");
  if (c.console) {
    EXPECT_NE(game.ConsoleBytes().find(text), std::string::npos) << game.Describe();
  } else {
    EXPECT_NE(game.Output().find(text), std::string::npos) << game.Describe();
  }
  if (c.rendered) {
    // Each line on a row of its own, none cut at the 80th column.
    const harness::Screen& screen = game.ConsoleScreen();
    const auto first = screen.Find(shown[0]);
    ASSERT_TRUE(first.has_value()) << screen.Dump();
    EXPECT_EQ(first->col, 1);
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_TRUE(screen.RowIs(first->row + static_cast<int>(i), shown[i]));
  }
  EXPECT_EQ(game.CallerBytes(), "") << "the caller saw something before the title";
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_EQ(FilesIn(dir.Path()), names);
}

INSTANTIATE_TEST_SUITE_P(Paths, OwnFileAsBulletinTest, ::testing::ValuesIn(OwnFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doore2e
