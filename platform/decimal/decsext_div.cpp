// Division, integer division, remainders and square root of the decimal engine.
#include <cmath>

#include "platform/decimal/decsext_int.h"

namespace decsext {

namespace {

int Adjusted(const Num& a) {
  return a.exp + Digits(a.c) - 1;
}

// a's coefficient moved to a lower exponent (the result has at most 53 digits).
void Rescaled(Big& out, const Num& a, i64 exp) {
  out = a.c;
  MulPow10(out, static_cast<int>(a.exp - exp));
}

// Both coefficients brought to the lower of the two exponents.
void Aligned(Big& x, Big& y, const Num& a, const Num& b) {
  x = a.c;
  y = b.c;
  if (a.exp >= b.exp) {
    MulPow10(x, a.exp - b.exp);
  } else {
    MulPow10(y, b.exp - a.exp);
  }
}

// Truncated integer division of finite a by non-zero b: quotient q (exponent 0) and remainder
// r (exponent *r_exp, sign of a). False when the quotient needs more than 52 digits.
bool DivideToInteger(const Num& a, const Num& b, Big& q, Big& r, i64* r_exp) {
  const bool b_infinite = b.kind == kInfinite;
  const i64 ideal = b_infinite || a.exp < b.exp ? a.exp : b.exp;
  *r_exp = ideal;
  if (a.c.n == 0 || b_infinite || Adjusted(a) - Adjusted(b) <= -2) {
    q.n = 0;
    Rescaled(r, a, ideal);
    return true;
  }
  if (Adjusted(a) - Adjusted(b) > kDigits) return false;
  Big x;
  Big y;
  Aligned(x, y, a, b);
  DivMod(q, r, x, y);
  return ComparePow10(q, kDigits) < 0;
}

// Checks shared by the remainders: NaNs, an infinite dividend, a zero divisor.
bool RemainderSpecial(decSext* out, const Num& a, const Num& b, decContext* ctx) {
  if (PropagateNaN(out, a, b, ctx)) return true;
  if (a.kind == kInfinite) {
    Invalid(out, ctx, DEC_Invalid_operation);
    return true;
  }
  if (b.kind == kFinite && b.c.n == 0) {
    Invalid(out, ctx, a.c.n == 0 ? DEC_Division_undefined : DEC_Invalid_operation);
    return true;
  }
  return false;
}

// floor(sqrt(c)) for c of up to 106 digits; *exact tells whether it is the exact root.
void IntegerSquareRoot(Big& root, const Big& c, bool* exact) {
  // A 60-bit accurate estimate from above, from c's leading 63 or 64 bits...
  const int bits = 64 * c.n - __builtin_clzll(c.w[c.n - 1]);
  int shift = bits > 64 ? bits - 64 : 0;
  shift += shift & 1;
  const int index = shift / 64;
  const int offset = shift % 64;
  u64 top = c.w[index] >> offset;
  if (offset != 0 && index + 1 < c.n) top |= c.w[index + 1] << (64 - offset);
  const long double estimate = std::sqrt(static_cast<long double>(top)) + 0x1p-28L;
  const u64 lead = static_cast<u64>(estimate * 0x1p31L);
  const int up = shift / 2 - 31;
  Big q;
  Big r;
  if (up <= 0) {
    SetU64(root, (lead >> -up) + 1);
  } else {
    // The first Newton step while the estimate is lead * 2^up: c / estimate is
    // (c >> up) / lead, a division by one limb.
    q = c;
    ShiftRight(q, up);
    DivSmall(q, lead);
    SetU64(root, lead);
    ShiftLeft(root, up);
    Add(q, root);
    ShiftRight(q, 1);
    root = q;
  }
  // ...Newton steps (each doubles the accurate bits and stays at or above the root)...
  for (int step = up <= 0 ? 0 : 1; step < 2; ++step) {
    DivMod(q, r, c, root);
    Add(q, root);
    ShiftRight(q, 1);
    root = q;
  }
  // ...and the last unit.
  Big square;
  Mul(square, root, root);
  while (Compare(square, c) > 0) {
    SubSmall(root, 1);
    Mul(square, root, root);
  }
  *exact = Compare(square, c) == 0;
}

}  // namespace

}  // namespace decsext

using namespace decsext;

decSext* decSextDivide(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Small sx;
  Small sy;
  if (LoadSmall(x, sx) && LoadSmall(y, sy) && sy.c != 0 && sx.c % sy.c == 0) {
    // An exact integer quotient has the ideal exponent.
    const int exp = sx.exp - sy.exp;
    if (exp >= kEmin && exp <= kEtop) {
      StoreSmall(out, sx.sign != sy.sign, exp, sx.c / sy.c);
      return out;
    }
  }
  Num a;
  Num b;
  if (UnpackOperands(a, b, x, y, out, ctx)) return out;
  const bool sign = a.sign != b.sign;
  if (a.kind == kInfinite) {
    if (b.kind == kInfinite) return Invalid(out, ctx, DEC_Invalid_operation);
    PackInfinite(out, sign);
    return out;
  }
  if (b.kind == kInfinite) {
    Big zero;
    zero.n = 0;
    ctx->status |= DEC_Clamped;
    PackFinite(out, sign, kEtiny, zero);
    return out;
  }
  if (b.c.n == 0) {
    if (a.c.n == 0) return Invalid(out, ctx, DEC_Division_undefined);
    ctx->status |= DEC_Division_by_zero;
    PackInfinite(out, sign);
    return out;
  }
  const i64 ideal = static_cast<i64>(a.exp) - b.exp;
  if (a.c.n == 0) {
    Finish(out, sign, ideal, a.c, ctx);
    return out;
  }
  // A quotient of 53 or 54 digits, with the remainder as sticky information.
  const int shift = Digits(b.c) - Digits(a.c) + kDigits + 1;
  MulPow10(a.c, shift);
  Big q;
  Big r;
  DivMod(q, r, a.c, b.c);
  i64 exp = ideal - shift;
  if (r.n != 0) {
    Finish(out, sign, exp, q, true, ctx, ctx->round);
  } else {
    exp += StripZeros(q, shift);
    Finish(out, sign, exp, q, ctx);
  }
  return out;
}

