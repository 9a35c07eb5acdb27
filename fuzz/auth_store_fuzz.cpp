// Arbitrary text as a credential store: a text that parses formats back to itself, and a
// refused one names a line within the text and leaves the store empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "platform/auth/as_store.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  np_as_store store;
  const int bad = np_as_store_parse(text, store);
  if (bad != 0) {
    check(store.users.empty() && store.credentials.empty());
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    check(bad >= 1 && static_cast<std::size_t>(bad) <= lines);
    return 0;
  }
  const std::string formatted = np_as_store_format(store);
  np_as_store again;
  check(np_as_store_parse(formatted, again) == 0);
  check(np_as_store_format(again) == formatted);
  check(again.users.size() == store.users.size());
  check(again.credentials.size() == store.credentials.size());
  return 0;
}
