// The caller's connection at the descriptor level, on POSIX.
//
// Nothing here knows about port kinds: comm_port.cpp decides what a descriptor
// is for. What this file guarantees is that no read ever waits, that a write
// waits only for the line to take more and never longer than the stall limit,
// and that every descriptor the BBS shares with us gets back exactly the flags
// and terminal settings it had.
#include "platform/port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/program.h"

namespace {

struct Remembered {
  int fd = -1;
  int flags = 0;  // -1: not remembered
  bool terminal = false;
  termios settings{};
  int noDelay = -1;  // a TCP socket's own TCP_NODELAY, when it was changed
};

std::vector<Remembered> RememberedFds;

double StallLimit = 30;

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool SetTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Errors that mean the other end is gone rather than "try again".
bool LineGoneError(int err) {
  return err != EAGAIN && err != EWOULDBLOCK && err != EINTR;
}

int ConnectOne(int family, const sockaddr* address, socklen_t length, std::string& problem) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  if (connect(fd, address, length) == 0) return fd;
  if (errno != EINPROGRESS && errno != EAGAIN) {
    problem = std::strerror(errno);
    close(fd);
    return -1;
  }
  // A BBS that is listening answers at once; one that does not gets 10 s.
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&p, 1, 10000);
  } while (ready < 0 && errno == EINTR);
  int err = 0;
  socklen_t errLength = sizeof err;
  if (ready == 0) {
    err = ETIMEDOUT;
  } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLength) != 0) {
    err = errno;
  }
  if (err != 0) {
    problem = std::strerror(err);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool PortIsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool PortIsSocket(int fd) {
  struct stat st{};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool PortIsTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

SocketUse PortSocketUse(int fd) {
  if (!PortIsSocket(fd)) return SocketUse::NotSocket;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return SocketUse::NotSocket;
  if (type == SOCK_DGRAM) return SocketUse::Datagram;
  if (type != SOCK_STREAM) return SocketUse::OtherType;
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) {
    return SocketUse::Listening;
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 && errno == ENOTCONN) {
    return SocketUse::NotConnected;
  }
  return SocketUse::Caller;
}

void PortRemember(int fd) {
  for (const Remembered& r : RememberedFds) {
    if (r.fd == fd) return;  // the first look is the one to restore
  }
  Remembered r;
  r.fd = fd;
  r.flags = fcntl(fd, F_GETFL);
  r.terminal = tcgetattr(fd, &r.settings) == 0;
  RememberedFds.push_back(r);
}

void PortRestoreAll() {
  for (auto it = RememberedFds.rbegin(); it != RememberedFds.rend(); ++it) {
    if (it->terminal) SetTerminal(it->fd, it->settings);
    if (it->flags != -1) fcntl(it->fd, F_SETFL, it->flags);
    if (it->noDelay != -1) setsockopt(it->fd, IPPROTO_TCP, TCP_NODELAY, &it->noDelay, sizeof it->noDelay);
  }
  RememberedFds.clear();
}

bool PortSetNoDelay(int fd) {
  int own = 0;
  socklen_t length = sizeof own;
  // Fails on anything but TCP (a Unix socket, a pipe, a terminal).
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &own, &length) != 0) return false;
  if (own != 0) return true;
  Remembered* entry = nullptr;
  for (Remembered& r : RememberedFds) {
    if (r.fd == fd) entry = &r;
  }
  if (entry == nullptr) {
    Remembered r;
    r.fd = fd;
    r.flags = -1;  // a socket's flags are not ours to touch
    RememberedFds.push_back(r);
    entry = &RememberedFds.back();
  }
  if (entry->noDelay == -1) entry->noDelay = own;
  const int on = 1;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool PortSetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return false;
  if (flags & O_NONBLOCK) return true;
  return fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool PortMakeRawTerminal(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return SetTerminal(fd, t);
}

bool PortMakeRawSerial(int fd, bool hardwareFlow) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  // cfmakeraw would force 8N1; the line keeps the framing the BBS chose.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  if (hardwareFlow) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag |= IXON | IXOFF;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return SetTerminal(fd, t);
}

int PortOpenSerial(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  termios t{};
  if (isatty(fd) != 1 || tcgetattr(fd, &t) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int PortCarrierDetect(int fd) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return -1;
  return (lines & TIOCM_CD) ? 1 : 0;
}

int PortConnect(const std::string& target, std::string& problem) {
  if (target.find('/') != std::string::npos) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target.size() >= sizeof address.sun_path) {
      problem = "the socket path is too long";
      return -1;
    }
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    return ConnectOne(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                      problem);
  }
  std::size_t colon = target.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) {
    problem = "give HOST:PORT or a socket path";
    return -1;
  }
  std::string host = target.substr(0, colon);
  std::string service = target.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    problem = gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ConnectOne(a->ai_family, a->ai_addr, a->ai_addrlen, problem);
  }
  freeaddrinfo(found);
  return fd;
}

void PortClose(int fd) {
  if (fd >= 0) close(fd);
}

long PortReadNow(int fd, bool socket, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = socket ? recv(fd, buffer, size, MSG_DONTWAIT) : read(fd, buffer, size);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -1;  // end of file: the other side closed
    if (errno == EINTR) continue;
    return LineGoneError(errno) ? -1 : 0;
  }
}

bool PortHungUp(int fd) {
  pollfd p{fd, 0, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

PortWriteResult PortWriteAll(int fd, bool socket, const char* data, std::size_t size,
                             bool watchCarrier) {
  std::size_t done = 0;
  double deadline = MonotonicSeconds() + StallLimit;
  while (done < size) {
    if (watchCarrier && PortCarrierDetect(fd) == 0) return PortWriteResult::HungUp;
    ssize_t n = socket ? send(fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL)
                       : write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      deadline = MonotonicSeconds() + StallLimit;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && LineGoneError(errno)) return PortWriteResult::HungUp;
    // The line takes no more for now: wait for room, a hang-up or a stop signal.
    if (StopSignalled()) return PortWriteResult::Stopped;
    double left = deadline - MonotonicSeconds();
    if (left <= 0) return PortWriteResult::HungUp;
    pollfd p[2] = {{fd, POLLOUT, 0}, {StopSignalFd(), POLLIN, 0}};
    int count = p[1].fd >= 0 ? 2 : 1;
    // Wake at least once a second so a carrier drop is seen while blocked.
    int timeout = static_cast<int>(left * 1000) + 1;
    if (watchCarrier && timeout > 1000) timeout = 1000;
    int ready = poll(p, count, timeout);
    if (ready < 0 && errno != EINTR) return PortWriteResult::HungUp;
    if (ready > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return PortWriteResult::HungUp;
  }
  return PortWriteResult::Written;
}

void PortSetStallLimit(double seconds) { StallLimit = seconds; }
