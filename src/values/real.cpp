// QzbReal: representation, conversions from and to integers, doubles, the database numeric
// record and the raw form, and the arithmetic, comparison and rounding operations. The text
// conversions are in decimal_text.cpp.
#include <cstring>

#include "src/values/real_internal.h"

using Access = QzbRealAccess;

namespace {

using BinaryOp = decSext* (*)(decSext*, const decSext*, const decSext*, decContext*);

// Magnitudes of the database numeric record.
using Magnitude = unsigned __int128;
constexpr Magnitude maxMagnitude = ~Magnitude{0};

decSext nullValue() {
  decSext d;
  decSextNaN(&d);
  return d;
}

QzbReal nullReal() {
  return QzbReal();
}

void setError(bool* error, bool value) {
  if (error != nullptr) *error = value;
}

// receiver op other with the receiver's status and the error flag as the family reports them.
QzbReal arithmetic(QzbReal& receiver, const QzbReal& other, bool* error, BinaryOp op) {
  decContext ctx = freshContext();
  decSext result;
  op(&result, Access::view(receiver), Access::view(other), &ctx);
  std::uint32_t& status = Access::status(receiver);
  status = 0;
  setError(error, false);
  Access::setConditions(receiver, ctx);
  // Inexact (overflow included) is truncation; any other condition, also a rounding that
  // dropped only zeros or a clamped exponent, is reported as an error.
  if (decContextTestStatus(&ctx, DEC_Inexact) != 0)
    status |= Access::truncatedBit;
  else if (ctx.status != 0)
    setError(error, true);
  return Access::make(result);
}

// receiver = receiver op other: the result and status 0, as assigning the family's result.
void compound(QzbReal& receiver, const QzbReal& other, BinaryOp op) {
  decContext ctx = freshContext();
  decSext result;
  op(&result, Access::view(receiver), Access::view(other), &ctx);
  Access::setValue(receiver, result);
  Access::status(receiver) = 0;
}

// The value rounded to an integer with the given rounding code.
decSext integral(const decSext& v, int rounding) {
  decContext ctx = freshContext();
  decSext result;
  decSextToIntegralValue(&result, &v, &ctx, rounding);
  return result;
}

// The magnitude of the record's 16 bytes, byte 0 least significant.
Magnitude readMagnitude(const unsigned char* bytes) {
  Magnitude m = 0;
  for (int i = 15; i >= 0; --i) m = (m << 8) | bytes[i];
  return m;
}

void writeMagnitude(Magnitude m, unsigned char* bytes) {
  for (int i = 0; i < 16; ++i) {
    bytes[i] = static_cast<unsigned char>(m & 0xFF);
    m >>= 8;
  }
}

}  // namespace

QzbReal::QzbReal() {
  Access::setValue(*this, nullValue());
}

QzbReal::QzbReal(int64 value) {
  assign(value);
}

QzbReal::QzbReal(double value) {
  assign(value);
}

const QzbReal& QzbReal::operator=(double value) {
  return assign(value);
}

const QzbReal& QzbReal::assign(int64 value) {
  status_ = 0;
  decSext d;
  decSextFromInt64(&d, value);
  Access::setValue(*this, d);
  return *this;
}

const QzbReal& QzbReal::assign(double value) {
  status_ = 0;
  decContext ctx = freshContext();
  decSext d;
  decSextFromDouble(&d, value, &ctx);
  Access::setValue(*this, decSextIsNaN(&d) != 0 ? nullValue() : d);
  return *this;
}

const QzbReal& QzbReal::assign(const QZ_SQL_NUMERIC_STRUCT* numeric) {
  status_ = 0;
  if (numeric == nullptr) {
    Access::setValue(*this, nullValue());
    return *this;
  }
  Magnitude m = readMagnitude(numeric->val);
  const bool negative = numeric->sign == 0 && m != 0;
  std::uint8_t digits[DECSEXT_Pmax] = {};
  for (int i = DECSEXT_Pmax - 1; m != 0; --i) {
    digits[i] = static_cast<std::uint8_t>(m % 10);
    m /= 10;
  }
  decContext ctx = freshContext();
  decSext d;
  decSextFromBCD(&d, -numeric->scale, digits, negative ? 1 : 0, &ctx);
  Access::setValue(*this, d);
  return *this;
}

const QzbReal& QzbReal::assign(const uint64 (*raw)[3], bool swap) {
  status_ = 0;
  if (raw == nullptr) {
    Access::setValue(*this, nullValue());
    return *this;
  }
  decSext d;
  std::memcpy(d.bytes, *raw, sizeof d.bytes);
  if (swap) decSextByteSwap(&d);
  Access::setValue(*this, decSextIsNaN(&d) != 0 ? nullValue() : d);
  return *this;
}

