// Arbitrary option keys and values through the masking of the effective-options listing:
// no crash, and a key that names a secret never shows its value.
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
  // A key whose last name segment (split at "_", ".", "-" and "/") is TOKEN names a secret.
  std::string segment;
  for (const char c : std::string(key.c_str())) {
    if (c == '_' || c == '.' || c == '-' || c == '/') {
      segment.clear();
    } else {
      segment += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
  }
  if (segment == "TOKEN" && std::strcmp(shown.asCstr(), "********") != 0) std::abort();
  return 0;
}
