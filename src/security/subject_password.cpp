// Reading a password for a program at the terminal.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/sys/terminal.h"
#include "qzbase/subject.h"

bool qzbInputIsTerminal() {
  return np_term_is_terminal(0);
}

namespace {

thread_local int endingSignal = 0;

}  // namespace

bool qzbReadPassword(const char* prompt, char* buffer, std::size_t capacity, QzbString* error) {
  const int status = np_term_read_secret(0, prompt, buffer, capacity, &endingSignal);
  if (status == 0) return true;
  std::string reason;
  if (endingSignal != 0) {
    reason = "the password prompt was ended by a signal";
  } else if (status == ENODATA) {
    reason = "no password was given (end of input)";
  } else if (status == EMSGSIZE) {
    reason = "the password is longer than " + std::to_string(capacity - 1) + " bytes";
  } else {
    reason = std::string("the password could not be read: ") + std::strerror(status);
  }
  if (error != nullptr) error->assign(reason.c_str());
  return false;
}

int qzbReadPasswordSignal() {
  return endingSignal;
}
