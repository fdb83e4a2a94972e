// The files layer against a real file system: share locks between processes,
// the recheck after a rename, whole-file replacement, the errno table and the
// fault injector.
#include "platform/errors.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// A fresh, empty working directory for each test; the game's own files are
// looked up in the working directory.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dravlen-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char* old = getcwd(nullptr, 0);
    oldCwd_ = old;
    std::free(old);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    InjectFileFault(0, 0);
  }
  void TearDown() override {
    InjectFileFault(0, 0);
    SetBeforeLockHook(nullptr);
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  static void Write(const std::string& name, const std::string& content, mode_t mode = 0644) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    ASSERT_EQ(chmod(name.c_str(), mode), 0);
  }
  static std::string Read(const std::string& name) {
    std::string content;
    EXPECT_EQ(ReadWholeFile(name, Share::DenyNone, content), 0) << name;
    return content;
  }
  // Every name in the working directory, hidden ones included.
  static std::set<std::string> Entries() {
    std::set<std::string> names;
    DIR* d = opendir(".");
    while (struct dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
  }

  std::string dir_;
  std::string oldCwd_;
};

// ---------------------------------------------------------------------------
// Share modes

struct ShareCase {
  const char* name;
  Share holder;
  Access holderAccess;
  Share opener;
  Access openerAccess;
  int expected;
};

class ShareModeTest : public FilesTest, public ::testing::WithParamInterface<ShareCase> {};