void QzbReal::asSQLNumeric(QZ_SQL_NUMERIC_STRUCT* out, bool* error, int precision,
                           int scale) const {
  setError(error, false);
  if (out == nullptr) {
    setError(error, true);
    return;
  }
  std::memset(out, 0, sizeof *out);
  out->sign = 1;
  decSext v = Access::value(*this);
  if (decSextIsZero(&v) != 0) return;
  if (precision < 0) precision = 38;
  if (scale < 0) scale = 10;
  // The record's bytes hold precisions up to 255 and scales up to 127.
  bool fits = decSextIsFinite(&v) != 0 && precision <= 255 && scale <= 127 && scale <= precision;
  if (fits) {
    int digits = static_cast<int>(decSextDigits(&v));
    int exponent = decSextGetExponent(&v);
    fits = digits + exponent + scale <= precision;
    if (fits && exponent != -scale) {
      decContext ctx = freshContext();
      decSext pattern;
      decSextFromInt32(&pattern, 1);
      decSextSetExponent(&pattern, &ctx, -scale);
      decSextQuantize(&v, &v, &pattern, &ctx);
      digits = static_cast<int>(decSextDigits(&v));
      fits = decSextIsNaN(&v) == 0;
    }
    fits = fits && digits <= precision && decSextIsZero(&v) == 0;
  }
  Magnitude m = 0;
  bool negative = false;
  if (fits) {
    std::uint8_t bcd[DECSEXT_Pmax];
    std::int32_t exponent;
    negative = decSextToBCD(&v, &exponent, bcd) != 0;
    for (const std::uint8_t digit : bcd) {
      if (m > (maxMagnitude - digit) / 10) {
        fits = false;
        break;
      }
      m = m * 10 + digit;
    }
  }
  if (!fits) {
    setError(error, true);
    return;
  }
  out->precision = static_cast<unsigned char>(precision);
  out->scale = static_cast<signed char>(scale);
  out->sign = negative ? 0 : 1;
  writeMagnitude(m, out->val);
}

void QzbReal::asFD(uint64 (*raw)[3]) {
  decContext ctx = freshContext();
  decSext v = Access::value(*this);
  decSext zero;
  decSextZero(&zero);
  decSextReduce(&v, &v, &ctx);
  decSextAdd(&v, &v, &zero, &ctx);
  Access::setValue(*this, v);
  if (raw != nullptr) std::memcpy(*raw, v.bytes, sizeof v.bytes);
}

int64 QzbReal::asInt64(bool* error) const {
  setError(error, false);
  const decSext v = Access::value(*this);
  decContext ctx = freshContext();
  const std::int64_t result = decSextToInt64(&v, &ctx, DEC_ROUND_FLOOR);
  if (decContextTestStatus(&ctx, DEC_Invalid_operation) != 0) {
    setError(error, true);
    return 0;
  }
  return result;
}

double QzbReal::asDouble(bool* error) const {
  setError(error, false);
  const decSext v = Access::value(*this);
  if (decSextIsNaN(&v) != 0) {
    setError(error, true);
    return 0.0;
  }
  decContext ctx = freshContext();
  return decSextToDouble(&v, &ctx);
}

bool QzbReal::isNull() const {
  const decSext v = Access::value(*this);
  return decSextIsNaN(&v) != 0;
}

void QzbReal::setNull() {
  Access::setValue(*this, nullValue());
}

QzbReal QzbReal::add(const QzbReal& other, bool* error) {
  return arithmetic(*this, other, error, decSextAdd);
}

QzbReal QzbReal::subtract(const QzbReal& other, bool* error) {
  return arithmetic(*this, other, error, decSextSubtract);
}

QzbReal QzbReal::multiply(const QzbReal& other, bool* error) {
  return arithmetic(*this, other, error, decSextMultiply);
}

QzbReal QzbReal::divide(const QzbReal& other, bool* error) {
  return arithmetic(*this, other, error, decSextDivide);
}

QzbReal QzbReal::operator+(const QzbReal& other) {
  return add(other, nullptr);
}

QzbReal QzbReal::operator-(const QzbReal& other) {
  return subtract(other, nullptr);
}

QzbReal QzbReal::operator*(const QzbReal& other) {
  return multiply(other, nullptr);
}

QzbReal QzbReal::operator/(const QzbReal& other) {
  return divide(other, nullptr);
}

