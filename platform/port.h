// Descriptor-level pieces of the caller's connection: what a descriptor is,
// terminal modes, reading what is there now, writing everything without
// blocking forever, serial lines and their carrier, connecting back to a BBS.
//
// Used by game/door/comm_port.cpp only, which decides which kind of connection
// the caller has and keeps the input buffer; everything that needs a POSIX
// header lives behind this file.
//
// Descriptors the BBS handed us (fd 0/1, an inherited socket or serial line)
// share their open file description and terminal with the BBS, so whatever is
// changed on them is remembered first and put back exactly by PortRestoreAll.
#pragma once
#include <cstddef>
#include <string>

// What a descriptor is. PortIsOpen: a descriptor number that names anything.
bool PortIsOpen(int fd);
bool PortIsSocket(int fd);
bool PortIsTerminal(int fd);

// What a descriptor handed over as the caller's line is; only a connected
// stream socket (TCP, a Unix stream socket) carries a caller.
enum class SocketUse {
  NotSocket,     // closed, or not a socket at all
  Caller,        // a connected stream socket
  Listening,     // a stream socket waiting for connections (SO_ACCEPTCONN)
  Datagram,      // a datagram socket (UDP), connected or not
  OtherType,     // another kind of socket (raw, sequenced packets)
  NotConnected,  // a stream socket with no peer
};
SocketUse PortSocketUse(int fd);

// Remembers the file status flags of `fd` and, on a terminal, its settings, so
// PortRestoreAll can put them back. Call before changing anything on it.
void PortRemember(int fd);
// Puts back what PortRemember and PortSetNoDelay saw, the last remembered
// descriptor first, and forgets it all. Safe to call again.
void PortRestoreAll();
// On a TCP socket: turns TCP_NODELAY on, so what is written goes out at once
// rather than waiting for the other end's acknowledgement of the last piece,
// and remembers the socket's own setting for PortRestoreAll (the BBS shares
// the socket). Anything else is left alone; false then.
bool PortSetNoDelay(int fd);

// Sets O_NONBLOCK (sockets need not: they are read and written with
// MSG_DONTWAIT and never have their flags touched).
bool PortSetNonBlocking(int fd);
// The caller's terminal on stdio: cfmakeraw, one byte at a time.
bool PortMakeRawTerminal(int fd);
// A serial line: raw input and output, but speed, character size, parity and
// stop bits stay as the BBS set them. `hardwareFlow` selects CRTSCTS, else
// XON/XOFF in both directions (IXON|IXOFF, handled by the kernel).
bool PortMakeRawSerial(int fd, bool hardwareFlow);

// Opens a serial device for reading and writing (non-blocking, never as our
// controlling terminal). -1 when it cannot be opened or is not a terminal.
int PortOpenSerial(const std::string& path);
// The carrier-detect line: 1 high, 0 low, -1 the device has no modem lines
// (TIOCMGET fails, as on a pty; hang-up shows as EOF, EIO or POLLHUP then).
int PortCarrierDetect(int fd);

// Connects to a listening BBS: "HOST:PORT" (IPv4, IPv6 in brackets, or a
// name) or a Unix socket path (anything holding a "/"). Returns the socket, or
// -1 with `problem` saying why.
int PortConnect(const std::string& target, std::string& problem);

// Closes a descriptor we opened ourselves (never shutdown()).
void PortClose(int fd);

// Reads what can be read now without waiting: the number of bytes (> 0), 0
// when nothing is there yet, -1 when the line is gone (EOF, EIO, ECONNRESET
// and the like).
long PortReadNow(int fd, bool socket, char* buffer, std::size_t size);
// True when poll() reports POLLHUP, POLLERR or POLLNVAL on `fd` now.
bool PortHungUp(int fd);

enum class PortWriteResult {
  Written,  // every byte handed to the kernel
  HungUp,   // EPIPE, ECONNRESET, EIO, POLLHUP, carrier low, or no progress for the stall limit
  Stopped,  // a stop signal arrived while the line could not take more; the rest is dropped
};
// Writes every byte, waiting in poll() for POLLOUT when the line is full
// (XOFF, CTS low, a full socket buffer). With `watchCarrier` the DCD line is
// checked between writes.
PortWriteResult PortWriteAll(int fd, bool socket, const char* data, std::size_t size,
                             bool watchCarrier);
// Seconds without any progress after which a write gives up and counts as a
// lost carrier (30 by default; tests shorten it).
void PortSetStallLimit(double seconds);

