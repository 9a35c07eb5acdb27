// Reading a password for qzb: from the terminal without echo, or from standard input when
// that is not a terminal; never from the command line.
#pragma once

#include <string>

namespace qzb {

// A password held in a buffer of its own that is wiped when it goes.
class Secret {
 public:
  Secret() = default;
  ~Secret();
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  // The text, terminated; it lives as long as this object.
  const char* text() const { return buffer_; }
  bool empty() const { return length_ == 0; }
  bool equals(const Secret& other) const;

 private:
  friend bool readSecret(const char* prompt, Secret& secret, std::string& problem);
  // True when standard input is a terminal.
  bool inputIsTerminal();
  static constexpr int kCapacity = 4096;
  char buffer_[kCapacity + 1] = "";
  int length_ = 0;
};

// Reads one line as the password: at a terminal after `prompt` (on standard error) with
// echo turned off, otherwise the first line of standard input (its line end dropped).
// False with the reason in `problem` at the end of input or for a line that is too long.
bool readSecret(const char* prompt, Secret& secret, std::string& problem);
// True when standard input is a terminal.
bool inputIsTerminal();

}  // namespace qzb
