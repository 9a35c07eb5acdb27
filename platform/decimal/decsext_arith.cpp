// Addition, multiplication, fused multiply-add, comparison and sign operations of the
// decimal engine.
#include <utility>

#include "platform/decimal/decsext_int.h"

namespace decsext {

namespace {

// sign_a * a * 10^exp_a + sign_b * b * 10^exp_b, rounded, with the exponent rules of
// addition; shared by add and fused multiply-add, so a and b may have up to 104 digits and
// exponents beyond the format's range.
void AddFinite(decSext* out, bool sign_a, i64 exp_a, Big& a, bool sign_b, i64 exp_b, Big& b,
               decContext* ctx) {
  const int round = RoundingOf(ctx->round);
  if (a.n == 0 && b.n == 0) {
    bool sign = sign_a == sign_b ? sign_a : round == DEC_ROUND_FLOOR;
    Finish(out, sign, exp_a < exp_b ? exp_a : exp_b, a, ctx);
    return;
  }
  if (a.n == 0 || b.n == 0) {
    // The non-zero operand, moved towards the ideal exponent by as many zeros as fit.
    const i64 ideal = exp_a < exp_b ? exp_a : exp_b;
    Big& x = a.n != 0 ? a : b;
    const bool sign = a.n != 0 ? sign_a : sign_b;
    const i64 exp = a.n != 0 ? exp_a : exp_b;
    i64 shift = exp - ideal;
    if (shift > kDigits + 1) shift = kDigits + 1;
    int room = kDigits - Digits(x);
    if (room < 0) room = 0;
    if (shift > room) {
      shift = room;
      ctx->status |= DEC_Rounded;
    }
    MulPow10(x, static_cast<int>(shift));
    Finish(out, sign, exp - shift, x, ctx);
    return;
  }
  if (exp_a < exp_b) {
    std::swap(a, b);
    std::swap(sign_a, sign_b);
    std::swap(exp_a, exp_b);
  }
  const i64 d = exp_a - exp_b;
  i64 exp = exp_a;
  if (d > 0) {
    const int da = Digits(a);
    if (da + d <= kDigits + 19 || da + d < Digits(b) + 3) {
      // Exact: a aligned to b's exponent stays within 107 digits.
      MulPow10(a, static_cast<int>(d));
      exp = exp_b;
    } else {
      // b lies two or more digits below a's 54 leading digits: keep its part above them and
      // one sticky digit below, which rounds exactly as b's full digits would.
      const int pad = da < kDigits + 2 ? kDigits + 2 - da : 0;
      MulPow10(a, pad);
      exp = exp_a - pad;
      RoundClass cls = DivPow10(b, exp - exp_b, false);
      MulSmall(a, 10);
      MulSmall(b, 10);
      if (cls != kExact) AddSmall(b, 1);
      --exp;
    }
  }
  bool sign;
  if (sign_a == sign_b) {
    Add(a, b);
    sign = sign_a;
  } else {
    int cmp = Compare(a, b);
    if (cmp == 0) {
      a.n = 0;
      sign = round == DEC_ROUND_FLOOR;
    } else if (cmp > 0) {
      Sub(a, b);
      sign = sign_a;
    } else {
      SubFrom(b, a);
      sign = sign_b;
    }
  }
  Finish(out, sign, exp, a, ctx);
}

// x = c * m for the n limbs of c; x has n + 1 limbs.
inline void MulLimbs(const u64* c, int n, u64 m, u64* x) {
  u64 carry = 0;
#pragma GCC unroll 4
  for (int i = 0; i < n; ++i) {
    const u128 t = static_cast<u128>(c[i]) * m + carry;
    x[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  x[n] = carry;
}

// Exponents this far apart at most are aligned with one or two multiplications by a limb.
constexpr int kAlignedExponents = 38;

// hi + lo, non-zero finite values with hi.exp - lo.exp <= kAlignedExponents: hi's coefficient
// aligned to lo's exponent and the exact sum or difference in four or five limbs, then one
// rounding.
void AddAligned(decSext* out, const Num& hi, const Num& lo, decContext* ctx) {
  const int d = hi.exp - lo.exp;
  u64 x[5];
  int n;  // limbs of x
  if (d <= 19) {
    MulLimbs(hi.c.w, 3, Pow10u64(d), x);  // all three limbs of a finite coefficient are defined
    n = 4;
  } else {
    u64 t[4];
    MulLimbs(hi.c.w, 3, Pow10u64(19), t);
    MulLimbs(t, 4, Pow10u64(d - 19), x);
    n = 5;
  }
  const u64 y[5] = {lo.c.w[0], lo.c.w[1], lo.c.w[2], 0, 0};
  Big c;
  bool sign = hi.sign;
  if (hi.sign == lo.sign) {
    u64 carry = 0;
#pragma GCC unroll 5
    for (int i = 0; i < n; ++i) {
      const u128 t = static_cast<u128>(x[i]) + y[i] + carry;
      c.w[i] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
  } else {
    int top = n - 1;
    while (top > 0 && x[top] == y[top]) --top;
    const bool x_smaller = x[top] < y[top];
    const u64* big = x_smaller ? y : x;
    const u64* small = x_smaller ? x : y;
    u64 borrow = 0;
#pragma GCC unroll 5
    for (int i = 0; i < n; ++i) {
      c.w[i] = big[i] - small[i] - borrow;
      borrow = (big[i] < small[i]) || (big[i] - small[i] < borrow);
    }
    if (x_smaller) sign = lo.sign;
  }
  c.n = n;
  Trim(c);
  if (c.n == 0) sign = RoundingOf(ctx->round) == DEC_ROUND_FLOOR;
  Finish(out, sign, lo.exp, c, ctx);
}

decSext* AddOrSubtract(decSext* out, const decSext* x, const decSext* y, bool negate,
                       decContext* ctx) {
  Small p;
  Small q;
  if (LoadSmall(x, p) && LoadSmall(y, q)) {
    // One-limb coefficients less than 20 digits of exponent apart, no subnormal: exact in
    // 128 bits (below 2^64 * 10^19 + 2^64).
    q.sign ^= negate;
    if (p.exp < q.exp) std::swap(p, q);
    const int d = p.exp - q.exp;
    if (d <= 19 && q.exp >= kEmin) {
      const u128 aligned = static_cast<u128>(p.c) * Pow10u64(d);
      if (p.sign == q.sign) {
        StoreSmall(out, p.sign, q.exp, aligned + q.c);
      } else if (aligned > q.c) {
        StoreSmall(out, p.sign, q.exp, aligned - q.c);
      } else if (aligned < q.c) {
        StoreSmall(out, q.sign, q.exp, q.c - aligned);
      } else {
        StoreSmall(out, RoundingOf(ctx->round) == DEC_ROUND_FLOOR, q.exp, 0);
      }
      return out;
    }
  }
  Num a;
  Num b;
  if (UnpackOperands(a, b, x, y, out, ctx)) return out;
  b.sign ^= negate;
  if (a.kind == kInfinite || b.kind == kInfinite) {
    if (a.kind == kInfinite && b.kind == kInfinite && a.sign != b.sign) {
      return Invalid(out, ctx, DEC_Invalid_operation);
    }
    PackInfinite(out, a.kind == kInfinite ? a.sign : b.sign);
    return out;
  }
  if (a.c.n != 0 && b.c.n != 0 &&
      (a.exp >= b.exp ? a.exp - b.exp : b.exp - a.exp) <= kAlignedExponents) {
    if (a.exp >= b.exp) {
      AddAligned(out, a, b, ctx);
    } else {
      AddAligned(out, b, a, ctx);
    }
    return out;
  }
  AddFinite(out, a.sign, a.exp, a.c, b.sign, b.exp, b.c, ctx);
  return out;
}

// Order of two non-NaN values: -1, 0, 1.
int CompareValues(const Num& a, const Num& b) {
  if (a.kind == kInfinite || b.kind == kInfinite) {
    if (a.kind == b.kind && a.sign == b.sign) return 0;
    if (a.kind == kInfinite) return a.sign ? -1 : 1;
    return b.sign ? 1 : -1;
  }
  if (a.c.n == 0 || b.c.n == 0) {
    if (a.c.n == 0 && b.c.n == 0) return 0;
    if (a.c.n == 0) return b.sign ? 1 : -1;
    return a.sign ? -1 : 1;
  }
  if (a.sign != b.sign) return a.sign ? -1 : 1;
  const int da = Digits(a.c);
  const int db = Digits(b.c);
  const int adj_a = a.exp + da;
  const int adj_b = b.exp + db;
  int mag;
  if (adj_a != adj_b) {
    mag = adj_a < adj_b ? -1 : 1;
  } else if (a.exp >= b.exp) {
    Big t = a.c;
    MulPow10(t, a.exp - b.exp);
    mag = Compare(t, b.c);
  } else {
    Big t = b.c;
    MulPow10(t, b.exp - a.exp);
    mag = Compare(a.c, t);
  }
  return a.sign ? -mag : mag;
}

}  // namespace

}  // namespace decsext

using namespace decsext;

decSext* decSextAdd(decSext* out, const decSext* a, const decSext* b, decContext* ctx) {
  return AddOrSubtract(out, a, b, false, ctx);
}

decSext* decSextSubtract(decSext* out, const decSext* a, const decSext* b, decContext* ctx) {
  return AddOrSubtract(out, a, b, true, ctx);
}

decSext* decSextMultiply(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Small p;
  Small q;
  if (LoadSmall(x, p) && LoadSmall(y, q)) {  // exact: below 2^128, so at most 39 digits
    const int exp = p.exp + q.exp;
    if (exp >= kEmin && exp <= kEtop) {
      StoreSmall(out, p.sign != q.sign, exp, static_cast<u128>(p.c) * q.c);
      return out;
    }
  }
  Num a;
  Num b;
  if (UnpackOperands(a, b, x, y, out, ctx)) return out;
  const bool sign = a.sign != b.sign;
  if (a.kind == kInfinite || b.kind == kInfinite) {
    if ((a.kind == kFinite && a.c.n == 0) || (b.kind == kFinite && b.c.n == 0)) {
      return Invalid(out, ctx, DEC_Invalid_operation);
    }
    PackInfinite(out, sign);
    return out;
  }
  Big product;
  Mul(product, a.c, b.c);
  Finish(out, sign, static_cast<i64>(a.exp) + b.exp, product, ctx);
  return out;
}

decSext* decSextFMA(decSext* out, const decSext* x, const decSext* y, const decSext* z,
                    decContext* ctx) {
  Num a;
  Num b;
  Num c;
  Unpack(a, x);
  Unpack(b, y);
  Unpack(c, z);
  // The product's NaN comes first; a NaN addend only matters after a valid product, except
  // that a signalling one wins over a quiet NaN product.
  if (a.kind != kFinite && a.kind != kInfinite) {
    if (a.kind == kQuietNaN && b.kind != kSignalingNaN && c.kind == kSignalingNaN) {
      PropagateNaN(out, c, ctx);
    } else {
      PropagateNaN(out, a, b, ctx);
    }
    return out;
  }
  if (b.kind != kFinite && b.kind != kInfinite) {
    PropagateNaN(out, b.kind == kQuietNaN && c.kind == kSignalingNaN ? c : b, ctx);
    return out;
  }
  const bool sign = a.sign != b.sign;
  if (a.kind == kInfinite || b.kind == kInfinite) {
    if ((a.kind == kFinite && a.c.n == 0) || (b.kind == kFinite && b.c.n == 0)) {
      return Invalid(out, ctx, DEC_Invalid_operation);
    }
    if (PropagateNaN(out, c, ctx)) return out;
    if (c.kind == kInfinite && c.sign != sign) return Invalid(out, ctx, DEC_Invalid_operation);
    PackInfinite(out, sign);
    return out;
  }
  if (PropagateNaN(out, c, ctx)) return out;
  if (c.kind == kInfinite) {
    PackInfinite(out, c.sign);
    return out;
  }
  Big product;
  Mul(product, a.c, b.c);
  AddFinite(out, sign, static_cast<i64>(a.exp) + b.exp, product, c.sign, c.exp, c.c, ctx);
  return out;
}

decSext* decSextCompare(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Num a;
  Num b;
  if (UnpackOperands(a, b, x, y, out, ctx)) return out;
  int order = CompareValues(a, b);
  Big one;
  SetU64(one, order != 0);
  PackFinite(out, order < 0, 0, one);
  return out;
}

decSext* decSextMinus(decSext* out, const decSext* x, decContext* ctx) {
  Num a;
  Unpack(a, x);
  if (PropagateNaN(out, a, ctx)) return out;
  if (a.kind == kInfinite) {
    PackInfinite(out, !a.sign);
    return out;
  }
  // 0 - a: a zero result is positive unless rounding towards -infinity.
  const bool sign = a.c.n == 0 && RoundingOf(ctx->round) != DEC_ROUND_FLOOR ? false : !a.sign;
  Finish(out, sign, a.exp, a.c, ctx);
  return out;
}

decSext* decSextAbs(decSext* out, const decSext* x, decContext* ctx) {
  Num a;
  Unpack(a, x);
  if (PropagateNaN(out, a, ctx)) return out;
  if (a.kind == kInfinite) {
    PackInfinite(out, false);
    return out;
  }
  Finish(out, false, a.exp, a.c, ctx);
  return out;
}
