// Arbitrary bytes as an authentication server location: a store path or a reason, and a
// reason never repeats a value of the text (values may be passwords).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "platform/auth/as_location.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string path;
  std::string problem;
  if (np_as_location_parse(text.data(), text.size(), path, problem)) {
    check(!path.empty() && problem.empty());
    check(path.find(',') == std::string::npos);
    return 0;
  }
  check(path.empty() && !problem.empty());
  // The reasons are fixed texts without digits: a value with a digit in it must not show.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t equals = text.find('=', start);
    if (equals != std::string::npos && equals < end) {
      const std::string value = text.substr(equals + 1, end - equals - 1);
      if (value.find_first_of("0123456789") != std::string::npos) {
        check(problem.find(value) == std::string::npos);
      }
    }
    start = end + 1;
  }
  return 0;
}
