#include "secret_input.h"

#include <qzbase/subject.h>

#include <cstring>

namespace qzb {

Secret::~Secret() {
  qzbWipeSecret(buffer_, sizeof buffer_);
}

bool Secret::read(const char* prompt, std::string& problem) {
  QzbString error;
  if (qzbReadPassword(prompt, buffer_, sizeof buffer_, &error)) return true;
  problem = error.asCstr();
  return false;
}

int Secret::signalExitCode() {
  constexpr int kSignalExitBase = 128;
  const int signal = qzbReadPasswordSignal();
  return signal != 0 ? kSignalExitBase + signal : 0;
}

bool Secret::equals(const Secret& other) const {
  return std::strcmp(buffer_, other.buffer_) == 0;
}

}  // namespace qzb
