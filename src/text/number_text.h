// The text of numbers as strings render them, shared by numeric assignment and the
// formatter: plain decimal integers and doubles as "%.15g" with "." as the decimal point.
// std::to_chars gives exactly the text of printf's "%.15g" ("inf", "-inf", "nan", "-nan"
// included) and never consults the locale.
#pragma once

#include <charconv>
#include <cstdint>

namespace qzb_number {

// Large enough for any of the texts below ("-1.23456789012346e+308" is the longest).
constexpr int kTextSize = 32;

// Each writes the text (not terminated) to buffer and returns its byte count.
inline int text(std::int64_t value, char* buffer) {
  return static_cast<int>(std::to_chars(buffer, buffer + kTextSize, value).ptr - buffer);
}

inline int text(std::uint64_t value, char* buffer) {
  return static_cast<int>(std::to_chars(buffer, buffer + kTextSize, value).ptr - buffer);
}

inline int text(double value, char* buffer) {
  return static_cast<int>(
      std::to_chars(buffer, buffer + kTextSize, value, std::chars_format::general, 15).ptr -
      buffer);
}

}  // namespace qzb_number
