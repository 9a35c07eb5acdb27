// determineType on arbitrary text. Checks that the kind is one of the five, that it does
// not depend on how the text is held, and that a text the date test accepted reads as a
// date through the same service.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/date/date.h"
#include "qzbase/lifecycle.h"
#include "qzbase/type_detection.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  if (qzbInitialize("/opt/qz/bin/determine_type_fuzz", &error) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* c = text.c_str();  // up to the first zero byte
  const determinedType kind = determineType(QzbString(c, true));
  check(kind >= determinedBoolean && kind <= determinedText);
  QzbString owned;
  owned.assign(c);
  check(determineType(owned) == kind);
  if (kind == determinedDate)
    check(qzs_string_to_date(c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0) == 0);
  return 0;
}
