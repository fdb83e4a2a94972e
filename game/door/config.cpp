// The configuration file and the command line.
//
// The configuration path is the first argument exactly as the BBS passed it
// (paths with blanks are normal on Linux). Switches follow as separate words;
// only a whole word is a switch, so a path such as /usr/local/... never turns
// local mode on.
#include "game/door/config.h"

#include <vector>

#include "common/line_reader.h"
#include "common/numbers.h"
#include "common/text.h"
#include "game/door/error_guard.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

DoorConfig Config;
CommandLine Switches;

namespace {

// A descriptor number: digits only.
bool HandleNumber(const std::string& text, int& number) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  number = static_cast<int>(TextToNumber(text));
  return true;
}

[[noreturn]] void StopWith(const std::string& message) {
  ConsoleMessage(message);
  EndProgram();
}

// A bulletin is rewritten whole at every farewell: one that names a file the
// game keeps or reads would wipe it (every player gone with DRAVLEN.USR).
// Checked before anything touches the user file; the two bulletins may well
// name one file (both /dev/null: no bulletins).
void RefuseOwnFilesAsBulletins() {
  struct NamedFile {
    std::string what;
    std::string path;
  };
  const NamedFile own[] = {
      {"the user file", GameFilePath("DRAVLEN.USR")},    {"the jackpot file", GameFilePath("JACKPOT.DVL")},
      {"the error log", GameFilePath("DRAVLEN.ERR")},    {"the instructions", GameFilePath("PLAYER.DOC")},
      {"the configuration file", Switches.ConfigPath}, {"the dropfile", DropfilePathInUse()},
  };
  const NamedFile bulletins[] = {
      {"Line 4 of your config file, the ANSI bulletin", Config.AnsiBulletinPath},
      {"Line 5 of your config file, the plain bulletin", Config.PlainBulletinPath},
  };
  for (const NamedFile& bulletin : bulletins) {
    if (bulletin.path.empty()) continue;
    for (const NamedFile& file : own) {
      if (file.path.empty() || !NamesSameFile(bulletin.path, file.path)) continue;
      // Two lines, so the usual names fit the sysop's 80 columns.
      ConsoleMessage(bulletin.what + " " + bulletin.path + ",");
      ConsoleMessage("is " + file.what + " " + file.path + "!");
      StopWith("Give each bulletin a file of its own.  Nothing was changed.");
    }
  }
}

}  // namespace

std::string UsageText() {
  return R"(Usage: dravlen CONFIG [switches]
       dravlen --help | -h | --version

A video-poker door. The BBS starts it for one caller, in the game directory,
with the path of the door's configuration file (eleven lines) first.

Switches (separate words after CONFIG; "-" or "/", any case):
  /L                  local play at the console (asks for the player's name)
  -D PATH             the dropfile, instead of configuration line 3
  -stdio              the caller is on standard input and output
  -socket N           the caller is on the inherited socket N (also -handle N)
  -connect HOST:PORT  connect back to a BBS listening on TCP
  -connect PATH       connect back to a BBS listening on a Unix socket
  -utf8               send the caller UTF-8 instead of CP437
  -h, --help          this text (as the first word only)
  --version           the program's name and version (as the first word only)

The caller's connection: /L always plays locally; otherwise -stdio, -socket
and -connect beat the dropfile's local flag. Without a switch a local
dropfile (DOOR32.SYS comm type 0, DOOR.SYS COM0:, ...) means local play;
else DOOR32.SYS lines 1-2 choose (comm type 2: the socket on line 2, or stdio
for a handle of 0 or less; comm type 1: the serial line on line 2), then
configuration lines 6-9 (STDIO or a serial port).

Dropfiles (the name tells the format, in any case): CHAIN.TXT, DOOR.SYS,
DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS, INFO.BBS, SFDOOR.DAT (SFDOORS.DAT),
PCBOARD.SYS. Any line ends.

Files, in the working directory: DRAVLEN.USR (the players), JACKPOT.DVL (the
progressive jackpot), PLAYER.DOC (the instructions), DRAVLEN.ERR (the last
fatal error). The top-ten bulletins go where configuration lines 4 and 5 say;
their folders must exist and be writable.

Exit status: 0, always. Messages go to the console, or to standard error
without one; fatal file errors are also written to DRAVLEN.ERR.
See dravlen(6).
)";
}

void ParseCommandLine(int argc, char** argv) {
  Switches = CommandLine{};
  if (argc >= 2 && argv[1] != nullptr) {
    // The command line ends at a carriage return, as a DOS one did.
    std::string path = argv[1];
    const std::size_t cr = path.find('\r');
    if (cr != std::string::npos) path.erase(cr);
    Switches.ConfigPath = path;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    const bool isSwitch = word.size() >= 2 && (word[0] == '-' || word[0] == '/');
    const std::string name = isSwitch ? UpperCase(word.substr(1)) : "";
    const bool hasValue = i + 1 < argc;
    if (name == "L") {
      Switches.Local = true;
    } else if (name == "STDIO") {
      Switches.Stdio = true;
    } else if (name == "UTF8") {
      Switches.Utf8 = true;
    } else if (name == "D" && hasValue) {
      Switches.DropfileOverride = argv[++i];
    } else if (name == "CONNECT" && hasValue) {
      Switches.ConnectTarget = argv[++i];
    } else if ((name == "SOCKET" || name == "HANDLE") && hasValue &&
               HandleNumber(argv[i + 1], Switches.SocketHandle)) {
      ++i;
    } else if (Switches.BadSwitch.empty()) {
      Switches.BadSwitch = word;
    }
  }
}

bool LocalModeRequested() { return Switches.Local; }

// One configuration for every node: the node's dropfile on the command line.
std::string DropfilePathInUse() {
  return Switches.DropfileOverride.empty() ? Config.DropfilePath : Switches.DropfileOverride;
}

void ReadConfig() {
  const std::string& path = Switches.ConfigPath;
  if (path.empty()) StopWith("You must specify a configuration file!");
  if (!IsRegularFile(path)) StopWith("Your configuration file does not exist!");
  if (!Switches.BadSwitch.empty()) {
    ConsoleMessage("Unknown switch on the command line: " + Switches.BadSwitch);
    // Two lines: one would wrap on the sysop's 80 columns.
    ConsoleMessage("Switches: /L  -D <dropfile>  -stdio  -socket <n>  -handle <n>");
    StopWith("          -connect <target>  -utf8");
  }

  ErrorGuard guard(GuardKind::Configuration);
  File file;
  GuardedStep([&] { return FileOpen(file, path, Access::Read, Share::DenyNone, false); });
  LineReader reader;
  StartLines(reader, file);
  std::string lines[11];
  for (std::string& line : lines) GuardedStep([&] { return ReadTextLine(reader, line); });
  GuardedStep([&] { return FileClose(file); });

  Config.BbsName = lines[0];
  Config.Line2 = lines[1];
  Config.DropfilePath = lines[2];
  Config.AnsiBulletinPath = lines[3];
  Config.PlainBulletinPath = lines[4];
  Config.PortSetting = lines[5];
  Config.IrqSetting = lines[6];
  Config.UseFossil = lines[7];
  Config.HardwareFlowControl = lines[8];
  Config.Line10 = lines[9];
  const double purge = TextToNumber(lines[10]);
  if (!FitsInt32(purge)) GuardError(ErrOverflow);
  Config.PurgeDays = purge;
  RefuseOwnFilesAsBulletins();
}
