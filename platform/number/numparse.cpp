// Locale-independent number parsing: a hand-written integer scanner and std::from_chars
// for doubles, both behind one syntax check so that no locale or extension leaks in.
#include "platform/number/numparse.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

inline bool isBlank(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}
inline bool isDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10u;
}

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

// True when only blanks follow p.
bool atEnd(const char* p) {
  return *skipBlanks(p) == '\0';
}

bool validArguments(int flags, int base) {
  return flags == 0 && (base == 0 || base == 10);
}

// Parses a decimal integer whose magnitude may reach `positiveLimit` (and one more when
// negative); false on syntax errors and overflow.
bool parseInteger(const char* text, std::uint64_t positiveLimit, bool* negative,
                  std::uint64_t* magnitude) {
  const char* p = skipBlanks(text);
  *negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!isDigit(*p)) return false;
  const std::uint64_t limit = positiveLimit + (*negative ? 1 : 0);
  std::uint64_t value = 0;
  for (; isDigit(*p); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (!atEnd(p)) return false;
  *magnitude = value;
  return true;
}

template <typename Integer>
int parseSigned(const char* text, Integer* value, int flags, int base) {
  using Unsigned = std::make_unsigned_t<Integer>;
  if (text == nullptr || value == nullptr || !validArguments(flags, base)) return 0;
  bool negative;
  std::uint64_t magnitude;
  if (!parseInteger(text, std::numeric_limits<Integer>::max(), &negative, &magnitude)) return 0;
  const auto bits = static_cast<Unsigned>(magnitude);
  *value = static_cast<Integer>(negative ? static_cast<Unsigned>(0 - bits) : bits);
  return 1;
}

// Case-insensitive match of an ASCII word at p; returns the end of the match or null.
const char* matchWord(const char* p, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if ((*p | 0x20) != *word) return nullptr;
  }
  return p;
}

}  // namespace

int qzs_numparse(const char* text, std::int32_t* value, int flags, int base) {
  return parseSigned(text, value, flags, base);
}

int qzs_numparse64(const char* text, std::int64_t* value, int flags, int base) {
  return parseSigned(text, value, flags, base);
}

int qzs_numparsedbl(const char* text, double* value) {
  if (text == nullptr || value == nullptr) return 0;
  const char* p = skipBlanks(text);
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const start = p;

  // The words.
  if ((*p | 0x20) == 'i' || (*p | 0x20) == 'n') {
    const char* end = matchWord(p, "infinity");
    if (end == nullptr) end = matchWord(p, "inf");
    double result = std::numeric_limits<double>::infinity();
    if (end == nullptr) {
      end = matchWord(p, "nan");
      result = std::numeric_limits<double>::quiet_NaN();
    }
    if (end == nullptr || !atEnd(end)) return 0;
    *value = negative ? -result : result;
    return 1;
  }

  // Digits, point, fraction; then the exponent. The decimal exponent of the leading
  // significant digit tells an overflow from an underflow should from_chars report one.
  long long leadExponent = 0;
  bool significant = false;
  int digits = 0;
  for (; isDigit(*p); ++p, ++digits) {
    if (significant) {
      ++leadExponent;
    } else if (*p != '0') {
      significant = true;
    }
  }
  if (*p == '.') {
    for (++p; isDigit(*p); ++p, ++digits) {
      if (!significant) {
        --leadExponent;
        if (*p != '0') significant = true;
      }
    }
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!isDigit(*p)) return 0;
    long long exponent = 0;
    for (; isDigit(*p); ++p) {
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
    leadExponent += negativeExponent ? -exponent : exponent;
  }
  const char* const end = p;
  if (!atEnd(end)) return 0;

  double result = 0;
  const std::from_chars_result parsed = std::from_chars(start, end, result);
  if (parsed.ptr != end) return 0;
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large fails; too small is the nearest value, zero.
    if (leadExponent >= 0) return 0;
    result = 0;
  } else if (parsed.ec != std::errc()) {
    return 0;
  }
  *value = negative ? -result : result;
  return 1;
}
