// The BBS dropfile of the current caller.
#pragma once
#include <string>

struct DropInfo {
  std::string UserName;        // the caller's name, control characters removed
  std::string SecondsAllowed;  // seconds the caller may stay, decimal text
  std::string BaudText;        // connection speed, only displayed, control characters removed; "LOCAL" locally
  std::string LocalMode;       // "1" local, "0" a caller on a line
  std::string AnsiMode;        // exactly "0" = no ANSI
  int CommType = -1;           // DOOR32.SYS line 1 (0 local, 1 serial, 2 telnet); -1 other formats
  long CommHandle = 0;         // DOOR32.SYS line 2: the inherited descriptor
  std::string CommHandleText;  // DOOR32.SYS line 2 as read
  bool CommHandleWhole = true; // false: line 2 is not a whole number of 32 bits (CommHandle 0)
};

extern DropInfo Drop;

// Fills Drop from the dropfile (or the local login), or ends the program.
void ReadDropfile();
// Removes bytes below 32 and 127 from a text shown on a screen (a name, the
// speed).
std::string StripControlCharacters(const std::string& text);
