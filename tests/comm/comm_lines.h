// Caller lines for the connection tests: the game's end of a socketpair, a
// pair of pipes or a pty, and the test's end that plays the caller.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "game/door/comm_port.h"

enum class LineType { SocketPair, Pipes, PtyStdio, PtySerial };

inline const char* LineName(LineType type) {
  switch (type) {
    case LineType::SocketPair: return "Socket";
    case LineType::Pipes: return "StdioPipes";
    case LineType::PtyStdio: return "StdioPty";
    case LineType::PtySerial: return "SerialPty";
  }
  return "?";
}

struct TestLine {
  LineType type = LineType::SocketPair;
  PortKind kind = PortKind::None;
  int programIn = -1;   // the game reads the caller here
  int programOut = -1;  // the game writes to the caller here
  int callerIn = -1;    // the test types the caller's keys here
  int callerOut = -1;   // the test reads what the caller sees here
};

inline double MonoNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Makes the descriptors and hands the game's end to UseCallerDescriptors.
inline TestLine OpenTestLine(LineType type) {
  TestLine line;
  line.type = type;
  int a[2] = {-1, -1}, b[2] = {-1, -1};
  switch (type) {
    case LineType::SocketPair:
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a);
      line.kind = PortKind::Socket;
      line.programIn = line.programOut = a[0];
      line.callerIn = line.callerOut = a[1];
      break;
    case LineType::Pipes:
      pipe2(a, O_CLOEXEC);  // caller -> game
      pipe2(b, O_CLOEXEC);  // game -> caller
      line.kind = PortKind::Stdio;
      line.programIn = a[0];
      line.callerIn = a[1];
      line.programOut = b[1];
      line.callerOut = b[0];
      break;
    case LineType::PtyStdio:
    case LineType::PtySerial: {
      int master = -1, slave = -1;
      openpty(&master, &slave, nullptr, nullptr, nullptr);
      line.kind = type == LineType::PtyStdio ? PortKind::Stdio : PortKind::Serial;
      line.programIn = line.programOut = slave;
      line.callerIn = line.callerOut = master;
      break;
    }
  }
  UseCallerDescriptors(line.kind, line.programIn, line.programOut);
  return line;
}

inline void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

inline void CloseTestLine(TestLine& line) {
  ClosePort();
  if (line.programOut != line.programIn) CloseFd(line.programOut);
  CloseFd(line.programIn);
  line.programOut = -1;
  if (line.callerOut != line.callerIn) CloseFd(line.callerOut);
  CloseFd(line.callerIn);
  line.callerOut = -1;
}

inline void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Reads from `fd` until `count` bytes came or `seconds` passed.
inline std::string ReadFor(int fd, std::size_t count, double seconds = 2) {
  std::string got;
  double end = MonoNow() + seconds;
  while (got.size() < count) {
    double left = end - MonoNow();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) break;
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Bytes the game has from the caller now, through DataWaiting and ReadByte,
// after waiting up to `seconds` for the descriptor to have something (a pty
// hands written bytes over a moment later).
inline std::string TakeCallerBytes(const TestLine& line, double seconds = 0.05) {
  pollfd p{line.programIn, POLLIN, 0};
  poll(&p, 1, static_cast<int>(seconds * 1000));
  std::string got;
  while (DataWaiting()) got += ReadByte();
  return got;
}

// Keeps taking until `count` bytes came or 2 s passed, then looks once more so
// a phantom byte after the expected ones is seen.
inline std::string TakeCallerBytesUntil(const TestLine& line, std::size_t count) {
  std::string got;
  double end = MonoNow() + 2;
  while (got.size() < count && MonoNow() < end) got += TakeCallerBytes(line, 0.05);
  got += TakeCallerBytes(line, 0.02);
  return got;
}