QzbReal QzbReal::operator+(double other) {
  return add(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator-(double other) {
  return subtract(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator*(double other) {
  return multiply(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator/(double other) {
  return divide(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator+(int64 other) {
  return add(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator-(int64 other) {
  return subtract(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator*(int64 other) {
  return multiply(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator/(int64 other) {
  return divide(QzbReal(other), nullptr);
}

QzbReal QzbReal::operator+=(const QzbReal& other) {
  compound(*this, other, decSextAdd);
  return *this;
}

QzbReal QzbReal::operator-=(const QzbReal& other) {
  compound(*this, other, decSextSubtract);
  return *this;
}

QzbReal QzbReal::operator*=(const QzbReal& other) {
  compound(*this, other, decSextMultiply);
  return *this;
}

QzbReal QzbReal::operator/=(const QzbReal& other) {
  compound(*this, other, decSextDivide);
  return *this;
}

QzbReal QzbReal::operator+=(double other) {
  return *this += QzbReal(other);
}

QzbReal QzbReal::operator-=(double other) {
  return *this -= QzbReal(other);
}

QzbReal QzbReal::operator*=(double other) {
  return *this *= QzbReal(other);
}

QzbReal QzbReal::operator/=(double other) {
  return *this /= QzbReal(other);
}

QzbReal QzbReal::operator+=(int64 other) {
  return *this += QzbReal(other);
}

QzbReal QzbReal::operator-=(int64 other) {
  return *this -= QzbReal(other);
}

QzbReal QzbReal::operator*=(int64 other) {
  return *this *= QzbReal(other);
}

QzbReal QzbReal::operator/=(int64 other) {
  return *this /= QzbReal(other);
}

int QzbReal::compare(const QzbReal& other) const {
  const decSext a = Access::value(*this);
  const decSext b = Access::value(other);
  if (decSextIsNaN(&a) != 0 || decSextIsNaN(&b) != 0) return 1;
  decContext ctx = freshContext();
  decSext outcome;
  decSextCompare(&outcome, &a, &b, &ctx);
  if (decSextIsZero(&outcome) != 0) return 0;
  return decSextIsSigned(&outcome) != 0 ? -1 : 1;
}

bool operator<(const QzbReal& first, const QzbReal& second) {
  return first.compare(second) == -1;
}

QzbReal QzbReal::negative() const {
  const decSext v = Access::value(*this);
  decContext ctx = freshContext();
  decSext result;
  decSextMinus(&result, &v, &ctx);
  return Access::make(result);
}

QzbReal QzbReal::absolute() const {
  const decSext v = Access::value(*this);
  decContext ctx = freshContext();
  decSext result;
  decSextAbs(&result, &v, &ctx);
  return Access::make(result);
}

QzbReal QzbReal::ceiling() const {
  return Access::make(integral(Access::value(*this), DEC_ROUND_CEILING));
}

QzbReal QzbReal::floor() const {
  const decSext v = Access::value(*this);
  if (decSextIsNaN(&v) != 0) return nullReal();
  if (decSextIsSigned(&v) == 0) return Access::make(integral(v, DEC_ROUND_FLOOR));
  decSext magnitude;
  decSextCopyAbs(&magnitude, &v);
  const decSext cut = integral(magnitude, DEC_ROUND_FLOOR);
  decSext result;
  decSextCopyNegate(&result, &cut);
  return Access::make(result);
}

QzbReal QzbReal::round(int places) const {
  const decSext v = Access::value(*this);
  if (places == 0) return Access::make(v);
  const std::int64_t exponent = -static_cast<std::int64_t>(places);
  if (decSextIsNaN(&v) != 0) return nullReal();
  decContext ctx = freshContext();
  decSext result;
  if (exponent < lowestExponent || exponent > highestExponent) {
    // No coefficient of the format has that exponent.
    ctx.status |= DEC_Invalid_operation;
    decSextNaN(&result);
  } else {
    decContextSetRounding(&ctx, DEC_ROUND_HALF_UP);
    decSext pattern;
    decSextFromInt32(&pattern, 1);
    decSextSetExponent(&pattern, &ctx, static_cast<std::int32_t>(exponent));
    decSextQuantize(&result, &v, &pattern, &ctx);
    if (decSextIsNaN(&result) != 0) decSextNaN(&result);
  }
  QzbReal rounded = Access::make(result);
  Access::setConditions(rounded, ctx);
  return rounded;
}

QzbReal QzbReal::modulo(const QzbReal& other) const {
  const decSext a = Access::value(*this);
  const decSext b = Access::value(other);
  decContext ctx = freshContext();
  decSext result;
  decSextRemainderNear(&result, &a, &b, &ctx);
  // Any condition at all gives null, as does a NaN result.
  if (ctx.status != 0 || decSextIsNaN(&result) != 0) decSextNaN(&result);
  QzbReal remainder = Access::make(result);
  Access::setConditions(remainder, ctx);
  return remainder;
}

QzbReal QzbReal::sqrt(bool* error) const {
  const decSext v = Access::value(*this);
  if (decSextIsNaN(&v) != 0) {
    setError(error, true);
    return nullReal();
  }
  setError(error, false);
  decContext ctx = freshContext();
  decSext root;
  decSextSquareRoot(&root, &v, &ctx);
  QzbReal result;
  if (decContextTestStatus(&ctx, DEC_IEEE_754_Invalid_operation) != 0) {
    setError(error, true);
  } else {
    result = Access::make(root);
    if (decContextTestStatus(&ctx, DEC_Inexact | DEC_Overflow | DEC_Underflow) != 0)
      Access::status(result) |= Access::truncatedBit;
  }
  Access::setConditions(result, ctx);
  return result;
}
