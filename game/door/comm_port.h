// The caller's connection.
//
// One kind per run, chosen by OpenCommPort (first match wins): /L, -stdio,
// -socket N, -connect, the dropfile's local flag, DOOR32.SYS comm type 2 or 1,
// configuration line 6 "STDIO", a serial device from configuration lines 6-9. The procedures
// switch on the kind; in local mode they do nothing or answer no.
#pragma once
#include <string>

enum class PortKind { None, Stdio, Socket, ConnectBack, Serial };

// Opens the caller's side (start-up step 8) or ends the program with a message.
void OpenCommPort();
PortKind CurrentPortKind();
// Sends what was gathered and releases the port; safe to call more than once.
void ClosePort();
// Discards every received byte not yet read.
void PurgeInput();
// True when a received byte can be read; false once the carrier is lost.
bool DataWaiting();
// The next received byte (after DataWaiting said yes). CR LF, CR NUL and a
// lone LF arrive as one CR; telnet negotiations never arrive.
char ReadByte();
// Sends every byte (0xFF goes out as a blank on sockets), after whatever was
// gathered; stops once the carrier is lost; never blocks forever.
void SendString(const std::string& text);
// Gathers text for the caller, in order, to go out in one piece with the next
// FlushPort: one write per answer, not one per text, so a TCP line sends an
// answer whole instead of waiting for acknowledgements between its pieces.
void GatherString(const std::string& text);
// Sends what was gathered, as SendString does. Every wait calls it before it
// sleeps, and ClosePort before it lets the port go.
void FlushPort();
// True once the carrier is gone (DCD low, EOF, EIO, POLLHUP, EPIPE, ECONNRESET).
bool CarrierLost();
// 0 off, 2 on.
void SetCarrierWatch(int mode);
// The descriptor a wait polls for the caller's input, or -1.
int CallerInputFd();

// Where configuration lines 6-9 send a serial caller: `Device` is the path to
// open ("" with no Problem: COM 0, no port); `Problem` is the message to end
// with when the setting names nothing this system can reach.
struct SerialChoice {
  std::string Device;
  std::string Problem;
  bool Fossil = false;  // line 8 "Y": a device that fails to open means no driver
};
SerialChoice ChooseSerialDevice();

// Tests: sets up the caller's side on the given descriptors as OpenCommPort
// would for `kind` (raw mode on a terminal, libtelnet on a socket kind, serial
// settings from configuration line 9 for Serial). The descriptors stay the
// test's: ClosePort restores their flags and settings but does not close them.
void UseCallerDescriptors(PortKind kind, int inFd, int outFd);
// Tests: the pause after a failed serial open (5 seconds in the game).
extern float SerialFailurePauseSeconds;
