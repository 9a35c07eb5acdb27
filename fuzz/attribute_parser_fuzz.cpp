// Arbitrary text through QzbParse: every entry is split, indexes outside the entries fail
// with the error message, and copies agree with the original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "qzbase/attributes.h"
#include "qzbase/lifecycle.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool same(const QzbString& a, const QzbString& b) {
  return a.isNull() == b.isNull() && std::strcmp(a.asCstr(), b.asCstr()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/attribute_parser_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QzbString text;
  text.assign(bytes.c_str());
  QzbParse parser;
  check(parser.parse(text));
  const int count = parser.getAttributeCount();
  // No more entries than pieces between separators.
  int pieces = 1;
  for (const char* p = text.asCstr(); *p != '\0'; ++p) pieces += *p == ';';
  check(count >= 0 && count <= pieces);
  QzbParse copy(parser);
  check(copy.getAttributeCount() == count);
  for (int i = 0; i < count; ++i) {
    QzbString name, value, copiedName, copiedValue;
    check(parser.getAttribute(i, &name, &value));
    check(copy.getAttribute(i, &copiedName, &copiedValue));
    check(same(name, copiedName) && same(value, copiedValue));
  }
  QzbString name, value;
  for (const int index : {-1, count}) {
    check(!parser.getAttribute(index, &name, &value));
    check(name.isNull() && value.isNull());
    check(std::strcmp(parser.getErrorMessage().asCstr(), "Invalid index in array") == 0);
  }
  return 0;
}
