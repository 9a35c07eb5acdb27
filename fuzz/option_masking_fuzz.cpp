// Arbitrary option keys and values through the masking of the effective-options listing:
// no crash, and a key whose last name segment is TOKEN never shows its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzbase/config.h"
#include "qzbase/lifecycle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const char* error = nullptr;
    return qzbInitialize("/opt/qz/bin/option_masking_fuzz", &error) == 0;
  }();
  if (!ready) std::abort();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\n');
  const std::string key = bytes.substr(0, split);
  const std::string value = split == std::string::npos ? "" : bytes.substr(split + 1);
  const QzbString shown =
      qzbMaskOptionValue(QzbString(key.c_str(), false), QzbString(value.c_str(), false));
  const std::string upper = [&] {
    std::string text = key.c_str();
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return text;
  }();
  // A last name segment TOKEN ("TOKEN", "API_TOKEN", "app.token") always masks.
  const bool lastSegmentIsToken =
      upper.size() >= 5 && upper.compare(upper.size() - 5, 5, "TOKEN") == 0 &&
      (upper.size() == 5 || std::strchr("_.-/", upper[upper.size() - 6]) != nullptr);
  if (lastSegmentIsToken && std::strcmp(shown.asCstr(), "********") != 0) {
    std::abort();
  }
  return 0;
}
