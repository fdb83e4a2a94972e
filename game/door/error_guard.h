// Error guards and the error log.
//
// Each file operation arms its guard for as long as it runs. A failing step is
// repeated on the guard's sharing-conflict errors (every 50 ms, giving up after
// a limit, 30 s unless DRAVLEN_RETRY_SECONDS says otherwise); any other error
// ends the program through FatalFileError, which writes DRAVLEN.ERR anew. A
// refusal by permissions is no sharing conflict, though it is error 70: it
// ends the program at once, naming the file and the system's reason.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum class GuardKind { None, Configuration, Dropfile, Login, UserFile, Jackpot, Instructions, Saving, Bulletins };

// Arms a guard for the lifetime of the object; the caller's guard is in force
// again afterwards.
struct ErrorGuard {
  explicit ErrorGuard(GuardKind kind);
  ~ErrorGuard();
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;
  GuardKind Previous;
};

GuardKind GuardInForce();
// The errors the guard repeats the failing step on.
const std::vector<int>& RetryableErrors(GuardKind kind);
// The guard's message lines for DRAVLEN.ERR.
const std::vector<std::string>& GuardMessageLines(GuardKind kind);

// Runs one file step (returning 0 or an error number) under the guard in force:
// repeats it on that guard's repeatable errors, ends the program on any other.
// With no guard in force an error ends the program without a log.
void GuardedStep(const std::function<int()>& step);
// A text error found outside a file call (a bad date, an overflow) under the
// guard in force.
[[noreturn]] void GuardError(int error);

// The common error ending: the number on the local screen, everything closed,
// DRAVLEN.ERR written anew with the number and the guard's lines; exit 0.
// A `reason` ("DRAVLEN.USR: Permission denied") follows the number on the
// local screen and the guard's lines in DRAVLEN.ERR.
[[noreturn]] void FatalFileError(int error, GuardKind kind, const std::string& reason = "");
