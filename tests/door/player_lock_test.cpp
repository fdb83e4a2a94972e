// The lock named after the player: a byte far beyond the records of
// DRAVLEN.USR, so it stands in the way of the same player's second visit and
// of nothing else.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "game/door/error_guard.h"
#include "game/door/user_file.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::RecordBytes;

class PlayerLock : public DoorTest {
 protected:
  // FileLockName on the user file: 0, 1 when another open holds the name, or
  // the error number + 100.
  int Lock(File& file, unsigned long long key) {
    bool elsewhere = false;
    const int error = FileLockName(file, "DRAVLEN.USR", key, elsewhere);
    if (error != 0) return error + 100;
    return elsewhere ? 1 : 0;
  }
};

TEST_F(PlayerLock, OneHolderPerNameAndNoneInTheWayOfTheRecords) {
  File first, same, other;
  ASSERT_EQ(Lock(first, 42), 0);
  EXPECT_TRUE(dir.Exists("DRAVLEN.USR")) << "made when missing";
  EXPECT_EQ(Lock(same, 42), 1) << "a second open of the file holds the same name";
  EXPECT_LT(same.fd, 0);
  EXPECT_EQ(Lock(other, 43), 0) << "another name";
  // The passes over the records go on beside both name locks.
  File records;
  ASSERT_EQ(FileOpen(records, "DRAVLEN.USR", Access::ReadWrite, Share::Exclusive, true), 0);
  const std::string record = RecordBytes("JOHN DOE", "01-01-2030", 5);
  EXPECT_EQ(FileWriteAt(records, 0, record.data(), record.size()), 0);
  EXPECT_EQ(FileClose(records), 0);
  // Freed when its file closes.
  EXPECT_EQ(FileClose(first), 0);
  EXPECT_EQ(Lock(same, 42), 0);
  EXPECT_EQ(FileClose(same), 0);
  EXPECT_EQ(FileClose(other), 0);
  // The highest key is still a byte of its own.
  File top, next;
  ASSERT_EQ(Lock(top, (1ULL << 62) - 1), 0);
  EXPECT_EQ(Lock(next, (1ULL << 62) - 2), 0);
  FileClose(top);
  FileClose(next);
}

// A lock over the whole file (an older program's, or a sysop's tool) is a
// sharing conflict to wait for, never taken for another visit.
TEST_F(PlayerLock, AWholeFileLockIsASharingConflict) {
  const int fd = open("DRAVLEN.USR", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &whole), 0);
  File file;
  EXPECT_EQ(Lock(file, 42), 100 + 70);
  close(fd);
  EXPECT_EQ(Lock(file, 42), 0);
  FileClose(file);
}

// Under the user file's guard, as LockPlayer takes the lock: a whole-file
// lock another program holds is waited out (the failure is the taking of a
// lock), while a refusal by permissions ends at once with the file and the
// system's reason.
TEST_F(PlayerLock, ALockHeldElsewhereIsWaitedOutAndARefusalEndsAtOnce) {
  setenv("DRAVLEN_RETRY_SECONDS", "10", 1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open("DRAVLEN.USR", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &whole) != 0) std::_Exit(1);
    if (write(ready[1], "x", 1) != 1) std::_Exit(1);
    usleep(300000);
    std::_Exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  File file;
  EXPECT_EQ(Lock(file, 42), 100 + 70);
  EXPECT_TRUE(LastFileFailure().TakingLock);
  EXPECT_EQ(LastFileFailure().Path, "DRAVLEN.USR");
  EXPECT_FALSE(LastFailureRefusedByPermissions());
  {
    ErrorGuard guard(GuardKind::UserFile);
    bool elsewhere = false;
    int attempts = 0;
    GuardedStep([&] {
      ++attempts;
      return FileLockName(file, "DRAVLEN.USR", 42, elsewhere);
    });
    EXPECT_GT(attempts, 1);
    EXPECT_FALSE(elsewhere);
    EXPECT_GE(file.fd, 0);
  }
  FileClose(file);
  waitpid(holder, nullptr, 0);

  setenv("DRAVLEN_RETRY_SECONDS", "30", 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        ErrorGuard guard(GuardKind::UserFile);
        bool elsewhere = false;
        GuardedStep([&] {
          InjectFileFault(1, EACCES);
          return FileLockName(file, "DRAVLEN.USR", 42, elsewhere);
        });
        std::_Exit(9);
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 70 \n+DRAVLEN.USR: Permission denied\n");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"),
            doortest::ErrLog(70, doortest::UserFileLinesOfLog) + "DRAVLEN.USR: Permission denied\r\n");
}

// "carol " and "CAROL" are one player: the second is turned away with the
// message, before anything is read; a different name is not.
TEST_F(PlayerLock, NamesThatMatchShareOneLock) {
  Drop.UserName = "CAROL";
  LockPlayer();
  Drop.UserName = "carol ";
  EXPECT_EXIT(LockPlayer(), ::testing::ExitedWithCode(0), "carol is already playing on another node\\.");
  Drop.UserName = "CAROLINE";
  EXPECT_EXIT(
      {
        LockPlayer();
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.Read("DRAVLEN.USR"), "");
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
}

}  // namespace
