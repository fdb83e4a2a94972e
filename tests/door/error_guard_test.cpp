// The error guards: what each one waits out, what it writes to DRAVLEN.ERR,
// and the fatal ending itself.
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "game/door/error_guard.h"
#include "game/door/user_file.h"
#include "game/driver/clock_tick.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::ErrLog;
using doortest::RecordBytes;

// One row of the table below. The errors stand in the order RetryableErrors gives them, because
// the two lists are compared element by element.
struct GuardCase {
  GuardKind kind;
  std::vector<int> repeats;
  std::size_t lineCount;
};

TEST(ErrorGuards, EachRepeatsItsOwnErrorsAndHasItsLines) {
  // Two rows differ from the common set of 70, 55 and 75, and later tests build on them: Login
  // also repeats 52, and Instructions leaves out 75.
  const GuardCase cases[] = {
      {GuardKind::Configuration, {70, 55, 75}, 3}, {GuardKind::Dropfile, {70, 55, 75}, 3},
      {GuardKind::Login, {70, 55, 75, 52}, 4},     {GuardKind::UserFile, {70, 55, 75}, 4},
      {GuardKind::Jackpot, {70, 55, 75}, 3},       {GuardKind::Instructions, {70, 55}, 3},
      {GuardKind::Saving, {70, 55, 75}, 4},        {GuardKind::Bulletins, {70, 55, 75}, 6},
      {GuardKind::None, {}, 0},
  };
  for (const GuardCase& c : cases) {
    EXPECT_EQ(RetryableErrors(c.kind), c.repeats) << static_cast<int>(c.kind);
    EXPECT_EQ(GuardMessageLines(c.kind).size(), c.lineCount) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(GuardMessageLines(GuardKind::Saving), doortest::SavingLinesOfLog);
  EXPECT_EQ(GuardMessageLines(GuardKind::Saving)[2].back(), ' ');
  EXPECT_EQ(GuardMessageLines(GuardKind::Bulletins).front(),
            "Error occured while reading your user file and writing the highscore files!");
  EXPECT_EQ(GuardMessageLines(GuardKind::Instructions)[1],
            "Make sure it still exists.  If not, get a new one from the compressed");
  EXPECT_EQ(GuardMessageLines(GuardKind::Login)[2], "DRAVLEN.USR and it should work correctly.  This will delete");
}

TEST(ErrorGuards, AGuardHoldsWhileItsOperationRuns) {
  EXPECT_EQ(GuardInForce(), GuardKind::None);
  {
    ErrorGuard saving(GuardKind::Saving);
    {
      // Guards nest: the inner one takes over, and its end puts Saving back, not None.
      // WriteJackpot needs this, since it re-reads the file under the Jackpot guard inside a
      // caller's Saving guard.
      ErrorGuard jackpot(GuardKind::Jackpot);
      EXPECT_EQ(GuardInForce(), GuardKind::Jackpot);
    }
    EXPECT_EQ(GuardInForce(), GuardKind::Saving);
  }
  EXPECT_EQ(GuardInForce(), GuardKind::None);
}

class GuardedSteps : public DoorTest {};

TEST_F(GuardedSteps, SharingConflictsAreRepeatedUntilTheStepSucceeds) {
  struct {
    GuardKind kind;
    int error;
  } const cases[] = {{GuardKind::UserFile, 70}, {GuardKind::UserFile, 55}, {GuardKind::Jackpot, 75},
                     {GuardKind::Login, 52},    {GuardKind::Instructions, 55}};
  for (const auto& c : cases) {
    ErrorGuard guard(c.kind);
    int calls = 0;
    // The step returns the error on calls 1 to 3 and 0 on call 4. Exactly four calls mean that
    // each error led to a repeat and that the first 0 ended the loop.
    GuardedStep([&] { return ++calls < 4 ? c.error : 0; });
    EXPECT_EQ(calls, 4) << "error " << c.error;
  }
}

TEST_F(GuardedSteps, ErrorsOutsideTheRepeatSetEndAtOnce) {
  // Each error is missing from its own guard's repeat set, though another guard may repeat it: 75
  // ends Instructions but not Jackpot, and 52 ends UserFile but not Login.
  struct {
    GuardKind kind;
    int error;
    std::vector<std::string> lines;
  } const cases[] = {
      {GuardKind::Instructions, 75, GuardMessageLines(GuardKind::Instructions)},
      {GuardKind::UserFile, 52, doortest::UserFileLinesOfLog},
      {GuardKind::Saving, 61, doortest::SavingLinesOfLog},
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, so the fatal ending doesn't stop the test, and the
    // log the child leaves in the directory can be read afterwards. Code 0 is the fatal ending's;
    // 9 would mean that GuardedStep returned. The blank after the number keeps # 6 from matching #
    // 61.
    EXPECT_EXIT(
        {
          ErrorGuard guard(c.kind);
          int calls = 0;
          GuardedStep([&] { return ++calls == 1 ? c.error : 0; });
          std::_Exit(9);  // a repeat would have succeeded
        },
        ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # " + std::to_string(c.error) + " ");
    // The whole file is compared on each pass in the same directory, so a new fatal error has to
    // replace the older log, not add to it.
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(c.error, c.lines));
  }
}

// The step never returns 0, so only the time limit can end the repeats. Error 70 then takes the
// same fatal ending as an error that is not repeated at all.
TEST_F(GuardedSteps, ALockHeldBeyondTheLimitEndsWithError70) {
  EXPECT_EXIT(
      {
        ErrorGuard guard(GuardKind::Jackpot);
        GuardedStep([] { return 70; });
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 70 ");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, doortest::JackpotLinesOfLog));
}

TEST_F(GuardedSteps, AFileHeldByAnotherProcessIsWaitedFor) {
  // The limit lies far above the 400 ms for which the child keeps the file, so a slow machine
  // doesn't turn the wait into error 70.
  setenv("DRAVLEN_RETRY_SECONDS", "10", 1);
  dir.Write("JACKPOT.DVL", " 777 \r\n");
  // The child sends one byte once it holds the file, and the parent reads that byte before its
  // first attempt. Without this order the parent might open the file first and never meet the
  // lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    File held;
    if (FileOpen(held, "JACKPOT.DVL", Access::ReadWrite, Share::Exclusive, false) != 0) std::_Exit(1);
    if (write(ready[1], "x", 1) != 1) std::_Exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::_Exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ErrorGuard guard(GuardKind::Jackpot);
  File mine;
  int attempts = 0;
  GuardedStep([&] {
    ++attempts;
    return FileOpen(mine, "JACKPOT.DVL", Access::Read, Share::DenyWrite, false);
  });
  EXPECT_GT(attempts, 1);
  std::string content;
  ASSERT_EQ(FileReadAll(mine, content), 0);
  EXPECT_EQ(content, " 777 \r\n");
  FileClose(mine);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(GuardedSteps, FileFaultsBecomeTheirErrorNumbers) {
  dir.Write("PLAYER.DOC", "help\r\n");
  struct {
    int err;
    int error;
  } const cases[] = {{EIO, 57}, {ENOSPC, 61}, {ENOENT, 53}, {EMFILE, 67}};
  for (const auto& c : cases) {
    // None of the four numbers is in the Dropfile guard's repeat set, so the first fault is final.
    // It is injected inside the child and therefore can't reach the next pass.
    EXPECT_EXIT(
        {
          ErrorGuard guard(GuardKind::Dropfile);
          InjectFileFault(1, c.err);
          std::string content;
          GuardedStep([&] { return ReadWholeFile("PLAYER.DOC", Share::DenyNone, content); });
          std::_Exit(9);
        },
        ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # " + std::to_string(c.error) + " ");
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(c.error, doortest::DropfileLinesOfLog));
  }
}

// A refusal by permissions is error 70 like a lock, but waiting never ends
// it: every guard ends at once, and the file and the system's reason follow
// the number on the screen and the guard's lines in the log.
TEST_F(GuardedSteps, PermissionRefusalsEndAtOnceNamingTheFile) {
  // A guard that waited out the refusal would run towards this limit and miss the bound of 5
  // seconds checked below.
  setenv("DRAVLEN_RETRY_SECONDS", "30", 1);
  dir.Write("PLAYER.DOC", "help\r\n");
  struct {
    int err;
    const char* reason;
  } const refusals[] = {{EACCES, "Permission denied"}, {EPERM, "Operation not permitted"},
                        {EROFS, "Read-only file system"}};
  const GuardKind kinds[] = {GuardKind::Configuration, GuardKind::Dropfile,     GuardKind::Login,
                             GuardKind::UserFile,      GuardKind::Jackpot,      GuardKind::Instructions,
                             GuardKind::Saving,        GuardKind::Bulletins};
  for (const auto& r : refusals) {
    for (GuardKind kind : kinds) {
      SCOPED_TRACE(std::string(r.reason) + ", guard " + std::to_string(static_cast<int>(kind)));
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EXIT(
          {
            ErrorGuard guard(kind);
            std::string content;
            // Refused every time: only the lack of a repeat ends it soon.
            GuardedStep([&] {
              InjectFileFault(1, r.err);
              return ReadWholeFile("PLAYER.DOC", Share::DenyNone, content);
            });
            std::_Exit(9);
          },
          ::testing::ExitedWithCode(0), std::string("UNEXPECTED ERROR: # 70 \n+PLAYER.DOC: ") + r.reason + "\n");
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
      // The added line comes after the guard's own lines and ends in CR LF, while the same text on
      // the screen ends in a bare line feed.
      EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, GuardMessageLines(kind)) + "PLAYER.DOC: " + r.reason + "\r\n");
    }
  }
}

// A lock another program holds is still waited for, and a 70 that ends the
// waiting writes the log as ever, without a line of its own.
TEST_F(GuardedSteps, OnlyALockHeldElsewhereIsWaitedFor) {
  dir.Write("JACKPOT.DVL", " 777 \r\n");
  // The test process itself holds the file and closes it only after the child has ended, so each
  // of the child's attempts meets the lock.
  File held;
  ASSERT_EQ(FileOpen(held, "JACKPOT.DVL", Access::ReadWrite, Share::Exclusive, false), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        ErrorGuard guard(GuardKind::Jackpot);
        File mine;
        GuardedStep([&] { return FileOpen(mine, "JACKPOT.DVL", Access::Read, Share::DenyWrite, false); });
        std::_Exit(9);
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 70 ");
  // The screen shows the same # 70 for a refusal that ends at once, so the elapsed time is what
  // proves that the lock was waited for.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.3);
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(70, doortest::JackpotLinesOfLog));
  FileClose(held);
}

TEST_F(GuardedSteps, WithoutAGuardAnErrorEndsWithoutALog) {
  // None has an empty repeat set and no lines, so error 57 ends the program at the first call,
  // with a message of its own and still with code 0.
  EXPECT_EXIT(GuardedStep([] { return 57; }), ::testing::ExitedWithCode(0),
              "unexpected error #57 outside any file operation");
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
}

TEST_F(GuardedSteps, ALogThatCannotBeWrittenIsReportedAndTheProgramStillEnds) {
  dir.Write("DRAVLEN.ERR/blocker", "");  // DRAVLEN.ERR is a folder
  EXPECT_EXIT(FatalFileError(62, GuardKind::Configuration), ::testing::ExitedWithCode(0),
              "UNEXPECTED ERROR: # 62 (.|\n)*the error log DRAVLEN.ERR could not be written");
}

// A fatal error during a visit (PLAYER.DOC gone) saves the visit first.
TEST_F(GuardedSteps, AFatalErrorDuringAVisitSavesItFirst) {
  dir.Write("DRAVLEN.USR", RecordBytes("OTHER", "01-01-2025", 50));
  dir.Write("JACKPOT.DVL", " 12345 \r\n");
  Drop.UserName = "JOHN DOE";
  Drop.SecondsAllowed = "3600";
  Game.Player.Name = "JOHN DOE";
  Game.Player.LastPlayed = TodayDate();
  Game.Player.HandsToday = 4;
  Game.Player.TotalHands = 9;
  Game.Credits = 321;
  // The file's 12345 plus this 4 gives the 12349 expected below.
  Game.JackpotDelta = 4;
  Game.StartTime = Now();
  Game.Phase = VisitPhase::MoneyRuleDone;
  EXPECT_EXIT(
      {
        ErrorGuard guard(GuardKind::Instructions);
        GuardedStep([] { return 53; });
      },
      ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 53 ");
  // Saving on the way out must not disturb the log: it keeps number 53 and the lines of the guard
  // that was in force when the step failed.
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(53, GuardMessageLines(GuardKind::Instructions)));
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), " 12349 \r\n");
  EXPECT_EQ(dir.Read("DRAVLEN.USR"),
            RecordBytes("OTHER", "01-01-2025", 50) + RecordBytes("JOHN DOE", TodayDate(), 321, 9, 4));
}

}  // namespace
