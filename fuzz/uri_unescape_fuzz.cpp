// Arbitrary bytes through getUnEscapeStringFromURI, against a byte-level reference: an
// escape is "%" and two hexadecimal digits, a decoded zero byte ends the text, nothing is
// read past the input. Escaping with "%" reserved must then unescape back to the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "qzbase/lifecycle.h"
#include "qzbase/uri.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string reference(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i] == '%' && i + 2 < in.size()) {
      const int high = hex(in[i + 1]);
      const int low = hex(in[i + 2]);
      if (high >= 0 && low >= 0) {
        if (high == 0 && low == 0) break;
        out += static_cast<char>(high * 16 + low);
      } else {
        out.append(in, i, 3);
      }
      i += 3;
    } else {
      out += in[i++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/uri_unescape_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  // The text ends at its first zero byte, as a C string does.
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  QzbString in;
  in.assign(text.c_str());
  QzbString out;
  check(getUnEscapeStringFromURI(in, &out));
  check(!out.isNull());
  check(reference(text) == out.asCstr());

  QzbString escaped;
  const bool complete = getEscapeStringForURI(in, "%", 1, &escaped, nullptr);
  QzbString back;
  check(getUnEscapeStringFromURI(escaped, &back));
  const std::string decoded = back.asCstr();
  if (complete)
    check(decoded == text);
  else
    check(decoded.size() < text.size() && text.compare(0, decoded.size(), decoded) == 0);
  return 0;
}
