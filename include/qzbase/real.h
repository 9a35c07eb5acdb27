/// @file
/// QzbReal: the library's exact decimal number, 52 significant digits in the 192-bit decimal
/// floating-point format, for database numerics and money amounts. The null value is NaN.
///
/// Every conversion and operation works in a fresh 52-digit context. The truncated bit tells
/// that the last conversion or operation that reports it had to drop non-zero digits; the
/// arithmetic family and the plain operators set it on their left operand (the receiver),
/// sqrt on its result. Failures are results: null values, null strings and bool* flags (each
/// may be null; it is then not written). Only the renderings allocate: their QzbString.
///
/// Example:
/// @code
/// QzbReal price;
/// price.assign("19.99");
/// QzbReal total = price * 3;                   // 59.97, exact
/// total += QzbReal(int64{5});
/// QzbString shown = total.round(1).asString(); // "65.0"
/// @endcode
#pragma once

#include <cstdint>
#include <cstring>

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// The database numeric record, in the layout of ODBC's SQL_NUMERIC_STRUCT: the number is
/// magnitude x 10^-scale, the magnitude an unsigned 128-bit little-endian integer.
struct QZ_SQL_NUMERIC_STRUCT {
  unsigned char precision;  ///< total number of decimal digits
  signed char scale;        ///< digits after the decimal point
  unsigned char sign;       ///< 1 positive, 0 negative
  unsigned char val[16];    ///< magnitude, val[0] least significant
} __attribute__((packed));

static_assert(sizeof(QZ_SQL_NUMERIC_STRUCT) == 19, "ODBC numeric record is 19 bytes");

/// An exact decimal number of 52 significant digits, or null.
class QZB_EXPORT QzbReal {
 public:
  /// Null, status 0.
  ///@{
  QzbReal();
  /// Copies and moves copy the status and the 24 value bytes as two block copies (a
  /// defaulted member-wise copy of the byte array becomes a byte loop in the caller).
  QzbReal(const QzbReal& other) noexcept : status_(other.status_) { copyValue(other); }
  QzbReal(QzbReal&& other) noexcept : QzbReal(other) {}
  ///@}
  /// Exact integer value (exponent 0).
  ///@{
  QzbReal(int64 value);
  QzbReal(int value) : QzbReal(int64{value}) {}
  ///@}
  /// The shortest decimal that reads back as the same double (0.1 is one tenth).
  QzbReal(double value);
  virtual ~QzbReal() = default;

  /// Copies value and status.
  QzbReal& operator=(const QzbReal& other) noexcept {
    status_ = other.status_;
    copyValue(other);
    return *this;
  }
  /// Copies value and status.
  QzbReal& operator=(QzbReal&& other) noexcept { return *this = other; }
  /// As assign(double).
  const QzbReal& operator=(double value);
  /// As assign(int64).
  const QzbReal& operator=(int64 value) { return assign(value); }
  /// As assign(int).
  const QzbReal& operator=(int value) { return assign(int64{value}); }

  /// Each assignment clears the truncated bit; assign(const char*) sets it again when the
  /// text had more than 52 significant digits.
  ///@{
  const QzbReal& assign(int64 value);
  const QzbReal& assign(int value) { return assign(int64{value}); }
  const QzbReal& assign(double value);
  ///@}
  /// Leading white space is skipped; the rest must be a number (sign, digits, point,
  /// exponent, Infinity) and nothing else, or the real becomes null. Stores the reduced form.
  ///@{
  const QzbReal& assign(const char* text);
  const QzbReal& assign(const QZ_SQL_NUMERIC_STRUCT* numeric);
  ///@}
  /// The raw 24 bytes as three words in memory order; `swap` converts them from the other
  /// byte order. Any NaN becomes the null value.
  const QzbReal& assign(const uint64 (*raw)[3], bool swap);

