// The decimal engine's encoding, context, final rounding and the operations that only look at
// the parts of a value.
#include "platform/decimal/decsext_int.h"

namespace decsext {

namespace {

constexpr u64 kCoefTopMask = (1ULL << 45) - 1;     // coefficient bits 172..128 in word 2
constexpr u64 kPayloadTopMask = (1ULL << 42) - 1;  // payload bits 169..128 in word 2

// The words are native 64-bit integers, least significant first, so w[2] holds the sign, the
// exponent and the top of the coefficient. The memcpy lets d have any alignment.
void Load(const decSext* d, u64 w[3]) {
  std::memcpy(w, d->bytes, 24);
}

// Limb i of a value below 2^192 (undefined limbs read as 0).
u64 Limb(const Big& c, int i) {
  return i < c.n ? c.w[i] : 0;
}

// The exponent of a finite value, or the code of a special one.
std::int32_t ExponentOf(const Num& v) {
  switch (v.kind) {
    case kInfinite:
      return DECSEXT_Inf;
    case kQuietNaN:
      return DECSEXT_qNaN;
    case kSignalingNaN:
      return DECSEXT_sNaN;
    default:
      return v.exp;
  }
}

// Modes that round this sign away from zero, and the half modes, give infinity. The others stop at
// the largest finite value, 10^52 - 1 with exponent 98253.
void Overflow(decSext* out, bool sign, decContext* ctx, int round) {
  ctx->status |= DEC_Overflow | DEC_Inexact | DEC_Rounded;
  bool infinite;
  switch (round) {
    case DEC_ROUND_CEILING:
      infinite = !sign;
      break;
    case DEC_ROUND_FLOOR:
      infinite = sign;
      break;
    case DEC_ROUND_DOWN:
    case DEC_ROUND_05UP:
      infinite = false;
      break;
    default:
      infinite = true;
  }
  if (infinite) {
    PackInfinite(out, sign);
    return;
  }
  Big largest = kPow10[kDigits];
  SubSmall(largest, 1);
  PackFinite(out, sign, kEtop, largest);
}

// decSextToBCD and decSextToDigits: each digit is written as its value plus zero.
std::int32_t CoefficientDigits(const decSext* n, std::int32_t* exponent, char zero, char* out,
                               std::int32_t* count) {
  Small s;
  // Infinities and NaNs fail LoadSmall because bits 62 and 61 are both set in them, so they reach
  // ExponentOf and get their special code.
  if (LoadSmall(n, s)) {
    *exponent = s.exp;
    *count = FixedDigits(s.c, zero, out);
    return s.sign;
  }
  Num v;
  Unpack(v, n);
  *exponent = ExponentOf(v);
  *count = FixedDigits(v.c, zero, out);
  return v.sign;
}

}  // namespace

void Unpack(Num& n, const decSext* d) {
  u64 w[3];
  Load(d, w);
  n.sign = (w[2] >> 63) != 0;
  unsigned top = static_cast<unsigned>(w[2] >> 58) & 0x1F;
  // The five bits below the sign decide: 0x1E is infinity, 0x1F a NaN, anything lower is finite.
  // This test must precede the one on bits 62 and 61, which special values also have set.
  if (top >= 0x1E) {
    n.exp = 0;
    if (top == 0x1E) {
      n.kind = kInfinite;
      n.c.n = 0;
      return;
    }
    n.kind = (w[2] >> 57) & 1 ? kSignalingNaN : kQuietNaN;
    n.c.w[0] = w[0];
    n.c.w[1] = w[1];
    n.c.w[2] = w[2] & kPayloadTopMask;
    n.c.n = 3;
    Trim(n.c);
    // A payload has at most 51 digits, but 170 bits can hold slightly more than 10^51; such a
    // payload reads as zero.
    if (ComparePow10(n.c, kDigits - 1) >= 0) n.c.n = 0;
    return;
  }
  n.kind = kFinite;
  if (((w[2] >> 61) & 3) == 3) {  // the form for coefficients of 2^173 and above: none valid
    n.exp = static_cast<std::int32_t>((w[2] >> 43) & 0x3FFFF) - DECSEXT_Bias;
    n.c.n = 0;
    return;
  }
  n.exp = static_cast<std::int32_t>((w[2] >> 45) & 0x3FFFF) - DECSEXT_Bias;
  n.c.w[0] = w[0];
  n.c.w[1] = w[1];
  n.c.w[2] = w[2] & kCoefTopMask;
  n.c.n = 3;
  Trim(n.c);
  // A coefficient of 10^52 or more reads as zero, keeping the exponent and sign. The top limb is
  // checked first so that most smaller coefficients skip the full comparison.
  if (n.c.n == 3 && n.c.w[2] >= kPow10[kDigits].w[2] && ComparePow10(n.c, kDigits) >= 0) {
    n.c.n = 0;
  }
}

// A coefficient of 10^52 or more could spill into the exponent field at bit 45 of the top word, so
// callers round first. Limb supplies zeros for the undefined limbs of a short coefficient.
void PackFinite(decSext* out, bool sign, int exp, const Big& c) {
  u64 w2 =
      (static_cast<u64>(sign) << 63) | (static_cast<u64>(exp + DECSEXT_Bias) << 45) | Limb(c, 2);
  StoreWords(out, Limb(c, 0), Limb(c, 1), w2);
}

void PackInfinite(decSext* out, bool sign) {
  StoreWords(out, 0, 0, (static_cast<u64>(sign) << 63) | (0x1EULL << 58));
}

void PackNaN(decSext* out, bool sign, bool signaling, const Big& payload) {
  u64 w2 = (static_cast<u64>(sign) << 63) | (0x1FULL << 58) | (static_cast<u64>(signaling) << 57) |
           Limb(payload, 2);
  StoreWords(out, Limb(payload, 0), Limb(payload, 1), w2);
}

void PackQuietNaN(decSext* out) {
  StoreWords(out, 0, 0, 0x1FULL << 58);
}

// q is the coefficient already truncated, and cls describes what was cut off. Under half-even,
// 12|5 stays 12 while 13|5 becomes 14.
bool RoundsUp(int round, RoundClass cls, bool sign, const Big& q) {
  if (cls == kExact) return false;
  switch (round) {
    case DEC_ROUND_CEILING:
      return !sign;
    case DEC_ROUND_FLOOR:
      return sign;
    case DEC_ROUND_UP:
      return true;
    case DEC_ROUND_DOWN:
      return false;
    case DEC_ROUND_HALF_UP:
      // Relies on the order of RoundClass: kHalf and kAboveHalf are its two highest values.
      return cls >= kHalf;
    case DEC_ROUND_HALF_DOWN:
      return cls == kAboveHalf;
    case DEC_ROUND_05UP: {
      // The last kept digit is 0 or 5 exactly when q is a multiple of 5; 2^64 = 1 mod 5.
      unsigned mod5 = 0;
      for (int i = 0; i < q.n; ++i) mod5 = (mod5 + static_cast<unsigned>(q.w[i] % 5)) % 5;
      return mod5 == 0;
    }
    default:  // half-even
      return cls == kAboveHalf || (cls == kHalf && IsOdd(q));
  }
}

void Finish(decSext* out, bool sign, i64 exp, Big& c, bool sticky, decContext* ctx, int round) {
  round = RoundingOf(round);
  // An exact zero has no digits to round, so only its exponent is moved into the valid range.
  if (c.n == 0 && !sticky) {
    i64 e = exp < kEtiny ? kEtiny : exp > kEtop ? kEtop : exp;
    if (e != exp) ctx->status |= DEC_Clamped;
    PackFinite(out, sign, static_cast<int>(e), c);
    return;
  }
  const int digits = Digits(c);
  // The exponent of the leading digit: 123 with exponent 5 gives 7. Overflow and subnormal range
  // are judged by it before rounding.
  const i64 adjusted = exp + digits - 1;
  if (adjusted > kEmax) {
    Overflow(out, sign, ctx, round);
    return;
  }
  const bool subnormal = adjusted < kEmin;
  // The lowest exponent the result may use. A normal value keeps 52 digits: 54 digits at exponent
  // 0 give 2, so two digits are dropped. A subnormal one stops at kEtiny and may keep fewer.
  i64 exp_min = subnormal ? kEtiny : exp + digits - kDigits;
  if (exp < exp_min || sticky) {
    RoundClass cls = DivPow10(c, exp_min - exp, sticky, digits);
    // With sticky set and a short coefficient, exp_min can lie below exp. No digits are dropped
    // then, so the coefficient still belongs to exp.
    if (exp_min < exp) exp_min = exp;
    if (RoundsUp(round, cls, sign, c)) {
      AddSmall(c, 1);
      // Adding one to 52 nines gives 10^52, one digit too long. The same value is stored as 10^51
      // with the exponent raised by one.
      if (ComparePow10(c, kDigits) == 0) {
        c = kPow10[kDigits - 1];
        ++exp_min;
      }
    }
    // The carry above can push a value at the top exponent out of range, which the earlier check
    // could not foresee.
    if (exp_min > kEtop) {
      Overflow(out, sign, ctx, round);
      return;
    }
    std::uint32_t status = DEC_Rounded;
    // Underflow needs both a subnormal value and lost digits; an exact subnormal result raises
    // only Subnormal.
    if (cls != kExact) status |= DEC_Inexact | (subnormal ? DEC_Underflow : 0);
    if (subnormal) status |= DEC_Subnormal;
    if (c.n == 0) status |= DEC_Clamped;
    ctx->status |= status;
    PackFinite(out, sign, static_cast<int>(exp_min), c);
    return;
  }
  if (subnormal) ctx->status |= DEC_Subnormal;
  // The leading digit is at most at kEmax here, so the padded coefficient fits 52 digits. For
  // 1E98304, 51 zeros are added and the exponent becomes 98253.
  if (exp > kEtop) {  // fold down: pad the coefficient with zeros
    MulPow10(c, static_cast<int>(exp - kEtop));
    exp = kEtop;
    ctx->status |= DEC_Clamped;
  }
  PackFinite(out, sign, static_cast<int>(exp), c);
}

// The result keeps the operand's sign and payload but is quiet, even when the operand was
// signaling.
bool PropagateNaN(decSext* out, const Num& a, decContext* ctx) {
  if (a.kind == kSignalingNaN) {
    ctx->status |= DEC_Invalid_operation;
    PackNaN(out, a.sign, false, a.c);
    return true;
  }
  if (a.kind == kQuietNaN) {
    PackNaN(out, a.sign, false, a.c);
    return true;
  }
  return false;
}

bool PropagateNaN(decSext* out, const Num& a, const Num& b, decContext* ctx) {
  // A quiet a gives way to a signaling b. If neither is a NaN, the call on b returns false.
  if (a.kind == kSignalingNaN || (b.kind != kSignalingNaN && a.kind == kQuietNaN)) {
    return PropagateNaN(out, a, ctx);
  }
  return PropagateNaN(out, b, ctx);
}

decSext* Invalid(decSext* out, decContext* ctx, std::uint32_t condition) {
  ctx->status |= condition;
  PackQuietNaN(out);
  return out;
}

}  // namespace decsext

