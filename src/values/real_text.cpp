// QzbReal from and to text: the numeric-string reading with leading white space, and the
// width-bounded plain or scientific rendering.
#include <cstdint>
#include <cstring>

#include "platform/chr/uchar.h"
#include "src/text/string_internal.h"
#include "src/values/real_internal.h"

using Access = QzbRealAccess;

namespace {

constexpr int maxWidth = 61;

// Writes the decimal digits of value (at least one) and returns their number.
int writeUnsigned(char* out, int value) {
  char reversed[12];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// True when the coefficient digits of a number's text end in 1 to 9: the number as read,
// without rounding, then has no trailing zeros to reduce.
bool endsInNonZeroDigit(const char* text) {
  const char* end = text + std::strcspn(text, "Ee");
  return end > text && end[-1] >= '1' && end[-1] <= '9';
}

// Room after a piece of text for the fixed-size copies below.
constexpr int slack = 64;
// The longest text: the sign, integer part and fraction stay within the width, and a
// scientific coefficient of 54 characters at most leaves room for its exponent field.
constexpr int maxText = maxWidth + 7;

// Copies `length` bytes, at most slack, with one move of fixed size (much cheaper than one of
// variable size): source and target have slack bytes of room.
char* putText(char* p, const char* from, int length) {
  std::memcpy(p, from, slack);
  return p + length;
}

char* putZeros(char* p, int length) {
  std::memset(p, '0', slack);
  return p + length;
}

// The fraction after the integer part that ends at p: "." (when the budget of width
// characters left allows it and more), `zeros` zeros and `length` digits, cut to the
// budget, trailing zeros cut again with one digit staying. Returns the new end.
char* putFraction(const char* out, char* p, int width, int zeros, const char* digits, int length) {
  int budget = width - static_cast<int>(p - out);
  if (zeros + length == 0 || budget <= 1) return p;
  *p++ = '.';
  const char* point = p;
  --budget;
  if (zeros > budget) zeros = budget;
  p = putZeros(p, zeros);
  budget -= zeros;
  p = putText(p, digits, length < budget ? length : budget);
  while (p > point + 1 && p[-1] == '0') --p;
  return p;
}

// The scientific form after the sign at p: the first digit, the others as its fraction,
// then the exponent field of the adjusted exponent, which the width does not cover. When
// the whole coefficient must fit, or else when the field and one digit do not, -1.
int putScientific(char* out, char* p, int width, const char* digits, int count, int exponent,
                  bool wholeCoefficient) {
  const int adjusted = exponent + count - 1;
  char field[8] = {'E', adjusted < 0 ? '-' : '+'};
  const int fieldLength = 2 + writeUnsigned(field + 2, adjusted < 0 ? -adjusted : adjusted);
  const int needed = wholeCoefficient ? fieldLength + count + (count > 1 ? 1 : 0) : fieldLength + 1;
  if (needed > width) return -1;
  *p++ = digits[0];
  p = putFraction(out, p, width, 0, digits + 1, count - 1);
  std::memcpy(p, field, sizeof field);
  return static_cast<int>(p - out) + fieldLength;
}

// A reduced finite non-zero number, `count` digits (slack bytes of room after them) and the
// exponent, in at most `width` characters (plus a scientific exponent field) to out (maxText
// and slack bytes): plain unless the integer digits do not fit or the width cannot reach
// the first significant fraction digit. Returns the length, or -1 when it does not fit.
int render(bool negative, const char* digits, int count, int exponent, int width, char* out) {
  const int sign = negative ? 1 : 0;
  const int integerDigits = exponent + count > 0 ? exponent + count : 0;
  char* p = out;
  *p = '-';
  p += sign;
  if (integerDigits + sign > width || integerDigits > DECSEXT_Pmax) {
    if (exponent <= 0 || sign + count > width) return -1;
    return putScientific(out, p, width, digits, count, exponent, true);
  }
  if (exponent >= 0) {
    p = putText(p, digits, count);
    return static_cast<int>(putZeros(p, exponent) - out);
  }
  if (integerDigits > 0) {
    p = putText(p, digits, integerDigits);
    return static_cast<int>(
        putFraction(out, p, width, 0, digits + integerDigits, count - integerDigits) - out);
  }
  if (width < -exponent + sign - count + 3)
    return putScientific(out, p, width, digits, count, exponent, false);
  *p++ = '0';
  return static_cast<int>(putFraction(out, p, width, -exponent - count, digits, count) - out);
}

}  // namespace

const QzbReal& QzbReal::assign(const char* text) {
  status_ = 0;
  decSext d;
  if (text == nullptr) {
    Access::setValue(*this, *decSextNaN(&d));
    return *this;
  }
  int length = 0;
  while (np_uchar_isspace(text, &length) != 0 && length > 0) text += length;
  decContext ctx = freshContext();
  decSextFromString(&d, text, &ctx);
  if (decContextTestStatus(&ctx, DEC_Inexact) != 0) status_ |= truncatedBit;
  if (decSextIsNaN(&d) != 0)
    decSextNaN(&d);
  else if (decContextTestStatus(&ctx, DEC_Rounded) != 0 || !endsInNonZeroDigit(text))
    decSextReduce(&d, &d, &ctx);
  Access::setValue(*this, d);
  Access::setConditions(*this, ctx);
  return *this;
}

QzbString QzbReal::asString() const {
  return asString(maxWidth);
}

QzbString QzbReal::asString(int width) const {
  if (width < 1) return QzbString();
  if (width > maxWidth) width = maxWidth;
  const decSext v = Access::value(*this);
  char text[DECSEXT_Pmax + slack];
  std::int32_t exponent;
  std::int32_t count;
  const bool negative = decSextToDigits(&v, &exponent, text, &count) != 0;
  if (exponent == DECSEXT_qNaN || exponent == DECSEXT_sNaN) return QzbString();
  if (exponent == DECSEXT_Inf) {
    const int length = negative ? 9 : 8;
    return length <= width ? QzbString(negative ? "-Infinity" : "Infinity", true) : QzbString();
  }
  const char* digits = text + DECSEXT_Pmax - count;
  if (digits[0] == '0') return QzbString("0", true);
  // The reduced form: trailing zeros go into the exponent as far as the format allows.
  while (digits[count - 1] == '0' && exponent < highestExponent) {
    --count;
    ++exponent;
  }
  char out[maxText + slack];
  const int length = render(negative, digits, count, exponent, width, out);
  return length < 0 ? QzbString() : QzbStringAccess::ascii(out, static_cast<unsigned int>(length));
}