  /// Plain or scientific text of at most `width` characters (61 at most) plus, for the
  /// scientific form, its exponent field ("E+7" to "E-98354"). Fraction digits beyond the
  /// width are cut. An infinity is "Infinity" or "-Infinity" when that fits. Null string
  /// for a null value, a width below 1 or a number that does not fit.
  ///@{
  QzbString asString(int width) const;
  QzbString asString() const;
  ///@}
  /// The value rounded to `scale` fraction digits in a record of `precision` digits
  /// (negative precision: 38, negative scale: 10). On failure `*error` is true and the
  /// record is zero with sign byte 1.
  void asSQLNumeric(QZ_SQL_NUMERIC_STRUCT* out, bool* error, int precision, int scale) const;
  /// Reduces the own value, turns a positive exponent into coefficient digits and copies
  /// the 24 bytes out in memory order.
  void asFD(uint64 (*raw)[3]);
  /// Rounded towards -infinity; null or out of range: `*error` true and 0.
  int64 asInt64(bool* error) const;
  /// The nearest double; null: `*error` true and 0.0.
  double asDouble(bool* error) const;

  /// True for the null value.
  bool isNull() const;
  /// Stores the null value; the status stays.
  void setNull();
  /// True when the last conversion or operation that reports it dropped non-zero digits.
  bool truncated() const { return (status_ & truncatedBit) != 0; }

  /// The decimal conditions that made the value: on the receiver of assign(const char*) and
  /// of the arithmetic family (where the truncated bit lands), on the result of sqrt, modulo
  /// and round; 0 on every other value. They explain a rounding or a failure and change none
  /// of the rules of the truncated bit, the error flags and the null results.
  enum Condition : std::uint32_t {
    conditionOverflow = 1u << 0,
    conditionUnderflow = 1u << 1,
    conditionRounded = 1u << 2,  ///< digits were dropped, perhaps only zeros
    conditionInexact = 1u << 3,  ///< non-zero digits were dropped
    conditionDivisionByZero = 1u << 4,
    conditionInvalid = 1u << 5,   ///< invalid operation
    conditionClamped = 1u << 6,   ///< the exponent was adjusted to fit the format
    conditionSubnormal = 1u << 7  ///< below the smallest normal magnitude
  };
  /// A combination of Condition bits.
  std::uint32_t conditions() const { return status_ >> conditionShift; }

  /// receiver op other. The receiver's truncated bit is cleared and set again when the
  /// result was rounded with a loss of digits (also on overflow); `*error` is true for any
  /// other condition: division by zero, invalid operation, and also an exact result whose
  /// digits or exponent had to be adjusted (-5E+100 + 0 drops only zeros). The result,
  /// status 0, is returned in every case, also when it is an infinity or null.
  QzbReal add(const QzbReal& other, bool* error);
  /// receiver - other, as add.
  QzbReal subtract(const QzbReal& other, bool* error);
  /// receiver * other, as add.
  QzbReal multiply(const QzbReal& other, bool* error);
  /// receiver / other, as add.
  QzbReal divide(const QzbReal& other, bool* error);

  /// The family members without an error flag; the receiver's truncated bit reports
  /// rounding.
  ///@{
  QzbReal operator+(const QzbReal& other);
  QzbReal operator-(const QzbReal& other);
  QzbReal operator*(const QzbReal& other);
  QzbReal operator/(const QzbReal& other);
  QzbReal operator+(double other);
  QzbReal operator-(double other);
  QzbReal operator*(double other);
  QzbReal operator/(double other);
  ///@}
  /// An integer operand is taken exactly.
  ///@{
  QzbReal operator+(int64 other);
  QzbReal operator-(int64 other);
  QzbReal operator*(int64 other);
  QzbReal operator/(int64 other);
  QzbReal operator+(int other) { return *this + int64{other}; }
  QzbReal operator-(int other) { return *this - int64{other}; }
  QzbReal operator*(int other) { return *this * int64{other}; }
  QzbReal operator/(int other) { return *this / int64{other}; }
  ///@}
  /// The receiver takes the result and its status 0; a copy of it is returned.
  ///@{
  QzbReal operator+=(const QzbReal& other);
  QzbReal operator-=(const QzbReal& other);
  QzbReal operator*=(const QzbReal& other);
  QzbReal operator/=(const QzbReal& other);
  QzbReal operator+=(double other);
  QzbReal operator-=(double other);
  QzbReal operator*=(double other);
  QzbReal operator/=(double other);
  QzbReal operator+=(int64 other);
  QzbReal operator-=(int64 other);
  QzbReal operator*=(int64 other);
  QzbReal operator/=(int64 other);
  QzbReal operator+=(int other) { return *this += int64{other}; }
  QzbReal operator-=(int other) { return *this -= int64{other}; }
  QzbReal operator*=(int other) { return *this *= int64{other}; }
  QzbReal operator/=(int other) { return *this /= int64{other}; }
  ///@}

