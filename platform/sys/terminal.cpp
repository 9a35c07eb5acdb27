#include "platform/sys/terminal.h"

#include <signal.h>

#include <cstring>
#include <iterator>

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

// The signals that end a prompt; while echo is off, they are caught so that the terminal
// is put back before the program learns of them.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile sig_atomic_t caughtSignal = 0;

void catchSignal(int number) {
  caughtSignal = number;
}

// Catches the ending signals for as long as it lives; the previous actions come back after.
// A caught signal interrupts the read (no automatic restart).
class SignalsCaught {
 public:
  SignalsCaught() {
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = catchSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
      installed_[k] = np_os().sigaction(kEndingSignals[k], &action, &previous_[k]) == 0;
    }
  }
  ~SignalsCaught() {
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
      if (installed_[k]) np_os().sigaction(kEndingSignals[k], &previous_[k], nullptr);
    }
  }
  SignalsCaught(const SignalsCaught&) = delete;
  SignalsCaught& operator=(const SignalsCaught&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
  bool installed_[std::size(kEndingSignals)] = {};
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

// One byte; an interruption by another signal than a caught ending one is retried.
ssize_t readByte(int fd, char& c) {
  for (;;) {
    const ssize_t got = np_os().read(fd, &c, 1);
    if (got >= 0 || errno != EINTR || caughtSignal != 0) return got;
  }
}

int readLine(int fd, char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  for (;;) {
    char c = 0;
    const ssize_t got = readByte(fd, c);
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

int np_term_read_secret(int fd, const char* prompt, char* buffer, std::size_t capacity,
                        int* endingSignal) {
  if (endingSignal != nullptr) *endingSignal = 0;
  if (buffer == nullptr || capacity == 0) return EINVAL;
  np_wipe(buffer, capacity);
  int status = 0;
  if (np_term_is_terminal(fd)) {
    if (prompt != nullptr) writeAll(2, prompt);
    int caught = 0;
    {
      // Destroyed in reverse: the terminal is put back before the signals are released.
      const SignalsCaught signals;
      const EchoOff quiet(fd);
      status = readLine(fd, buffer, capacity);
      caught = caughtSignal;
    }
    if (caught != 0) {
      status = EINTR;
      if (endingSignal != nullptr) *endingSignal = caught;
    }
  } else {
    status = readLine(fd, buffer, capacity);
  }
  if (status != 0) np_wipe(buffer, capacity);
  return status;
}
