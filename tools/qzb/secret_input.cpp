#include "secret_input.h"

#include <qzbase/subject.h>

#include <cstdio>
#include <cstring>

#include "platform/os/os.h"

namespace qzb {

namespace {

// Turns the terminal's echo off for as long as it lives.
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

}  // namespace

Secret::~Secret() {
  qzbWipeSecret(buffer_, sizeof buffer_);
}

bool Secret::equals(const Secret& other) const {
  return length_ == other.length_ && std::memcmp(buffer_, other.buffer_, length_) == 0;
}

bool inputIsTerminal() {
  return np_os().isatty(0) != 0;
}

bool readSecret(const char* prompt, Secret& secret, std::string& problem) {
  qzbWipeSecret(secret.buffer_, sizeof secret.buffer_);
  secret.length_ = 0;
  const bool terminal = inputIsTerminal();
  if (terminal) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
  }
  const EchoOff quiet(terminal ? 0 : -1);
  // Byte by byte, so that nothing after the line is taken from the input and no copy of
  // the password sits in a stdio buffer.
  for (;;) {
    char c = 0;
    const ssize_t got = np_os_retry([&] { return np_os().read(0, &c, 1); });
    if (got < 0) {
      problem = std::string("the password could not be read: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {
      if (secret.length_ > 0) break;  // a last line without a line end
      problem = "no password was given (end of input)";
      return false;
    }
    if (c == '\n') break;
    if (secret.length_ == Secret::kCapacity) {
      qzbWipeSecret(secret.buffer_, sizeof secret.buffer_);
      secret.length_ = 0;
      problem = "the password is longer than 4096 bytes";
      return false;
    }
    secret.buffer_[secret.length_++] = c;
  }
  if (secret.length_ > 0 && secret.buffer_[secret.length_ - 1] == '\r') --secret.length_;
  secret.buffer_[secret.length_] = '\0';
  return true;
}

}  // namespace qzb