using namespace decsext;

decContext* decContextSetRounding(decContext* ctx, int round) {
  if (round >= 0 && round < DEC_ROUND_MAX) {
    ctx->round = round;
  } else {
    // The previous rounding mode stays in force.
    ctx->status |= DEC_Invalid_context;
  }
  return ctx;
}

decSext* decSextZero(decSext* out) {
  Big zero;
  zero.n = 0;
  PackFinite(out, false, 0, zero);
  return out;
}

decSext* decSextNaN(decSext* out) {
  PackQuietNaN(out);
  return out;
}

std::uint32_t decSextIsNaN(const decSext* n) {
  // Byte 23 is the top byte of the encoding: the sign in bit 7, the five special-value bits in 6
  // to 2, the signaling bit in 1. Positive infinity is 0x78, a quiet NaN 0x7C and a signaling one
  // 0x7E.
  return (n->bytes[23] & 0x7C) == 0x7C;
}
std::uint32_t decSextIsSignaling(const decSext* n) {
  return (n->bytes[23] & 0x7E) == 0x7E;
}
std::uint32_t decSextIsInfinite(const decSext* n) {
  return (n->bytes[23] & 0x7C) == 0x78;
}
std::uint32_t decSextIsFinite(const decSext* n) {
  return (n->bytes[23] & 0x78) != 0x78;
}
std::uint32_t decSextIsSigned(const decSext* n) {
  return n->bytes[23] >> 7;
}

