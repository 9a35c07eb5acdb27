// Internals of the decSext engine: multi-limb unsigned integers on fixed storage, the
// unpacked form of a value, and the shared steps every operation ends with (rounding to the
// format, packing, NaN propagation). Not part of the engine's interface.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/decimal/decsext.h"

namespace decsext {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u128 = unsigned __int128;

inline constexpr int kDigits = 52;
inline constexpr int kEmax = 98304;
inline constexpr int kEmin = -98303;
inline constexpr int kEtop = kEmax - kDigits + 1;   // largest coefficient exponent, 98253
inline constexpr int kEtiny = kEmin - kDigits + 1;  // smallest coefficient exponent, -98354
inline constexpr int kMaxLimbs = 8;
inline constexpr int kPow10Count = 154;  // 10^0 .. 10^153, all below 2^512

// Unsigned integer, least significant limb first; n limbs in use (w[n-1] != 0), n == 0 for
// zero. Limbs at n and above are undefined.
struct Big {
  u64 w[kMaxLimbs];
  int n;
};

constexpr std::array<Big, kPow10Count> MakePow10() {
  std::array<Big, kPow10Count> table{};
  Big p{};
  p.w[0] = 1;
  p.n = 1;
  for (int k = 0; k < kPow10Count; ++k) {
    table[k] = p;
    u64 carry = 0;
    for (int i = 0; i < p.n; ++i) {
      u128 t = static_cast<u128>(p.w[i]) * 10 + carry;
      p.w[i] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    if (carry != 0 && p.n < kMaxLimbs) p.w[p.n++] = carry;
  }
  return table;
}
inline constexpr std::array<Big, kPow10Count> kPow10 = MakePow10();  // 10^k as Big
// 10^k for k <= 19.
inline constexpr u64 Pow10u64(int k) {
  return kPow10[k].w[0];
}

enum Kind : std::uint8_t { kFinite, kInfinite, kQuietNaN, kSignalingNaN };

// A value taken apart: coefficient (the payload for a NaN), exponent, sign. Unpack sets all
// three low limbs of a finite coefficient, also those above n.
struct Num {
  Big c;
  std::int32_t exp;
  bool sign;
  Kind kind;
};

// Remainder classes of a rounding: what was dropped, against half a unit of the last kept
// digit.
enum RoundClass { kExact = 0, kBelowHalf = 1, kHalf = 2, kAboveHalf = 3 };

// --- Limb arithmetic ---

inline u64 DivWide(u64 hi, u64 lo, u64 d, u64* rem) {  // (hi:lo) / d, requires hi < d
#if defined(__x86_64__)
  u64 q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  *rem = r;
  return q;
#else
  u128 x = (static_cast<u128>(hi) << 64) | lo;
  *rem = static_cast<u64>(x % d);
  return static_cast<u64>(x / d);
#endif
}

inline void Trim(Big& a) {
  while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}
inline void SetU64(Big& a, u64 v) {
  a.w[0] = v;
  a.n = v != 0;
}
inline bool IsOdd(const Big& a) {
  return a.n > 0 && (a.w[0] & 1);
}

inline int Compare(const Big& a, const Big& b) {  // -1, 0, 1
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (int i = a.n - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}
inline int ComparePow10(const Big& a, int k) {
  return Compare(a, kPow10[k]);
}  // a vs 10^k
void Add(Big& a, const Big& b);      // a += b
void Sub(Big& a, const Big& b);      // a -= b, requires a >= b
void SubFrom(const Big& a, Big& b);  // b = a - b, requires a >= b
void AddSmall(Big& a, u64 v);
void SubSmall(Big& a, u64 v);  // requires a >= v
void MulSmall(Big& a, u64 m);
void MulPow10(Big& a, int k);                  // result must fit kMaxLimbs
void Mul(Big& r, const Big& a, const Big& b);  // r must not alias a or b
void ShiftLeft(Big& a, int bits);              // a <<= bits; the result must fit kMaxLimbs
void ShiftRight(Big& a, int bits);             // a >>= bits
u64 DivSmall(Big& a, u64 d);                   // a /= d, returns the remainder
u64 DivSmallPow10(Big& a, int k);              // a /= 10^k (1 <= k <= 19), returns the remainder
// q = u / v, r = u % v; v non-zero; q and r must not alias u or v.
void DivMod(Big& q, Big& r, const Big& u, const Big& v);
// Decimal digits of v; 0 for zero by construction: std::bit_width is defined for zero (no
// count of leading zeros of 0), giving an estimate of 0 digits that 0 < 10^0 keeps.
inline int DigitsU64(u64 v) {
  const int bits = std::bit_width(v);
  const int estimate = (bits * 1233) >> 12;  // floor(bits * log10(2))
  return estimate + (v >= Pow10u64(estimate));
}
inline int Digits(const Big& a) {  // decimal digits, 0 for zero
  if (a.n <= 1) return DigitsU64(a.n ? a.w[0] : 0);
  const int bits = 64 * a.n - __builtin_clzll(a.w[a.n - 1]);
  const int estimate = (bits * 1233) >> 12;
  return estimate + (ComparePow10(a, estimate) >= 0);
}
// a /= 10^k, classifying what was dropped; sticky means non-zero digits below a's. digits
// is Digits(a) when the caller knows it, else -1.
RoundClass DivPow10(Big& a, i64 k, bool sticky, int digits = -1);
// Removes trailing zero digits, at most limit of them; returns how many were removed.
int StripZeros(Big& a, int limit);
// The 52 digits of v or of c < 10^52, leading zeros included, most significant first; each
// byte is the digit's value plus zero ('0' for text, 0 for BCD). Returns the number of
// significant digits (1 for zero).
int FixedDigits(u64 v, char zero, char* out);
int FixedDigits(const Big& c, char zero, char* out);
// The count decimal digits of a < 10^52 (count = Digits(a), 1 for zero), most significant
// first, into out, with a '.' before digit `point` when 0 < point < count; returns the bytes
// written.
int PutDigits(const Big& a, int count, int point, char* out);
int PutDigits(u64 v, int count, int point, char* out);

// --- Values ---

void Unpack(Num& n, const decSext* d);
void PackFinite(decSext* out, bool sign, int exp, const Big& c);  // c < 10^52, exp in range
void PackInfinite(decSext* out, bool sign);
void PackNaN(decSext* out, bool sign, bool signaling, const Big& payload);
void PackQuietNaN(decSext* out);  // +NaN, no payload

// A finite value whose coefficient fits one limb, read straight from the encoding: the
// fast paths of the arithmetic start from it.
struct Small {
  u64 c;
  int exp;
  bool sign;
};
inline bool LoadSmall(const decSext* d, Small& s) {
  u64 w1;
  u64 w2;
  std::memcpy(&w1, d->bytes + 8, 8);
  std::memcpy(&w2, d->bytes + 16, 8);
  if (w1 != 0 || (w2 & ((1ULL << 45) - 1)) != 0 || ((w2 >> 61) & 3) == 3) return false;
  std::memcpy(&s.c, d->bytes, 8);
  s.exp = static_cast<int>((w2 >> 45) & 0x3FFFF) - DECSEXT_Bias;
  s.sign = (w2 >> 63) != 0;
  return true;
}
// Writes the three words of a value as one 16-byte and one 8-byte store, the pieces in which
// a copy of the whole value reads it: the copy then takes the bytes straight from the stores
// instead of waiting for them to reach the cache.
inline void StoreWords(decSext* out, u64 w0, u64 w1, u64 w2) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out->bytes),
                   _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0)));
  std::memcpy(out->bytes + 16, &w2, 8);
}
// Stores a finite value with a coefficient below 2^128 and an exponent within range.
inline void StoreSmall(decSext* out, bool sign, int exp, u128 c) {
  StoreWords(out, static_cast<u64>(c), static_cast<u64>(c >> 64),
             (static_cast<u64>(sign) << 63) | (static_cast<u64>(exp + DECSEXT_Bias) << 45));
}

