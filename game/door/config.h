// The configuration file and the command line.
#pragma once
#include <string>

struct DoorConfig {
  std::string BbsName;              // line 1: shown at the farewell and in the bulletins
  std::string Line2;                // line 2: read, not used
  std::string DropfilePath;         // line 3: the BBS dropfile, path as written
  std::string AnsiBulletinPath;     // line 4: top-ten bulletin with ANSI colours
  std::string PlainBulletinPath;    // line 5: plain top-ten bulletin
  std::string PortSetting;          // line 6: port number, device path or STDIO
  std::string IrqSetting;           // line 7: IRQ (ignored on Linux)
  std::string UseFossil;            // line 8: "Y" (any case) = the kernel's serial driver
  std::string HardwareFlowControl;  // line 9: "Y" (any case) = CTS/RTS, else XON/XOFF
  std::string Line10;               // line 10: read, not used
  double PurgeDays = 0;             // line 11: days of absence before a record is deleted
};

// What the command line asked for besides the configuration path. Switches are
// separate words, "-" or "/", any case.
struct CommandLine {
  std::string ConfigPath;        // argv[1] as given (blanks allowed)
  bool Local = false;            // the exact word /L or -L
  bool Stdio = false;            // -stdio: the caller is on fd 0/1
  int SocketHandle = -1;         // -socket N / -handle N: an inherited socket
  std::string ConnectTarget;     // -connect HOST:PORT or -connect /path
  std::string DropfileOverride;  // -D PATH: replaces configuration line 3
  bool Utf8 = false;             // -utf8: the caller gets UTF-8 instead of CP437
  std::string BadSwitch;         // the first word that is no known switch, "" if none
};

extern DoorConfig Config;
extern CommandLine Switches;

// The text --help prints (the question itself: common/program_question.h).
std::string UsageText();

// Takes the command line apart (no output).
void ParseCommandLine(int argc, char** argv);
// Reads the configuration file named on the command line, or ends the program
// with its message.
void ReadConfig();
// True when local mode was asked for on the command line.
bool LocalModeRequested();
// The dropfile this node reads: the -D switch's path, else configuration
// line 3.
std::string DropfilePathInUse();
