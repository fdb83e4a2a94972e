// The game's only way to show anything and to read keys. Every text goes to
// the local console first, then unchanged to the caller. Both sides gather
// what they are given and write it in one piece when the game next waits:
// one write per answer to each side, the bytes in the same order.
#pragma once
#include <string>

// Local console, then the caller.
void SendText(const std::string& text);
// Text and CR LF locally, text and CrLf to the caller.
void SendLine(const std::string& text);
// The caller only (above all RemoteClear).
void SendRemote(const std::string& text);
// The caller's screen clear: "\e[2J", then "\e[H", since only ANSI.SYS-style
// terminals home the cursor on the clear (xterm, PuTTY and web terminals do
// not), and the screens that follow a clear start where ANSI.SYS leaves it.
inline constexpr const char* RemoteClear = "\x1b[2J\x1b[H";
// The local console only, with no line end (texts whose remote copy differs).
void SendLocal(const std::string& text);
// Clears rows 1-24 of the local screen and homes its cursor.
void ClearLocal();
// Waits for one key found in `allowed` (any key when empty); 1 or 2 characters
// (NUL + scan code for an extended key, which never matches).
std::string GetKey(const std::string& allowed);
// Waits for any key of either side; a caller's byte stays for the next purge.
void WaitKey();
// Ends the program when the caller has no ANSI.
void AnsiCheck();
// Writes what both sides gathered, the local console first. Every wait, pause
// and sleep calls it before it sleeps; ClosePort and ConsoleRestore write the
// rest on the way out.
void FlushOutput();

// Tests: every byte sent towards the caller (what the port is given) is also
// appended to `sink`; nullptr switches it off.
void CaptureCallerOutput(std::string* sink);
