// Arbitrary bytes through QzbString::assignBytes: the first two bytes give the byte limit,
// the rest (up to a zero byte) is the text. The result is the longest run of whole, valid
// characters from the start that fits the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "platform/chr/uchar.h"
#include "qzbase/lifecycle.h"
#include "qzbase/string.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/assign_bytes_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kLargestInput) return 0;
  const int maxBytes = static_cast<std::int16_t>(data[0] << 8 | data[1]);
  const std::string text(reinterpret_cast<const char*>(data + 2),
                         strnlen(reinterpret_cast<const char*>(data + 2), size - 2));
  QzbString s;
  s.assignBytes(text.c_str(), maxBytes);
  check(!s.isNull());
  const std::size_t kept = s.cStrSize() - 1;
  check(std::strlen(s.asCstr()) == kept);
  check(text.compare(0, kept, s.asCstr()) == 0);
  check(static_cast<int>(kept) <= (maxBytes < 0 ? 0 : maxBytes));
  unsigned int characters = 0;
  std::size_t p = 0;
  while (p < kept) {
    int length = 0;
    check(np_uchar_toint(text.c_str() + p, &length) >= 0);
    p += static_cast<std::size_t>(length);
    ++characters;
  }
  check(p == kept && s.length() == characters);
  // Nothing more would have fitted: the next character is invalid, too long or absent.
  if (kept < text.size()) {
    int length = 0;
    const int code = np_uchar_toint(text.c_str() + kept, &length);
    check(code < 0 || static_cast<int>(kept) + length > maxBytes);
  }
  return 0;
}
