// The check of whole-number options: the message names the bound that a value breaks.
#include <charconv>
#include <string>

#include "command.h"

namespace qzb {

CLI::Validator wholeNumber(long long min, long long max) {
  const std::string lowest = "must be at least " + std::to_string(min);
  const std::string highest = "must be at most " + std::to_string(max);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error == std::errc::result_out_of_range)
          return (text[0] == '-' ? lowest : highest) + ", not " + text;
        if (error != std::errc() || stop != end || text.empty())
          return "'" + text + "' is not a whole number";
        if (value < min) return lowest + ", not " + text;
        if (value > max) return highest + ", not " + text;
        return std::string();
      },
      "");
}

}  // namespace qzb
