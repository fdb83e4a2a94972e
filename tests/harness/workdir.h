// A fresh working directory per test, and the files a BBS leaves for a door.
#pragma once
#include <string>
#include <vector>

namespace harness {

// A temporary directory, removed with everything in it at the end of its life
// (kept when DRAVLEN_KEEP_TMP is set, to look at after a failure).
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::string& Path() const { return path_; }
  // `name` inside the directory (an absolute name is left as it is).
  std::string PathOf(const std::string& name) const;
  // Writes the bytes exactly (creating subfolders); returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The lines, each followed by `lineEnd` (JoinedLines); returns the full path.
  std::string WriteLines(const std::string& name, const std::vector<std::string>& lines,
                         const std::string& lineEnd = "\r\n") const;
  // The whole file, or "" when it cannot be read.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The file's lines without their line ends (CR LF, LF or CR).
  std::vector<std::string> Lines(const std::string& name) const;

 private:
  std::string path_;
};

// The lines, each followed by `lineEnd`.
std::string JoinedLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n");

// The eleven lines of the door's configuration file, filled with a working
// set-up by default (dropfile DOOR.SYS in the working directory, bulletins
// beside it, port settings for a caller on stdio).
struct ConfigLines {
  std::string bbsName = "Harness BBS";
  std::string line2 = "Sysop";
  std::string dropfilePath = "DOOR.SYS";
  std::string ansiBulletin = "TOPTEN.ANS";
  std::string plainBulletin = "TOPTEN.ASC";
  std::string port = "STDIO";
  std::string irq = "0";
  std::string useFossil = "Y";
  std::string flowControl = "Y";
  std::string line10 = "";
  std::string purgeDays = "30";
  std::vector<std::string> Lines() const;
};
// Writes the configuration (CR LF line ends); returns its full path.
std::string WriteConfig(const WorkDir& dir, const ConfigLines& config = {},
                        const std::string& name = "DRAVLEN.CFG");

enum class DropfileFormat { ChainTxt, DoorSys, Dorinfo, CallinfoBbs, InfoBbs, SfdoorDat, PcboardSys, Door32Sys };

// What a dropfile says about the caller.
struct Caller {
  std::string firstName = "JOHN";
  std::string lastName = "DOE";
  int seconds = 3600;  // time left; minutes formats get seconds / 60
  std::string baud = "38400";
  bool local = false;
  bool ansi = true;
  int commType = 2;     // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  long commHandle = 0;  // DOOR32.SYS: the inherited descriptor
  std::string software = "Harness BBS 1.0";  // DOOR32.SYS line 4: the BBS and its version
  std::string realName;  // DOOR32.SYS line 6 ("" is Name()); line 7, the alias, is firstName
  std::string Name() const { return lastName.empty() ? firstName : firstName + " " + lastName; }
};
// The file's usual name ("DOOR.SYS", "DORINFO1.DEF", "PCBOARD.SYS", ...).
std::string DropfileName(DropfileFormat format);
// The bytes a BBS would write for `caller`: its lines each followed by
// `lineEnd` (PCBOARD.SYS as its 128-byte block).
std::string DropfileText(DropfileFormat format, const Caller& caller, const std::string& lineEnd = "\r\n");
// Writes it under its usual name (or `name`); returns the full path.
std::string WriteDropfile(const WorkDir& dir, DropfileFormat format, const Caller& caller,
                          const std::string& name = "");

}  // namespace harness
