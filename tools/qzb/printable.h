// Names and texts from files shown on one line of output, whatever bytes they hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qzb {

// The length of the well-formed UTF-8 sequence that starts at `at` (1 to 4), or 0 when the
// bytes there are none (a stray or overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t utf8CodePoint(std::string_view text, std::size_t at, std::size_t length);

// The text with backslash escapes for what would break a line of output or mislead a
// terminal: "\\" for a backslash, "\n", "\r", "\t", "\xNN" for other control characters
// and for each byte that is not part of well-formed UTF-8, "\u0080" to "\u009f" for the
// C1 controls. Other characters stay as they are.
std::string printable(std::string_view text);

}  // namespace qzb