  /// -1, 0 or 1; a comparison that involves a null value gives 1 (the receiver is greater),
  /// also for two nulls.
  int compare(const QzbReal& other) const;
  /// compare against 0. `a < b` for two reals is the free operator below.
  ///@{
  bool operator==(const QzbReal& other) const { return compare(other) == 0; }
  bool operator!=(const QzbReal& other) const { return compare(other) != 0; }
  bool operator>(const QzbReal& other) const { return compare(other) > 0; }
  bool operator<=(const QzbReal& other) const { return compare(other) <= 0; }
  bool operator>=(const QzbReal& other) const { return compare(other) >= 0; }
  bool operator==(double other) const { return compare(QzbReal(other)) == 0; }
  bool operator!=(double other) const { return !(*this == other); }
  bool operator<(double other) const { return compare(QzbReal(other)) < 0; }
  bool operator>(double other) const { return compare(QzbReal(other)) > 0; }
  bool operator<=(double other) const { return compare(QzbReal(other)) <= 0; }
  bool operator>=(double other) const { return compare(QzbReal(other)) >= 0; }
  ///@}
  /// Integers compare exactly, not through a double.
  ///@{
  bool operator==(int64 other) const { return compare(QzbReal(other)) == 0; }
  bool operator!=(int64 other) const { return !(*this == other); }
  bool operator<(int64 other) const { return compare(QzbReal(other)) < 0; }
  bool operator>(int64 other) const { return compare(QzbReal(other)) > 0; }
  bool operator<=(int64 other) const { return compare(QzbReal(other)) <= 0; }
  bool operator>=(int64 other) const { return compare(QzbReal(other)) >= 0; }
  bool operator==(int other) const { return *this == int64{other}; }
  bool operator!=(int other) const { return *this != int64{other}; }
  bool operator<(int other) const { return *this < int64{other}; }
  bool operator>(int other) const { return *this > int64{other}; }
  bool operator<=(int other) const { return *this <= int64{other}; }
  bool operator>=(int other) const { return *this >= int64{other}; }
  ///@}

  /// Results with status 0 unless stated; a null value gives null.
  QzbReal negative() const;
  /// The value without its sign.
  QzbReal absolute() const;
  /// Towards +infinity: 2.5 gives 3, -2.5 gives -2.
  QzbReal ceiling() const;
  /// Cuts towards zero for negative values: 2.5 gives 2 and -2.5 gives -2.
  QzbReal floor() const;
  /// Half away from zero to `places` fraction digits (negative: tens, hundreds, ...);
  /// places 0 returns the value unchanged; null when the result needs more than 52 digits.
  QzbReal round(int places) const;
  /// The remainder towards the nearest multiple (ties to an even quotient): 7 modulo 4 is
  /// -1. Null for any condition: other is 0, the quotient needs more than 52 digits, or the
  /// remainder is subnormal.
  QzbReal modulo(const QzbReal& other) const;
  /// Null and `*error` true for a null or negative value; the result's truncated bit is set
  /// when it was rounded.
  QzbReal sqrt(bool* error) const;

 private:
  friend struct QzbRealAccess;
  /// The status: the truncated bit, and the conditions above it.
  ///@{
  static constexpr std::uint32_t truncatedBit = 1;
  static constexpr int conditionShift = 8;
  ///@}
  /// A real with the given 24 value bytes and status 0.
  explicit QzbReal(const unsigned char* value) { std::memcpy(value_, value, sizeof value_); }
  /// Through a local copy, so that assigning a real to itself copies no overlapping bytes.
  void copyValue(const QzbReal& other) {
    unsigned char value[sizeof value_];
    std::memcpy(value, other.value_, sizeof value);
    std::memcpy(value_, value, sizeof value_);
  }

  std::uint32_t status_ = 0;
  alignas(8) unsigned char value_[24];
};

/// first.compare(second) is -1.
QZB_EXPORT bool operator<(const QzbReal& first, const QzbReal& second);