// Goes through Unpack because out-of-range coefficients also count as zero, which a test for zero
// bits would miss.
std::uint32_t decSextIsZero(const decSext* n) {
  Num v;
  Unpack(v, n);
  return v.kind == kFinite && v.c.n == 0;
}

std::uint32_t decSextDigits(const decSext* n) {
  Num v;
  Unpack(v, n);
  return v.c.n == 0 ? 1 : Digits(v.c);
}

std::int32_t decSextGetExponent(const decSext* n) {
  Num v;
  Unpack(v, n);
  return ExponentOf(v);
}

decSext* decSextSetExponent(decSext* n, decContext* ctx, std::int32_t exponent) {
  Num v;
  Unpack(v, n);
  // Rounds if the new exponent is too low: 123 at -98355 becomes 12 at -98354 under half-even.
  Finish(n, v.sign, exponent, v.c, ctx);
  return n;
}

std::int32_t decSextToBCD(const decSext* n, std::int32_t* exponent, std::uint8_t* bcd52) {
  std::int32_t count;
  return CoefficientDigits(n, exponent, 0, reinterpret_cast<char*>(bcd52), &count);
}

std::int32_t decSextToDigits(const decSext* n, std::int32_t* exponent, char* digits52,
                             std::int32_t* count) {
  return CoefficientDigits(n, exponent, '0', digits52, count);
}

