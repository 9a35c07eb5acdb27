// Rounding to an exponent, reduction and the integer conversions of the decimal engine.
#include <limits>

#include "platform/decimal/decsext_int.h"

namespace decsext {

namespace {

// The integer value of a finite or infinite value rounded with the given code, when it fits
// in 64 bits; false for infinities, NaNs and larger values (Invalid operation is raised).
bool ToInteger(const decSext* n, decContext* ctx, int round, bool* sign, u64* magnitude) {
  Num a;
  Unpack(a, n);
  if (a.kind != kFinite) {
    ctx->status |= DEC_Invalid_operation;
    return false;
  }
  *sign = a.sign;
  if (a.exp >= 0) {
    if (a.c.n != 0) {
      if (Digits(a.c) + a.exp > 20) {
        ctx->status |= DEC_Invalid_operation;
        return false;
      }
      MulPow10(a.c, a.exp);
    }
  } else {
    RoundClass cls = DivPow10(a.c, -static_cast<i64>(a.exp), false);
    if (RoundsUp(RoundingOf(round), cls, a.sign, a.c)) AddSmall(a.c, 1);
  }
  if (a.c.n > 1) {
    ctx->status |= DEC_Invalid_operation;
    return false;
  }
  *magnitude = a.c.n ? a.c.w[0] : 0;
  return true;
}

decSext* FromMagnitude(decSext* out, bool sign, u64 magnitude) {
  Big c;
  SetU64(c, magnitude);
  PackFinite(out, sign, 0, c);
  return out;
}

}  // namespace

}  // namespace decsext

using namespace decsext;

decSext* decSextFromInt32(decSext* out, std::int32_t value) {
  return FromMagnitude(out, value < 0, value < 0 ? 0 - static_cast<u64>(value) : value);
}

decSext* decSextFromUInt32(decSext* out, std::uint32_t value) {
  return FromMagnitude(out, false, value);
}

decSext* decSextFromInt64(decSext* out, std::int64_t value) {
  return FromMagnitude(out, value < 0,
                       value < 0 ? 0 - static_cast<u64>(value) : static_cast<u64>(value));
}

std::int64_t decSextToInt64(const decSext* n, decContext* ctx, int round) {
  bool sign;
  u64 magnitude;
  if (!ToInteger(n, ctx, round, &sign, &magnitude)) return 0;
  const u64 limit = static_cast<u64>(std::numeric_limits<std::int64_t>::max()) + sign;
  if (magnitude > limit) {
    ctx->status |= DEC_Invalid_operation;
    return 0;
  }
  return sign ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::uint32_t decSextToUInt32(const decSext* n, decContext* ctx, int round) {
  bool sign;
  u64 magnitude;
  if (!ToInteger(n, ctx, round, &sign, &magnitude)) return 0;
  if (magnitude > std::numeric_limits<std::uint32_t>::max() || (sign && magnitude != 0)) {
    ctx->status |= DEC_Invalid_operation;
    return 0;
  }
  return static_cast<std::uint32_t>(magnitude);
}

decSext* decSextQuantize(decSext* out, const decSext* x, const decSext* pattern, decContext* ctx) {
  Num a;
  Num p;
  if (UnpackOperands(a, p, x, pattern, out, ctx)) return out;
  if (a.kind == kInfinite || p.kind == kInfinite) {
    if (a.kind != p.kind) return Invalid(out, ctx, DEC_Invalid_operation);
    PackInfinite(out, a.sign);
    return out;
  }
  const int target = p.exp;
  if (a.c.n == 0) {
    Finish(out, a.sign, target, a.c, ctx);
    return out;
  }
  const int digits = Digits(a.c);
  if (a.exp + digits - target > kDigits) return Invalid(out, ctx, DEC_Invalid_operation);
  std::uint32_t status = 0;
  if (a.exp >= target) {
    MulPow10(a.c, a.exp - target);
  } else {
    RoundClass cls = DivPow10(a.c, target - a.exp, false);
    if (RoundsUp(RoundingOf(ctx->round), cls, a.sign, a.c)) {
      AddSmall(a.c, 1);
      if (ComparePow10(a.c, kDigits) >= 0) return Invalid(out, ctx, DEC_Invalid_operation);
    }
    status = DEC_Rounded | (cls != kExact ? DEC_Inexact : 0);
  }
  if (a.c.n != 0 && target + Digits(a.c) - 1 < kEmin) status |= DEC_Subnormal;
  ctx->status |= status;
  PackFinite(out, a.sign, target, a.c);
  return out;
}

decSext* decSextReduce(decSext* out, const decSext* x, decContext* ctx) {
  Small s;
  if (LoadSmall(x, s) && s.exp >= kEmin) {  // one limb, no subnormal: strip in place
    if (s.c == 0) {
      StoreSmall(out, s.sign, 0, 0);
      return out;
    }
    while (s.exp < kEtop && s.c % 10 == 0) {
      s.c /= 10;
      ++s.exp;
    }
    StoreSmall(out, s.sign, s.exp, s.c);
    return out;
  }
  Num a;
  Unpack(a, x);
  if (PropagateNaN(out, a, ctx)) return out;
  if (a.kind == kInfinite) {
    PackInfinite(out, a.sign);
    return out;
  }
  if (a.c.n == 0) a.exp = 0;
  const int exp = a.exp + StripZeros(a.c, kEtop - a.exp);
  Finish(out, a.sign, exp, a.c, ctx);
  return out;
}

decSext* decSextToIntegralValue(decSext* out, const decSext* x, decContext* ctx, int round) {
  Num a;
  Unpack(a, x);
  if (PropagateNaN(out, a, ctx)) return out;
  if (a.kind == kInfinite) {
    PackInfinite(out, a.sign);
    return out;
  }
  if (a.exp >= 0) {
    PackFinite(out, a.sign, a.exp, a.c);
    return out;
  }
  RoundClass cls = DivPow10(a.c, -static_cast<i64>(a.exp), false);
  if (RoundsUp(RoundingOf(round), cls, a.sign, a.c)) AddSmall(a.c, 1);
  PackFinite(out, a.sign, 0, a.c);
  return out;
}
