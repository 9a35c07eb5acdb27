// Reading a password for qzb: from the terminal without echo, or from standard input when
// that is not a terminal; never from the command line.
#pragma once

#include <string>

namespace qzb {

// A password in a buffer of its own, wiped when it goes.
class Secret {
 public:
  Secret() = default;
  ~Secret();
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  // Reads one line as the password, after `prompt` at a terminal; false with the reason in
  // `problem`.
  bool read(const char* prompt, std::string& problem);
  // After a failed read: the exit code for the signal that ended the prompt (128 + its
  // number), or 0 when no signal did.
  static int signalExitCode();
  // The text, terminated; it lives as long as this object.
  const char* text() const { return buffer_; }
  bool empty() const { return buffer_[0] == '\0'; }
  bool equals(const Secret& other) const;

 private:
  char buffer_[4097] = "";
};

}  // namespace qzb
