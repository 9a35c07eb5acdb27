// Access to a QzbReal's 192-bit value for the decimal family's sources and their tests, and
// the context that every conversion and operation starts from.
#pragma once

#include <cstring>

#include "platform/decimal/decsext.h"
#include "qzbase/real.h"

static_assert(sizeof(decSext) == DECSEXT_Bytes, "decSext is the 24-byte interchange value");

struct QzbRealAccess {
  static decSext value(const QzbReal& r) {
    decSext d;
    std::memcpy(d.bytes, r.value_, sizeof d.bytes);
    return d;
  }
  static void setValue(QzbReal& r, const decSext& d) {
    std::memcpy(r.value_, d.bytes, sizeof d.bytes);
  }
  static std::uint32_t& status(QzbReal& r) { return r.status_; }
  // A real with the given value and status 0.
  static QzbReal make(const decSext& d) { return QzbReal(d.bytes); }
  static constexpr std::uint32_t truncatedBit = QzbReal::truncatedBit;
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
