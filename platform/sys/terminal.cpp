#include "platform/sys/terminal.h"

#include <cstring>

#include "platform/bb/wipe.h"
#include "platform/os/os.h"

namespace {

// Turns the terminal's echo off for as long as it lives (the line end still shows).
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (np_os().tcgetattr(fd_, &saved_) != 0) return;
    struct termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = np_os().tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) np_os().tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  struct termios saved_ {};
  bool active_ = false;
};

void writeAll(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t wrote = np_os_retry([&] { return np_os().write(fd, text, left); });
    if (wrote <= 0) return;
    text += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
}

int readLine(int fd, char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  for (;;) {
    char c = 0;
    const ssize_t got = np_os_retry([&] { return np_os().read(fd, &c, 1); });
    if (got < 0) return errno;
    if (got == 0) {
      if (length > 0) break;
      return ENODATA;
    }
    if (c == '\n') break;
    if (length + 1 >= capacity) return EMSGSIZE;
    buffer[length++] = c;
  }
  if (length > 0 && buffer[length - 1] == '\r') --length;
  buffer[length] = '\0';
  return 0;
}

}  // namespace

bool np_term_is_terminal(int fd) {
  return np_os().isatty(fd) != 0;
}

int np_term_read_secret(int fd, const char* prompt, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return EINVAL;
  np_wipe(buffer, capacity);
  int status = 0;
  if (np_term_is_terminal(fd)) {
    if (prompt != nullptr) writeAll(2, prompt);
    const EchoOff quiet(fd);
    status = readLine(fd, buffer, capacity);
  } else {
    status = readLine(fd, buffer, capacity);
  }
  if (status != 0) np_wipe(buffer, capacity);
  return status;
}
