// The sysop's side of the screen: the local console.
//
// It is the process's own terminal when stdin and stdout are a terminal and the
// caller is not on stdio; otherwise a null console that drops its output and
// never has a key. The terminal is put into raw mode once, here, and restored
// by an EndProgram clean-up on every way out. Text arrives as CP437 bytes and
// is transcoded to UTF-8 when the locale's charset is UTF-8. Rows 1-24 are a
// scrolling region; row 25 belongs to the status line alone (and does not exist
// on a console under 25 rows or 80 columns).
#pragma once
#include <string>

// Start-up: decide terminal or null, enter raw mode, set the text window.
// Called once, before anything is written locally.
void ConsoleOpen(bool callerOnStdio);
// The caller turned out to be on this process's stdio (DOOR32.SYS handle 0):
// restore the terminal and drop to a null console.
void ConsoleMakeNull();
bool ConsoleIsNull();
// Writes what is gathered, leaves the screen ready for the shell and restores
// the terminal's settings and descriptor flags (idempotent).
void ConsoleRestore();

// Writes CP437 text to the console as it is (ANSI sequences included). Like
// every console output it is gathered, in order, until ConsoleFlush.
void ConsoleWrite(const std::string& text);
// Writes what is gathered in one piece. Every wait flushes before it sleeps
// (WaitForInput does), and so does ConsoleRestore.
void ConsoleFlush();
// A line of the start-up messages or the fatal error line: the text and CR LF;
// with a null console the plain text also goes to stderr for the BBS's door log.
void ConsoleMessage(const std::string& text);
// Clears rows 1-24 and homes the cursor, sparing the status line.
void ConsoleClear();
// Writes text (SGR sequences allowed) at row 25, column `column`, between
// DECSC and DECRC so the game's cursor and attributes are not disturbed.
// Nothing is written when the console has no status line.
void ConsoleWriteStatus(int column, const std::string& text);
bool ConsoleHasStatusLine();

// Non-blocking key read: true with one byte, or NUL and a PC scan code for an
// extended key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F10). A lone ESC is
// a key of its own.
bool ConsoleReadKey(std::string& key);
// Reads one line typed at the console (the local login), echoing it; waits.
// Returns false when the console hung up or a stop signal came.
bool ConsoleReadLine(std::string& line);
// True once the console hung up (EOF, EIO, SIGHUP on the terminal); the
// console is then null.
bool ConsoleHungUp();
// Descriptor to poll for console keys, or -1.
int ConsoleInputFd();
// True when keys have already been read from the terminal and wait in the
// console's own buffer (a wait must not sleep then).
bool ConsoleKeyPending();

// True when standard error is a terminal (a tool's progress bar).
bool StderrIsTerminal();
