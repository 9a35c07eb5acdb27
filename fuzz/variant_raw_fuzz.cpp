// QzbDatavar on arbitrary raw forms: a type, a swap flag and bytes go into the raw
// assignment, then every conversion, setType to each type, truncation and comparison run
// on the result. Checks that the raw form reads back unchanged and that a String's length
// and size agree with its text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/chr/uchar.h"
#include "qzbase/lifecycle.h"
#include "qzbase/variant.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkString(const QzbDatavar& v) {
  if (v.type() != qzbTypeString) return;
  unsigned int size = 0;
  const char* text = static_cast<const char*>(v.getRaw(&size));
  check(text != nullptr && size >= 1);
  check(v.length() == np_uchar_length(text));
  check(std::strlen(text) < size + 1);
}

void exercise(const QzbDatavar& v, int chars, int bytes) {
  bool error;
  (void)v.asBool(&error);
  (void)v.asInt(&error);
  (void)v.asInt64(&error);
  (void)v.asDouble(&error);
  (void)v.asFloat(&error);
  (void)v.asReal(&error).asString();
  (void)v.asDate().asString(true);
  (void)v.asString();
  for (int type = 0; type <= 6; ++type) {
    QzbDatavar converted = v;
    converted.setType(static_cast<qzbType>(type));
    checkString(converted);
    check(converted.compare(converted) == 0 || converted.type() == qzbTypeReal ||
          converted.type() == qzbTypeDate);
    (void)converted.compare(v);
    (void)v.compare(converted);
  }
  QzbDatavar cut = v;
  cut.truncate(chars, bytes);
  checkString(cut);
  if (cut.type() == qzbTypeString && v.length() >= 0) {
    check(cut.length() <= v.length());
    if (bytes >= 0)
      check(std::strlen(static_cast<const char*>(cut.getRaw(nullptr))) <=
            static_cast<std::size_t>(bytes));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  if (qzbInitialize("/opt/qz/bin/variant_raw_fuzz", &error) != 0) std::abort();
  return 0;
}

// First byte: the type (low three bits, 0 to 7) and the swap flag (bit 3); two bytes of
// truncation limits follow, then the raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto type = static_cast<qzbType>(data[0] & 7);
  const bool swap = (data[0] & 8) != 0;
  const int chars = static_cast<int>(static_cast<std::int8_t>(data[1]));
  const int bytes = static_cast<int>(static_cast<std::int8_t>(data[2]));
  // A copy of exactly the raw bytes, so that reading beyond them is caught.
  const std::vector<std::uint8_t> raw(data + 3, data + size);
  QzbDatavar v;
  v.assign(type, raw.empty() ? nullptr : raw.data(), static_cast<unsigned int>(raw.size()), swap);
  checkString(v);
  if (!raw.empty() && type != qzbTypeReal) {
    unsigned int stored = 0;
    const void* back = v.getRaw(&stored);
    check(back != nullptr);
    if (stored == raw.size()) check(std::memcmp(back, raw.data(), stored) == 0);
  }
  exercise(v, chars, bytes);
  return 0;
}