decSext* decSextDivideInteger(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Num a;
  Num b;
  if (UnpackOperands(a, b, x, y, out, ctx)) return out;
  const bool sign = a.sign != b.sign;
  if (a.kind == kInfinite) {
    if (b.kind == kInfinite) return Invalid(out, ctx, DEC_Invalid_operation);
    PackInfinite(out, sign);
    return out;
  }
  if (b.kind == kFinite && b.c.n == 0) {
    if (a.c.n == 0) return Invalid(out, ctx, DEC_Division_undefined);
    ctx->status |= DEC_Division_by_zero;
    PackInfinite(out, sign);
    return out;
  }
  Big q;
  Big r;
  i64 r_exp;
  if (!DivideToInteger(a, b, q, r, &r_exp)) return Invalid(out, ctx, DEC_Division_impossible);
  Finish(out, sign, 0, q, ctx);
  return out;
}

decSext* decSextRemainder(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Num a;
  Num b;
  Unpack(a, x);
  Unpack(b, y);
  if (RemainderSpecial(out, a, b, ctx)) return out;
  Big q;
  Big r;
  i64 r_exp;
  if (!DivideToInteger(a, b, q, r, &r_exp)) return Invalid(out, ctx, DEC_Division_impossible);
  Finish(out, a.sign, r_exp, r, ctx);
  return out;
}

decSext* decSextRemainderNear(decSext* out, const decSext* x, const decSext* y, decContext* ctx) {
  Num a;
  Num b;
  Unpack(a, x);
  Unpack(b, y);
  if (RemainderSpecial(out, a, b, ctx)) return out;
  if (b.kind == kInfinite) {
    Finish(out, a.sign, a.exp, a.c, ctx);
    return out;
  }
  const i64 ideal = a.exp < b.exp ? a.exp : b.exp;
  if (a.c.n == 0) {
    Finish(out, a.sign, ideal, a.c, ctx);
    return out;
  }
  const int expdiff = Adjusted(a) - Adjusted(b);
  if (expdiff > kDigits) return Invalid(out, ctx, DEC_Division_impossible);
  Big r;
  if (expdiff <= -2) {
    Rescaled(r, a, ideal);
    Finish(out, a.sign, ideal, r, ctx);
    return out;
  }
  Big x_aligned;
  Big y_aligned;
  Aligned(x_aligned, y_aligned, a, b);
  Big q;
  DivMod(q, r, x_aligned, y_aligned);
  // Move to the nearer multiple: when 2r > divisor, or 2r = divisor and q is odd.
  Big twice = r;
  Add(twice, r);
  if (IsOdd(q)) AddSmall(twice, 1);
  bool sign = a.sign;
  if (Compare(twice, y_aligned) > 0) {
    SubFrom(y_aligned, r);
    sign = !sign;
    AddSmall(q, 1);
  }
  if (ComparePow10(q, kDigits) >= 0) return Invalid(out, ctx, DEC_Division_impossible);
  Finish(out, sign, ideal, r, ctx);
  return out;
}

decSext* decSextSquareRoot(decSext* out, const decSext* x, decContext* ctx) {
  Num a;
  Unpack(a, x);
  if (PropagateNaN(out, a, ctx)) return out;
  if (a.kind == kInfinite) {
    if (a.sign) return Invalid(out, ctx, DEC_Invalid_operation);
    PackInfinite(out, false);
    return out;
  }
  if (a.c.n == 0) {  // sqrt(-0) is -0
    Finish(out, a.sign, a.exp >> 1, a.c, ctx);
    return out;
  }
  if (a.sign) return Invalid(out, ctx, DEC_Invalid_operation);
  // Root of a 105- or 106-digit integer: 53 digits, then one rounding (always half-even).
  const int digits = Digits(a.c);
  i64 exp = a.exp >> 1;
  Big c = a.c;
  int half_digits;
  if (a.exp & 1) {
    MulSmall(c, 10);
    half_digits = (digits >> 1) + 1;
  } else {
    half_digits = (digits + 1) >> 1;
  }
  const int shift = kDigits + 1 - half_digits;
  MulPow10(c, 2 * shift);
  exp -= shift;
  Big root;
  bool exact;
  IntegerSquareRoot(root, c, &exact);
  if (exact) {
    Big rest;
    Big scaled = root;
    DivMod(root, rest, scaled, kPow10[shift]);
    Finish(out, false, exp + shift, root, false, ctx, DEC_ROUND_HALF_EVEN);
  } else {
    Finish(out, false, exp, root, true, ctx, DEC_ROUND_HALF_EVEN);
  }
  return out;
}
