// Text and binary floating-point conversions of the decimal engine.
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/decimal/decsext_int.h"

namespace decsext {

namespace {

constexpr int kKeptDigits = kDigits + 1;  // significant digits kept from a text; rest sticky
constexpr i64 kExponentLimit = 100000000000000000;  // exponents saturate above this

bool IsDigit(unsigned char ch) {
  return static_cast<unsigned>(ch - '0') < 10u;
}
unsigned char Lower(unsigned char ch) {
  return ch | 0x20;
}

// Case-insensitive match of a lower-case word at p; advances p past it.
bool Match(const unsigned char*& p, const char* word) {
  const unsigned char* q = p;
  for (; *word != '\0'; ++word, ++q) {
    if (Lower(*q) != static_cast<unsigned char>(*word)) return false;
  }
  p = q;
  return true;
}

// Eight ASCII digits as an integer, four multiplications for all of them.
u64 Parse8(const unsigned char* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  v -= 0x3030303030303030ULL;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
}

// c = c * 10^len + the len ASCII digits at p.
void AppendDigits(Big& c, const unsigned char* p, i64 len) {
  while (len > 0) {
    const int take = len < 19 ? static_cast<int>(len) : 19;
    u64 chunk = 0;
    int left = take;
    for (; left >= 8; left -= 8, p += 8) chunk = chunk * 100000000 + Parse8(p);
    for (; left > 0; --left) chunk = chunk * 10 + (*p++ - '0');
    MulSmall(c, Pow10u64(take));
    AddSmall(c, chunk);
    len -= take;
  }
}

bool AnyNonZero(const unsigned char* p, const unsigned char* end) {
  for (; p < end; ++p) {
    if (*p != '0') return true;
  }
  return false;
}

decSext* SyntaxError(decSext* out, decContext* ctx) {
  return Invalid(out, ctx, DEC_Conversion_syntax);
}

// [s]NaN[digits] after the sign.
decSext* ParseNaN(decSext* out, const unsigned char* p, bool sign, bool signaling,
                  decContext* ctx) {
  while (*p == '0') ++p;
  const unsigned char* digits = p;
  while (IsDigit(*p)) ++p;
  if (*p != '\0' || p - digits > kDigits - 1) return SyntaxError(out, ctx);
  Big payload;
  payload.n = 0;
  AppendDigits(payload, digits, p - digits);
  PackNaN(out, sign, signaling, payload);
  return out;
}

decSext* Parse(decSext* out, const char* text, decContext* ctx) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  bool sign = false;
  if (*p == '+' || *p == '-') sign = *p++ == '-';
  if (!IsDigit(*p) && *p != '.') {
    if (Match(p, "inf")) {
      Match(p, "inity");
      if (*p != '\0') return SyntaxError(out, ctx);
      PackInfinite(out, sign);
      return out;
    }
    if (Match(p, "nan")) return ParseNaN(out, p, sign, false, ctx);
    if (Match(p, "snan")) return ParseNaN(out, p, sign, true, ctx);
    return SyntaxError(out, ctx);
  }
  // Digits before and after the point, as two runs.
  const unsigned char* int_begin = p;
  while (IsDigit(*p)) ++p;
  const unsigned char* int_end = p;
  const unsigned char* frac_begin = p;
  if (*p == '.') {
    frac_begin = ++p;
    while (IsDigit(*p)) ++p;
  }
  const unsigned char* frac_end = p;
  if (int_begin == int_end && frac_begin == frac_end) return SyntaxError(out, ctx);
  i64 exponent = 0;
  if (Lower(*p) == 'e') {
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return SyntaxError(out, ctx);
    for (; IsDigit(*p); ++p) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (*p != '\0') return SyntaxError(out, ctx);
  // The significant digits (leading zeros skipped) span at most the two runs; the first 53
  // are kept and the rest only tell whether they are all zero.
  const unsigned char* first_begin = int_begin;
  while (first_begin < int_end && *first_begin == '0') ++first_begin;
  const unsigned char* first_end = int_end;
  const unsigned char* second_begin = frac_begin;
  const unsigned char* second_end = frac_end;
  if (first_begin == first_end) {
    first_begin = frac_begin;
    while (first_begin < frac_end && *first_begin == '0') ++first_begin;
    first_end = frac_end;
    second_begin = second_end;
  }
  const i64 first = first_end - first_begin;
  const i64 second = second_end - second_begin;
  const i64 kept = first + second < kKeptDigits ? first + second : kKeptDigits;
  const i64 exp = exponent - (frac_end - frac_begin);
  if (kept <= 19 && exp >= kEmin && exp <= kEtop) {  // exact in one limb, in range
    u64 v = 0;
    for (const unsigned char* q = first_begin; q < first_end; ++q) v = v * 10 + (*q - '0');
    for (const unsigned char* q = second_begin; q < second_end; ++q) v = v * 10 + (*q - '0');
    StoreSmall(out, sign, static_cast<int>(exp), v);
    return out;
  }
  Big c;
  c.n = 0;
  bool sticky;
  if (kept <= first) {
    AppendDigits(c, first_begin, kept);
    sticky = AnyNonZero(first_begin + kept, first_end) || AnyNonZero(second_begin, second_end);
  } else {
    AppendDigits(c, first_begin, first);
    AppendDigits(c, second_begin, kept - first);
    sticky = AnyNonZero(second_begin + (kept - first), second_end);
  }
  const i64 dropped = first + second - kept;
  Finish(out, sign, exp + dropped, c, sticky, ctx, ctx->round);
  return out;
}

char* PutExponent(char* p, i64 exponent) {
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  u64 magnitude = exponent < 0 ? 0 - static_cast<u64>(exponent) : static_cast<u64>(exponent);
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

// A finite number's text from its sign, exponent and coefficient digits.
template <typename Coefficient>
char* FiniteText(char* out, bool sign, int exp, const Coefficient& c, int count) {
  char* p = out;
  if (sign) *p++ = '-';
  const int left = exp + count;  // digits left of the point
  const int dot = exp <= 0 && left > -6 ? left : 1;
  if (dot <= 0) {
    std::memcpy(p, "0.000000", 8);  // "0." and -dot zeros
    p += 2 - dot;
    p += PutDigits(c, count, 0, p);
  } else {
    p += PutDigits(c, count, dot, p);
  }
  if (left != dot) p = PutExponent(p, left - dot);
  *p = '\0';
  return out;
}

}  // namespace

}  // namespace decsext

using namespace decsext;

decSext* decSextFromString(decSext* out, const char* text, decContext* ctx) {
  if (text == nullptr) return SyntaxError(out, ctx);
  return Parse(out, text, ctx);
}

char* decSextToString(const decSext* n, char* out) {
  Small small;
  if (LoadSmall(n, small)) {
    return FiniteText(out, small.sign, small.exp, small.c, small.c ? DigitsU64(small.c) : 1);
  }
  Num a;
  Unpack(a, n);
  if (a.kind == kFinite) return FiniteText(out, a.sign, a.exp, a.c, a.c.n ? Digits(a.c) : 1);
  char* p = out;
  if (a.sign) *p++ = '-';
  if (a.kind == kInfinite) {
    std::memcpy(p, "Infinity", 9);
    return out;
  }
  if (a.kind == kSignalingNaN) *p++ = 's';
  std::memcpy(p, "NaN", 3);
  p += 3;
  if (a.c.n != 0) p += PutDigits(a.c, Digits(a.c), 0, p);
  *p = '\0';
  return out;
}

decSext* decSextFromDouble(decSext* out, double value, decContext* ctx) {
  if (std::isnan(value)) return decSextNaN(out);
  char text[40];
  std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
  *r.ptr = '\0';
  return Parse(out, text, ctx);  // at most 17 significant digits: exact
}

double decSextToDouble(const decSext* n, decContext* ctx) {
  Num a;
  Unpack(a, n);
  if (a.kind == kQuietNaN || a.kind == kSignalingNaN) {
    if (a.kind == kSignalingNaN) ctx->status |= DEC_Invalid_operation;
    return a.sign ? -std::numeric_limits<double>::quiet_NaN()
                  : std::numeric_limits<double>::quiet_NaN();
  }
  const double sign = a.sign ? -1.0 : 1.0;
  if (a.kind == kInfinite) return sign * std::numeric_limits<double>::infinity();
  if (a.c.n == 0) return sign * 0.0;
  char text[kMaxLimbs * 20 + 32];
  char* p = text;
  if (a.sign) *p++ = '-';
  const int count = Digits(a.c);
  p += PutDigits(a.c, count, 0, p);
  p = PutExponent(p, a.exp);
  double value = 0;
  std::from_chars_result r = std::from_chars(text, p, value);
  if (r.ec == std::errc::result_out_of_range) {
    value = a.exp + count - 1 > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  return value;
}
