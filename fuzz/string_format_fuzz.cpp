// Arbitrary formats through the formatter. The input is a format, a zero byte, and bytes
// that supply the arguments. An arbitrary format may hold more consuming directives than a
// call passes, and a variable argument list cannot say what it holds, so the formatter runs
// over a typed argument source instead: every directive asks for its own kind of value and
// gets one made from the input (texts and strings of each state, null pointers included).
// Formats whose directives consume nothing also go through qzbStringFormat itself, which
// must give the same string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/chr/uchar.h"
#include "qzbase/lifecycle.h"
#include "qzbase/string.h"
#include "src/text/string_format_internal.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

class FuzzArguments final : public QzbFormatArguments {
 public:
  FuzzArguments(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    owned_.assign(texts_[1]);
  }

  const char* text() override {
    ++consumed_;
    const unsigned pick = next() % 4;
    return pick == 3 ? nullptr : texts_[pick];
  }
  const QzbString* string() override {
    ++consumed_;
    switch (next() % 4) {
      case 0:
        return &null_;
      case 1:
        return &borrowed_;
      case 2:
        return &owned_;
      default:
        return nullptr;
    }
  }
  std::int32_t int32() override { return static_cast<std::int32_t>(word()); }
  std::uint32_t uint32() override { return static_cast<std::uint32_t>(word()); }
  std::int64_t int64() override { return static_cast<std::int64_t>(word()); }
  std::uint64_t uint64() override { return word(); }
  double real() override {
    const std::uint64_t bits = word();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  int consumed() const { return consumed_; }

 private:
  unsigned next() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint64_t word() {
    ++consumed_;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | next();
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  int consumed_ = 0;
  const char* texts_[3] = {"", "t\xC3\xA9xt", "100%"};
  QzbString null_;
  QzbString borrowed_{"b\xC3\xB6rrowed", true};
  QzbString owned_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/string_format_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 14) return 0;
  const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t formatBytes = zero != nullptr ? static_cast<std::size_t>(zero - data) : size;
  const std::string format(reinterpret_cast<const char*>(data), formatBytes);
  const std::size_t rest = zero != nullptr ? size - formatBytes - 1 : 0;
  FuzzArguments arguments(zero != nullptr ? zero + 1 : data + size, rest);

  const QzbString result = qzbFormatWith(format.c_str(), arguments);
  check(format.empty() == result.isNull() || (result.isNull() && arguments.consumed() > 0));
  const char* text = result.asCstr();
  check(result.cStrSize() == std::strlen(text) + 1);
  check(result.length() <= result.cStrSize() - 1);
  if (format.find('%') == std::string::npos) check(format == text);
  if (arguments.consumed() == 0) {
    const QzbString direct = qzbStringFormat(format.c_str());
    check(direct.isNull() == result.isNull() && std::strcmp(direct.asCstr(), text) == 0);
    check(direct.length() == result.length());
  }
  return 0;
}
