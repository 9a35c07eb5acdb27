// Access to a QzbReal's 192-bit value for the decimal family's sources and their tests, and
// the context that every conversion and operation starts from.
#pragma once

#include <cstring>
#include <new>

#include "platform/decimal/decsext.h"
#include "qzbase/real.h"

static_assert(sizeof(decSext) == DECSEXT_Bytes, "decSext is the 24-byte interchange value");

struct QzbRealAccess {
  static decSext value(const QzbReal& r) {
    decSext d;
    std::memcpy(d.bytes, r.value_, sizeof d.bytes);
    return d;
  }
  // The value in place, read by the engine without a copy: the byte array provides the
  // storage of the interchange value it holds.
  static const decSext* view(const QzbReal& r) {
    return std::launder(reinterpret_cast<const decSext*>(r.value_));
  }
  static void setValue(QzbReal& r, const decSext& d) {
    std::memcpy(r.value_, d.bytes, sizeof d.bytes);
  }
  static std::uint32_t& status(QzbReal& r) { return r.status_; }
  // The 24 value bytes in place, for holders that hand out the raw form.
  static const unsigned char* bytes(const QzbReal& r) { return r.value_; }
  // A real with the given value and status 0.
  static QzbReal make(const decSext& d) { return QzbReal(d.bytes); }
  static constexpr std::uint32_t truncatedBit = QzbReal::truncatedBit;
  // Records the conditions of a context in the status.
  static void setConditions(QzbReal& r, const decContext& ctx);
};

// A fresh 52-digit context: default rounding, status clear.
inline decContext freshContext() {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  return ctx;
}

// Exponents of a coefficient that the format can hold (1 with that exponent).
inline constexpr int lowestExponent = -DECSEXT_Bias;
inline constexpr int highestExponent = DECSEXT_Emax - (DECSEXT_Pmax - 1);

inline void QzbRealAccess::setConditions(QzbReal& r, const decContext& ctx) {
  struct Mapping {
    std::uint32_t engine;
    std::uint32_t condition;
  };
  static constexpr Mapping mappings[] = {
      {DEC_Overflow, QzbReal::conditionOverflow},
      {DEC_Underflow, QzbReal::conditionUnderflow},
      {DEC_Rounded, QzbReal::conditionRounded},
      {DEC_Inexact, QzbReal::conditionInexact},
      {DEC_Division_by_zero, QzbReal::conditionDivisionByZero},
      {DEC_IEEE_754_Invalid_operation, QzbReal::conditionInvalid},
      {DEC_Clamped, QzbReal::conditionClamped},
      {DEC_Subnormal, QzbReal::conditionSubnormal},
  };
  std::uint32_t conditions = 0;
  for (const Mapping& m : mappings)
    if ((ctx.status & m.engine) != 0) conditions |= m.condition;
  r.status_ =
      (r.status_ & ((1u << QzbReal::conditionShift) - 1)) | (conditions << QzbReal::conditionShift);
}