// OFD locks conflict between two opens of one file even inside one process, so
// the whole table of share modes can be run here.
TEST_P(ShareModeTest, SecondOpenMeetsTheFirstOnesLock) {
  const ShareCase& c = GetParam();
  Write("JACKPOT.DVL", " 10000 \r\n");
  File first, second;
  ASSERT_EQ(FileOpen(first, "JACKPOT.DVL", c.holderAccess, c.holder, false), 0);
  EXPECT_EQ(FileOpen(second, "JACKPOT.DVL", c.openerAccess, c.opener, false), c.expected);
  if (c.expected != 0) {
    EXPECT_EQ(second.fd, -1);
  }
  FileClose(second);
  FileClose(first);
  // Once the holder is gone every mode can be had.
  EXPECT_EQ(FileOpen(second, "JACKPOT.DVL", c.openerAccess, c.opener, false), 0);
  FileClose(second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShareModeTest,
    ::testing::Values(
        ShareCase{"NoneThenNone", Share::DenyNone, Access::ReadWrite, Share::DenyNone, Access::ReadWrite, 0},
        ShareCase{"NoneThenDenyWrite", Share::DenyNone, Access::ReadWrite, Share::DenyWrite, Access::Read, 0},
        ShareCase{"NoneThenExclusive", Share::DenyNone, Access::Read, Share::Exclusive, Access::ReadWrite, 0},
        ShareCase{"DenyWriteThenNone", Share::DenyWrite, Access::Read, Share::DenyNone, Access::ReadWrite, 0},
        ShareCase{"DenyWriteThenDenyWrite", Share::DenyWrite, Access::Read, Share::DenyWrite, Access::Read, 0},
        ShareCase{"DenyWriteThenExclusive", Share::DenyWrite, Access::Read, Share::Exclusive, Access::ReadWrite, 70},
        ShareCase{"ExclusiveThenNone", Share::Exclusive, Access::ReadWrite, Share::DenyNone, Access::Read, 0},
        ShareCase{"ExclusiveThenDenyWrite", Share::Exclusive, Access::ReadWrite, Share::DenyWrite, Access::Read, 70},
        ShareCase{"ExclusiveThenExclusive", Share::Exclusive, Access::ReadWrite, Share::Exclusive, Access::ReadWrite, 70},
        ShareCase{"ExclusiveReadThenDenyWrite", Share::Exclusive, Access::Read, Share::DenyWrite, Access::Read, 70}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// Another node (a second process) holds the file exclusively: the open fails
// at once with 70, and succeeds as soon as the holder lets go.
TEST_F(FilesTest, ExclusiveLockOfAnotherProcessGives70UntilReleased) {
  Write("DRAVLEN.USR", std::string(73, 'x'));
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    File held;
    char c = FileOpen(held, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, false) == 0 ? 'L' : 'E';
    if (write(locked[1], &c, 1) != 1) _exit(2);
    if (read(release[0], &c, 1) != 1) _exit(3);
    FileClose(held);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');

  File mine;
  EXPECT_EQ(FileOpen(mine, "DRAVLEN.USR", Access::ReadWrite, Share::DenyWrite, false), ErrPermissionDenied);
  std::string content;
  EXPECT_EQ(ReadWholeFile("DRAVLEN.USR", Share::DenyWrite, content), ErrPermissionDenied);
  EXPECT_EQ(ReadWholeFile("DRAVLEN.USR", Share::DenyNone, content), 0);  // deny-none takes no lock

  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FileOpen(mine, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, false), 0);
  long long length = 0;
  EXPECT_EQ(FileLength(mine, length), 0);
  EXPECT_EQ(length, 73);
  FileClose(mine);
}

// Between the open and the lock another node renames a new file into place:
// the lock must end up on the file now at the path, not on the unlinked one.
TEST_F(FilesTest, LockOnAFileRenamedAwayIsTakenAgainOnTheNewFile) {
  Write("JACKPOT.DVL", " 10000 \r\n");
  Write("new-jackpot", " 12345 \r\n");
  static int renames;
  renames = 0;
  SetBeforeLockHook([](const std::string& path) {
    if (renames++ == 0) {
      ASSERT_EQ(rename("new-jackpot", path.c_str()), 0);
    }
  });
  File file;
  ASSERT_EQ(FileOpen(file, "JACKPOT.DVL", Access::ReadWrite, Share::Exclusive, false), 0);
  std::string content;
  EXPECT_EQ(FileReadAll(file, content), 0);
  EXPECT_EQ(content, " 12345 \r\n");
  EXPECT_EQ(renames, 2);  // opened twice
  struct stat byFd, byName;
  ASSERT_EQ(fstat(file.fd, &byFd), 0);
  ASSERT_EQ(stat("JACKPOT.DVL", &byName), 0);
  EXPECT_EQ(byFd.st_ino, byName.st_ino);
  FileClose(file);

  // The same holds for a whole-file read.
  Write("new-jackpot", " 777 \r\n");
  renames = 0;
  EXPECT_EQ(ReadWholeFile("JACKPOT.DVL", Share::DenyWrite, content), 0);
  EXPECT_EQ(content, " 777 \r\n");
}

// ---------------------------------------------------------------------------
// Finding the game's files

TEST_F(FilesTest, GameFileIsFoundWhateverTheCaseOfItsName) {
  EXPECT_EQ(GameFilePath("DRAVLEN.USR"), "DRAVLEN.USR");  // none yet: created upper case
  Write("dravlen.usr", "");
  Write("Jackpot.Dvl", "");
  EXPECT_EQ(GameFilePath("DRAVLEN.USR"), "dravlen.usr");
  EXPECT_EQ(GameFilePath("JACKPOT.DVL"), "Jackpot.Dvl");
  Write("DRAVLEN.USR", "");
  EXPECT_EQ(GameFilePath("DRAVLEN.USR"), "DRAVLEN.USR");  // an exact match wins
  EXPECT_EQ(GameFilePath("sub/DRAVLEN.USR"), "sub/DRAVLEN.USR");  // paths are taken as written
}

TEST_F(FilesTest, CreatedFileIsEmptyAndReadsPastItsEndGive62) {
  File file;
  EXPECT_EQ(FileOpen(file, "DRAVLEN.USR", Access::ReadWrite, Share::DenyNone, false), ErrFileNotFound);
  ASSERT_EQ(FileOpen(file, "DRAVLEN.USR", Access::ReadWrite, Share::DenyNone, true), 0);
  long long length = -1;
  EXPECT_EQ(FileLength(file, length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(FileWriteAt(file, 73, "ab", 2), 0);
  char buffer[3] = {};
  EXPECT_EQ(FileReadAt(file, 73, buffer, 2), 0);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(FileReadAt(file, 74, buffer, 2), ErrPastEnd);
  EXPECT_EQ(FileSync(file), 0);
  EXPECT_EQ(FileClose(file), 0);
  EXPECT_EQ(file.fd, -1);
}

// ---------------------------------------------------------------------------
// Whole-file replacement

TEST_F(FilesTest, ReplaceKeepsTheModeAndTheNameAsFound) {
  Write("dravlen.err", "old\r\n", 0640);
  ASSERT_EQ(ReplaceFile(GameFilePath("DRAVLEN.ERR"), "UNEXPECTED ERROR: # 62 \r\n"), 0);
  EXPECT_EQ(Entries(), (std::set<std::string>{"dravlen.err"}));  // no second file, no temporary
  EXPECT_EQ(Read("dravlen.err"), "UNEXPECTED ERROR: # 62 \r\n");
  struct stat st;
  ASSERT_EQ(stat("dravlen.err", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplaceGivesANewFileTheUmaskMode) {
  mode_t old = umask(027);
  int result = ReplaceFile("BULLETIN.ANS", "top ten");
  umask(old);
  ASSERT_EQ(result, 0);
  struct stat st;
  ASSERT_EQ(stat("BULLETIN.ANS", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // not mkstemp's 0600
  EXPECT_EQ(Read("BULLETIN.ANS"), "top ten");
  EXPECT_EQ(Entries(), (std::set<std::string>{"BULLETIN.ANS"}));
}

TEST_F(FilesTest, ReplaceThroughASymbolicLinkKeepsTheLink) {
  ASSERT_EQ(mkdir("bbs", 0755), 0);
  Write("bbs/top.asc", "old", 0664);
  ASSERT_EQ(symlink("bbs/top.asc", "TOP.ASC"), 0);
  ASSERT_EQ(ReplaceFile("TOP.ASC", "new"), 0);
  struct stat st;
  ASSERT_EQ(lstat("TOP.ASC", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read("bbs/top.asc"), "new");
}

// Something that is not a regular file at the path: a device or FIFO is
// written through and stays what it was; anything else is refused at once.
enum class Node { NullDevice, FifoWithoutReader, FifoWithReader, Folder, Socket, BlockDevice };

struct NodeCase {
  const char* name;
  Node node;
  int expected;
  mode_t kind;  // what the path still is afterwards
};

class ReplaceNodeTest : public FilesTest, public ::testing::WithParamInterface<NodeCase> {};

// A character device like /dev/null: our own where we may make one (so no
// fault here can ever touch the machine's), else the real one, which only
// root could replace.
std::string NullDevice() {
  if (mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0) return "null";
  return "/dev/null";
}

TEST_P(ReplaceNodeTest, IsWrittenThroughOrRefusedButNeverReplaced) {
  const NodeCase& c = GetParam();
  std::string path = "TOP.ANS";
  int reader = -1, listener = -1;
  switch (c.node) {
    case Node::NullDevice:
      path = NullDevice();
      break;
    case Node::FifoWithoutReader:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Node::FifoWithReader:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      break;
    case Node::Folder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
    case Node::Socket: {
      listener = socket(AF_UNIX, SOCK_STREAM, 0);
      struct sockaddr_un address {};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
      break;
    }
    case Node::BlockDevice:
      // Device number 0 is no device: nothing could ever be written to it.
      if (mknod(path.c_str(), S_IFBLK | 0644, makedev(0, 0)) != 0) GTEST_SKIP() << "no mknod here";
      break;
  }
  // Through a symbolic link the same.
  ASSERT_EQ(symlink(path.c_str(), "LINK.ANS"), 0);
  for (const char* name : {path.c_str(), "LINK.ANS"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReplaceFile(name, "top ten\r\n"), c.expected);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    if (reader >= 0) {
      char buffer[64] = {};
      EXPECT_EQ(read(reader, buffer, sizeof buffer), 9);
      EXPECT_EQ(std::string(buffer), "top ten\r\n");
    }
  }
  EXPECT_EQ(Entries().size(), path[0] == '/' ? 1u : 2u) << "a temporary was left";
  if (reader >= 0) close(reader);
  if (listener >= 0) close(listener);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ReplaceNodeTest,
    ::testing::Values(NodeCase{"NullDevice", Node::NullDevice, 0, S_IFCHR},
                      NodeCase{"FifoWithoutReader", Node::FifoWithoutReader, 0, S_IFIFO},
                      NodeCase{"FifoWithReader", Node::FifoWithReader, 0, S_IFIFO},
                      NodeCase{"Folder", Node::Folder, ErrBadFileName, S_IFDIR},
                      NodeCase{"Socket", Node::Socket, ErrBadFileName, S_IFSOCK},
                      NodeCase{"BlockDevice", Node::BlockDevice, ErrBadFileName, S_IFBLK}),
    [](const ::testing::TestParamInfo<NodeCase>& info) { return std::string(info.param.name); });

// A writer killed mid-write leaves its temporary; the next replacement of the
// same file removes it, but never one whose writer still holds its lock, nor
// anything that only looks like one.
TEST_F(FilesTest, ReplaceRemovesDeadWritersTemporariesOnly) {
  Write("JACKPOT.DVL", " 10000 \r\n");
  Write(".JACKPOT.DVL.dead01", " 1");
  Write(".JACKPOT.DVL.Dead02", "", 0600);
  Write(".JACKPOT.DVL.live01", " 2");
  Write(".TOPTEN.ANS.dead03", "x");  // another file's: its own replacement clears it
  Write(".JACKPOT.DVL.short", "x");
  Write(".JACKPOT.DVL.toolong7", "x");
  Write("JACKPOT.DVL.dead04", "x");
  // A live writer, as a node in the middle of its write holds it.
  const int live = open(".JACKPOT.DVL.live01", O_RDWR);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(live, F_OFD_SETLK, &lock), 0);

  ASSERT_EQ(ReplaceFile("JACKPOT.DVL", " 10005 \r\n"), 0);
  EXPECT_EQ(Read("JACKPOT.DVL"), " 10005 \r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"JACKPOT.DVL", ".JACKPOT.DVL.live01", ".TOPTEN.ANS.dead03",
                                              ".JACKPOT.DVL.short", ".JACKPOT.DVL.toolong7", "JACKPOT.DVL.dead04"}));
  close(live);
  // Its writer gone, the next replacement takes it away too.
  ASSERT_EQ(ReplaceFile("JACKPOT.DVL", " 10006 \r\n"), 0);
  EXPECT_EQ(Entries().count(".JACKPOT.DVL.live01"), 0u);
}

// The writer's own temporary is locked while it is written: replacements of
// the same file by another process meanwhile leave it, and every write ends
// in place.
TEST_F(FilesTest, AWritersTemporaryIsLockedUntilItsRename) {
  Write("JACKPOT.DVL", " 10000 \r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < 100; ++i)
      if (ReplaceFile("JACKPOT.DVL", std::string(1 << 16, '7')) != 0) _exit(1);
    _exit(0);
  }
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ReplaceFile("JACKPOT.DVL", " 1 \r\n"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer lost its temporary";
  EXPECT_EQ(Entries(), (std::set<std::string>{"JACKPOT.DVL"}));
}

// What the guards learn of the last failure: the errno, the path, and whether
// it was the taking of a lock.
TEST_F(FilesTest, TheLastFailureTellsALockFromARefusal) {
  Write("DRAVLEN.USR", std::string(73, 'x'));
  File held, mine;
  ASSERT_EQ(FileOpen(held, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, false), 0);
  EXPECT_EQ(FileOpen(mine, "DRAVLEN.USR", Access::Read, Share::DenyWrite, false), ErrPermissionDenied);
  EXPECT_TRUE(LastFileFailure().TakingLock);
  EXPECT_EQ(LastFileFailure().Path, "DRAVLEN.USR");
  FileClose(held);

  InjectFileFault(1, EACCES);
  EXPECT_EQ(FileOpen(mine, "DRAVLEN.USR", Access::Read, Share::DenyWrite, false), ErrPermissionDenied);
  EXPECT_FALSE(LastFileFailure().TakingLock);
  EXPECT_EQ(LastFileFailure().Errno, EACCES);
  EXPECT_EQ(LastFileFailure().Path, "DRAVLEN.USR");

  EXPECT_EQ(ReplaceFile("nodir/TOP.ASC", "x"), ErrPathNotFound);
  EXPECT_EQ(LastFileFailure().Errno, ENOENT);
  EXPECT_EQ(LastFileFailure().Path, "nodir/TOP.ASC") << "named as the caller named it, not the temporary";

  // A call that succeeds forgets the failure before it.
  ASSERT_EQ(FileOpen(mine, "DRAVLEN.USR", Access::Read, Share::DenyWrite, false), 0);
  EXPECT_EQ(LastFileFailure().Errno, 0);
  EXPECT_EQ(LastFileFailure().Path, "");
  FileClose(mine);

  EXPECT_TRUE(IsPermissionRefusal(EACCES));
  EXPECT_TRUE(IsPermissionRefusal(EPERM));
  EXPECT_TRUE(IsPermissionRefusal(EROFS));
  EXPECT_FALSE(IsPermissionRefusal(EAGAIN));
  EXPECT_EQ(SystemReason(EACCES), "Permission denied");
}

// One file under two names: the same inode where both exist, else the same
// place, names compared without regard to case in the working directory.
TEST_F(FilesTest, NamesSameFileByInodeOrByPlace) {
  ASSERT_EQ(mkdir("bbs", 0755), 0);
  Write("DRAVLEN.USR", "x");
  Write("bbs/top.ans", "x");
  Write("bbs/JACKPOT.DVL", "x");
  ASSERT_EQ(link("DRAVLEN.USR", "bbs/hard.usr"), 0);
  ASSERT_EQ(symlink("../DRAVLEN.USR", "bbs/soft.usr"), 0);
  const std::string here = dir_;
  struct {
    const char* a;
    std::string b;
    bool same;
  } const cases[] = {
      {"DRAVLEN.USR", "DRAVLEN.USR", true},
      {"DRAVLEN.USR", "./DRAVLEN.USR", true},
      {"DRAVLEN.USR", here + "/DRAVLEN.USR", true},
      {"DRAVLEN.USR", "bbs/hard.usr", true},
      {"DRAVLEN.USR", "bbs/soft.usr", true},
      {"DRAVLEN.USR", "bbs/top.ans", false},
      {"JACKPOT.DVL", "bbs/JACKPOT.DVL", false},  // one missing, elsewhere
      {"JACKPOT.DVL", "jackpot.dvl", true},       // both missing, here
      {"DRAVLEN.ERR", "bbs/../dravlen.err", true},
      {"bbs/NEW.ANS", "bbs/new.ans", false},      // case counts outside the working directory
      {"bbs/NEW.ANS", "bbs/NEW.ANS", true},
      {"/dev/null", "/dev/null", true},
      {"/dev/null", "DRAVLEN.USR", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesSameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
}

// A write that fails half-way (the file-size limit stands in for a full disk)
// leaves the old file whole and no temporary behind.
TEST_F(FilesTest, FailedReplaceLeavesTheOldFileAndNoTemporary) {
  Write("JACKPOT.DVL", " 10000 \r\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(ReplaceFile("JACKPOT.DVL", std::string(100000, '9')));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ErrDiskFull);
  EXPECT_EQ(Entries(), (std::set<std::string>{"JACKPOT.DVL"}));
  EXPECT_EQ(Read("JACKPOT.DVL"), " 10000 \r\n");
}

// ---------------------------------------------------------------------------
// Errors

struct ErrnoCase {
  int err;
  int expected;
};

TEST(ErrnoTable, EachErrnoGivesItsErrorNumber) {
  const ErrnoCase table[] = {
      {ENOENT, 53},   {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},   {EROFS, 70},
      {EAGAIN, 70},   {EWOULDBLOCK, 70},           {ENOSPC, 61},  {EDQUOT, 61},
      {EIO, 57},      {ESTALE, 57},  {EMFILE, 67}, {ENFILE, 67},  {ENAMETOOLONG, 64},
      {EISDIR, 75},   {EBUSY, 75},   {ETXTBSY, 75}, {EBADF, 52},  {0, 0},
      {EHWPOISON, 57},  // anything unforeseen is a device fault
  };
  for (const ErrnoCase& c : table) EXPECT_EQ(ErrorFromErrno(c.err), c.expected) << "errno " << c.err;
}

// The real calls on a real tree: a missing directory is 76, a missing file 53.
TEST_F(FilesTest, FailingOpensGiveTheirErrorNumbers) {
  ASSERT_EQ(mkdir("somedir", 0755), 0);
  Write("plain", "x");
  struct Case {
    const char* path;
    bool create;
    int expected;
  } cases[] = {
      {"MISSING.USR", false, 53},
      {"nodir/MISSING.USR", false, 76},
      {"nodir/NEW.USR", true, 76},
      {"plain/child", false, 76},
      {"somedir", false, 75},
      {"somedir", true, 75},
      {"", false, 53},
  };
  for (const Case& c : cases) {
    File file;
    EXPECT_EQ(FileOpen(file, c.path, Access::Read, Share::DenyWrite, c.create), c.expected) << c.path;
    EXPECT_EQ(file.fd, -1);
  }
  std::string name(300, 'N');
  File file;
  EXPECT_EQ(FileOpen(file, name, Access::Read, Share::DenyNone, false), 64);
  EXPECT_EQ(ReplaceFile("nodir/TOP.ASC", "x"), 76);
  // A folder can never take a file's contents: no error the guards repeat.
  EXPECT_EQ(ReplaceFile("somedir", "x"), 64);
  EXPECT_EQ(ErrorFromErrno(ENOENT, "nodir/X"), 76);
  EXPECT_EQ(ErrorFromErrno(ENOENT, "X"), 53);
}

TEST_F(FilesTest, UnreadableFileGives70) {
  Write("DRAVLEN.USR", "x", 0000);
  ASSERT_EQ(chmod(".", 0777), 0);
  EXPECT_EXIT(
      {
        // root reads every file: become nobody to meet the file's mode
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
        std::string content;
        std::_Exit(ReadWholeFile("DRAVLEN.USR", Share::DenyNone, content));
      },
      ::testing::ExitedWithCode(70), "");
}

struct FaultCase {
  int err;
  int expected;
};

class FaultInjectionTest : public FilesTest, public ::testing::WithParamInterface<FaultCase> {};

// The injector counts every file call and fails only the chosen one, once.
TEST_P(FaultInjectionTest, NthCallFailsWithTheChosenErrno) {
  const FaultCase& c = GetParam();
  Write("DRAVLEN.USR", std::string(146, 'r'));
  InjectFileFault(3, c.err);
  File file;
  char record[73];
  EXPECT_EQ(FileOpen(file, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, false), 0);  // 1
  EXPECT_EQ(FileReadAt(file, 0, record, 73), 0);                                              // 2
  EXPECT_EQ(FileWriteAt(file, 73, record, 73), c.expected);                                   // 3
  EXPECT_EQ(FileWriteAt(file, 73, record, 73), 0);                                            // 4
  EXPECT_EQ(FileClose(file), 0);

  InjectFileFault(1, c.err);
  std::string content;
  EXPECT_EQ(ReadWholeFile("DRAVLEN.USR", Share::DenyWrite, content), c.expected);
  InjectFileFault(1, c.err);
  EXPECT_EQ(ReplaceFile("JACKPOT.DVL", " 1 "), c.expected);
  EXPECT_FALSE(PathExists("JACKPOT.DVL"));
  InjectFileFault(2, c.err);
  EXPECT_EQ(ReplaceFile("JACKPOT.DVL", " 1 "), 0);
  EXPECT_EQ(ReadWholeFile("JACKPOT.DVL", Share::DenyWrite, content), c.expected);
  InjectFileFault(0, 0);
  EXPECT_EQ(ReadWholeFile("JACKPOT.DVL", Share::DenyWrite, content), 0);
}

INSTANTIATE_TEST_SUITE_P(Errors, FaultInjectionTest,
                         ::testing::Values(FaultCase{EIO, 57}, FaultCase{ENOSPC, 61}, FaultCase{ENOENT, 53},
                                           FaultCase{EAGAIN, 70}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return "errno" + std::to_string(info.param.err);
                         });

// ---------------------------------------------------------------------------
// Lines

TEST(SplitLines, AnyLineEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"a\r\r\n", {"a", ""}},
      {" padded \t\r\n", {" padded \t"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << ::testing::PrintToString(c.text);
}

}  // namespace
