// Arbitrary bytes through UTF-8 -> UCS-2 -> UTF-8, and arbitrary units through
// UCS-2 -> UTF-8: measuring agrees with converting, output that does not fit is refused
// within the buffer, and the UTF-8 produced is always valid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/chr/uchar.h"
#include "platform/chr/ucs2.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Valid UTF-8, where a zero byte counts as the character U+0000.
bool validUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\0') {
      ++i;
      continue;
    }
    int length = 0;
    if (np_uchar_toint(bytes.c_str() + i, &length) < 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::vector<std::uint16_t> toUcs2(const char* bytes, int size) {
  const int needed = np_utf8_to_ucs2(bytes, size, nullptr, 0);
  check(size < 0 || needed <= size);
  std::vector<std::uint16_t> units(static_cast<std::size_t>(needed));
  if (needed == 0) return units;
  check(np_utf8_to_ucs2(bytes, size, units.data(), needed) == needed);
  if (needed > 1) {
    std::vector<std::uint16_t> tooSmall(static_cast<std::size_t>(needed - 1));
    check(np_utf8_to_ucs2(bytes, size, tooSmall.data(), needed - 1) == 0);
  }
  return units;
}

std::string toUtf8(const std::vector<std::uint16_t>& units) {
  const int count = static_cast<int>(units.size());
  const int needed = np_ucs2_to_utf8(units.data(), count, nullptr, 0);
  check(needed >= count && needed <= 3 * count);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  if (needed == 0) return bytes;
  check(np_ucs2_to_utf8(units.data(), count, bytes.data(), needed) == needed);
  if (needed > 1) {
    std::vector<char> tooSmall(static_cast<std::size_t>(needed - 1));
    check(np_ucs2_to_utf8(units.data(), count, tooSmall.data(), needed - 1) == 0);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int bytes = static_cast<int>(size);

  const std::vector<std::uint16_t> units = toUcs2(input.data(), bytes);
  const std::string back = toUtf8(units);
  check(validUtf8(back));
  if (validUtf8(input)) check(back == input);
  // What came from UTF-8 has only well-formed pairs, so it survives another round.
  check(toUcs2(back.data(), static_cast<int>(back.size())) == units);

  std::vector<std::uint16_t> raw(size / 2);
  if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * 2);
  const std::string converted = toUtf8(raw);
  check(validUtf8(converted));

  // Terminated sources convert as the counted text up to and with the first zero.
  raw.push_back(0);
  const std::size_t zero = std::find(raw.begin(), raw.end(), 0) - raw.begin();
  const std::string upToZero = toUtf8({raw.begin(), raw.begin() + zero + 1});
  const int needed = np_ucs2_to_utf8(raw.data(), -1, nullptr, 0);
  check(needed == static_cast<int>(upToZero.size()));
  std::string terminated(upToZero.size(), '#');
  check(np_ucs2_to_utf8(raw.data(), -1, terminated.data(), needed) == needed);
  check(terminated == upToZero);
  const std::vector<std::uint16_t> fromTerminated = toUcs2(input.c_str(), -1);
  check(fromTerminated == toUcs2(input.c_str(), static_cast<int>(std::strlen(input.c_str())) + 1));
  return 0;
}