// Effective rounding code (unknown codes round half-even).
inline int RoundingOf(int round) {
  return round >= 0 && round < DEC_ROUND_MAX ? round : DEC_ROUND_HALF_EVEN;
}
// Whether a rounding of q with the given class and mode adds one to q.
bool RoundsUp(int round, RoundClass cls, bool sign, const Big& q);

// Rounds sign * c * 10^exp (plus a non-zero amount below c's last digit when sticky) to the
// format with the given rounding: precision, subnormal range, overflow, clamping, and the
// conditions those raise. c may have any number of digits.
void Finish(decSext* out, bool sign, i64 exp, Big& c, bool sticky, decContext* ctx, int round);
inline void Finish(decSext* out, bool sign, i64 exp, Big& c, decContext* ctx) {
  Finish(out, sign, exp, c, false, ctx, ctx->round);
}

// NaN operands of an operation: writes the result and returns true when there is one.
// Signalling NaNs come first (in operand order) and raise Invalid operation.
bool PropagateNaN(decSext* out, const Num& a, decContext* ctx);
bool PropagateNaN(decSext* out, const Num& a, const Num& b, decContext* ctx);
// Unpacks the two operands of an operation; true when a NaN among them already gave the
// result in out.
inline bool UnpackOperands(Num& a, Num& b, const decSext* x, const decSext* y, decSext* out,
                           decContext* ctx) {
  Unpack(a, x);
  Unpack(b, y);
  return PropagateNaN(out, a, b, ctx);
}
// The quiet NaN of an invalid operation, with the condition raised.
decSext* Invalid(decSext* out, decContext* ctx, std::uint32_t condition);

}  // namespace decsext