decSext* decSextFromBCD(decSext* out, std::int32_t exponent, const std::uint8_t* bcd52,
                        std::int32_t sign, decContext* ctx) {
  Big c;
  c.n = 0;
  const bool nan = exponent == DECSEXT_qNaN || exponent == DECSEXT_sNaN;
  for (int i = 0; i < kDigits; i += 13) {  // four groups of 13 digits
    u64 group = 0;
    for (int j = i; j < i + 13; ++j) {
      if (bcd52[j] > 9) return Invalid(out, ctx, DEC_Invalid_operation);
      // A NaN's first digit is checked but dropped, leaving 51 digits, which fit the 170 payload
      // bits. Thirteen digits stay far below 2^64, so group cannot overflow.
      group = group * 10 + (nan && j == 0 ? 0 : bcd52[j]);
    }
    MulSmall(c, Pow10u64(13));
    AddSmall(c, group);
  }
  if (exponent == DECSEXT_Inf) {
    PackInfinite(out, sign != 0);
  } else if (nan) {
    PackNaN(out, sign != 0, exponent == DECSEXT_sNaN, c);
  } else {
    Finish(out, sign != 0, exponent, c, ctx);
  }
  return out;
}

// Swapping twice restores the value. In between, the other functions would misread it, since they
// expect the sign and exponent in the last bytes.
decSext* decSextByteSwap(decSext* n) {
  for (int i = 0; i < 12; ++i) {
    std::uint8_t t = n->bytes[i];
    n->bytes[i] = n->bytes[23 - i];
    n->bytes[23 - i] = t;
  }
  return n;
}

decSext* decSextCopy(decSext* out, const decSext* n) {
  // memmove allows out and n to be the same object, so the sign operations below also work in
  // place.
  std::memmove(out->bytes, n->bytes, 24);
  return out;
}

decSext* decSextCopyAbs(decSext* out, const decSext* n) {
  decSextCopy(out, n);
  // Touches the sign bit alone, so a NaN keeps its payload and stays signaling if it was.
  out->bytes[23] &= 0x7F;
  return out;
}

decSext* decSextCopyNegate(decSext* out, const decSext* n) {
  decSextCopy(out, n);
  out->bytes[23] ^= 0x80;
  return out;
}
