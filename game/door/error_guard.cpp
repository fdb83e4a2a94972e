// Error guards and the error log DRAVLEN.ERR.
//
// A guard names the errors its operation waits out (a file another node holds)
// and the lines the sysop reads when anything else goes wrong. The waiting has
// a pause and a limit: a file locked for good must not keep a node spinning.
// Only a lock held by another program is waited for: a file or folder the
// door may not write says so at once, with the file's name.
#include "game/door/error_guard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "common/numbers.h"
#include "game/door/comm_port.h"
#include "game/door/saving.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

GuardKind InForce = GuardKind::None;

constexpr double RetryPauseSeconds = 0.05;
constexpr double DefaultRetryLimitSeconds = 30;

double RetryLimitSeconds() { return SecondsSetting("DRAVLEN_RETRY_SECONDS", DefaultRetryLimitSeconds); }

// One pause between two attempts. Once the visit is on, the clock watches
// keep running through it (a caller who hangs up meanwhile is noticed).
void PauseBeforeRetry() {
  // Before the visit a stop signal ends the program at once, saving nothing.
  if (!VisitUnderWay() && StopSignalled()) EndProgram();
  const auto start = std::chrono::steady_clock::now();
  if (VisitUnderWay() && !Game.WaitEnded) Delay(static_cast<float>(RetryPauseSeconds));
  // Delay returns at once when a watch has ended the wait; the pause is kept.
  const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FlushOutput();
  if (spent < RetryPauseSeconds) SleepSeconds(RetryPauseSeconds - spent);
}

// The step's error 70 came from a refusal by permissions (any file call but
// the taking of a lock): waiting would not change it.
bool RefusedByPermissions(int error) {
  return error == ErrPermissionDenied && LastFailureRefusedByPermissions();
}

// "DRAVLEN.USR: Permission denied"
std::string RefusalReason() {
  const FileFailure& failure = LastFileFailure();
  return failure.Path + ": " + SystemReason(failure.Errno);
}

// An error with no guard in force: nothing to log it under.
[[noreturn]] void UnguardedError(int error) {
  ConsoleRestore();
  std::fprintf(stderr, "DRAVLEN: unexpected error #%d outside any file operation; stopped without a log\n",
               error);
  ClosePort();
  EndProgram();
}

}  // namespace

ErrorGuard::ErrorGuard(GuardKind kind) : Previous(InForce) { InForce = kind; }

ErrorGuard::~ErrorGuard() { InForce = Previous; }

GuardKind GuardInForce() { return InForce; }

const std::vector<int>& RetryableErrors(GuardKind kind) {
  static const std::vector<int> none;
  static const std::vector<int> sharing(std::begin(SharingConflicts), std::end(SharingConflicts));
  // The login also waits out a file number in use by another program.
  static const std::vector<int> login = [] {
    std::vector<int> errors = sharing;
    errors.push_back(ErrBadFileNumber);
    return errors;
  }();
  static const std::vector<int> instructions = {ErrPermissionDenied, ErrFileAlreadyOpen};
  switch (kind) {
    case GuardKind::None:
      return none;
    case GuardKind::Login:
      return login;
    case GuardKind::Instructions:
      return instructions;
    default:
      return sharing;
  }
}

const std::vector<std::string>& GuardMessageLines(GuardKind kind) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> configuration = {
      "Error occured while reading your config file!",
      "Make sure your config file has 10 lines (at least) and",
      "it is setup properly.",
  };
  static const std::vector<std::string> dropfile = {
      "Error occured while reading your dropfile!",
      "Make sure the dropfile exists, and in the location",
      "you set in the configuration file.",
  };
  static const std::vector<std::string> login = {
      "Error occured while reading your user file!",
      "More than likely it is corrupt.  Just delete the file",
      "DRAVLEN.USR and it should work correctly.  This will delete",
      "all your users from the game though.",
  };
  static const std::vector<std::string> userFile = {
      "Error occured while reading your user file!",
      "More than likely it is corrupt.  Just delete the file",
      "DRAVLEN.USR.  This will delete all of your users from the",
      "game though.",
  };
  static const std::vector<std::string> jackpot = {
      "Error occured while reading the jackpot file!",
      "More than likely it is corrupt.  Just delete the file",
      "JACKPOT.DVL.  This will reset the jackpot to 10000.",
  };
  static const std::vector<std::string> instructions = {
      "Error occured while reading the PLAYER.DOC file!",
      "Make sure it still exists.  If not, get a new one from the compressed",
      "package of the game.",
  };
  static const std::vector<std::string> saving = {
      "Error occured while reading and writing your user file!",
      "More than likely this files has become corrupt.",
      "Just delete DRAVLEN.USR file to fix it.  This will delete ",
      "all of your users from the game though.",
  };
  static const std::vector<std::string> bulletins = {
      "Error occured while reading your user file and writing the highscore files!",
      "Make sure your config file has the correct pathanmes for the highscore",
      "files.  Also, make sure the paths you set exist.  If the highscore files",
      "are OK, then the problem must lie in your user file.  Just",
      "delete the DRAVLEN.USR file.  This will delete your users from the game",
      "though.",
  };
  switch (kind) {
    case GuardKind::None:
      return none;
    case GuardKind::Configuration:
      return configuration;
    case GuardKind::Dropfile:
      return dropfile;
    case GuardKind::Login:
      return login;
    case GuardKind::UserFile:
      return userFile;
    case GuardKind::Jackpot:
      return jackpot;
    case GuardKind::Instructions:
      return instructions;
    case GuardKind::Saving:
      return saving;
    case GuardKind::Bulletins:
      return bulletins;
  }
  return none;
}

void GuardedStep(const std::function<int()>& step) {
  int error = step();
  if (error == 0) return;
  const GuardKind kind = InForce;
  const std::vector<int>& repeat = RetryableErrors(kind);
  const auto start = std::chrono::steady_clock::now();
  const double limit = RetryLimitSeconds();
  while (error != 0 && std::find(repeat.begin(), repeat.end(), error) != repeat.end() &&
         !RefusedByPermissions(error)) {
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waited >= limit) break;
    PauseBeforeRetry();
    error = step();
  }
  if (error == 0) return;
  if (kind != GuardKind::None && RefusedByPermissions(error)) FatalFileError(error, kind, RefusalReason());
  GuardError(error);
}

void GuardError(int error) {
  if (InForce == GuardKind::None) UnguardedError(error);
  FatalFileError(error, InForce);
}

void FatalFileError(int error, GuardKind kind, const std::string& reason) {
  // A visit under way is saved first: a missing help file must not cost the
  // player the visit's winnings. SaveVisit marks the visit as leaving, so an
  // error inside it ends here once, under the saving guard's lines.
  if (VisitUnderWay() && Game.Phase != VisitPhase::Leaving) SaveVisit();

  const std::string first = "UNEXPECTED ERROR: #" + PrintedNumber(error);
  ConsoleMessage("");
  ConsoleMessage(first);
  if (!reason.empty()) ConsoleMessage(reason);
  ClosePort();

  std::string log = first + "\r\n";
  for (const std::string& line : GuardMessageLines(kind)) log += line + "\r\n";
  if (!reason.empty()) log += reason + "\r\n";
  const int logError = ReplaceFile(GameFilePath("DRAVLEN.ERR"), log);
  if (logError != 0) {
    ConsoleRestore();
    std::fprintf(stderr, "DRAVLEN: error #%d, and the error log DRAVLEN.ERR could not be written (error #%d)\n",
                 error, logError);
  }
  EndProgram();
}
