// Multi-limb unsigned arithmetic of the decimal engine: fixed storage, 64-bit limbs.
#include <emmintrin.h>

#include <bit>

#include "platform/decimal/decsext_int.h"

namespace decsext {

void Add(Big& a, const Big& b) {
  int n = a.n > b.n ? a.n : b.n;
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    u64 x = i < a.n ? a.w[i] : 0;
    u64 y = i < b.n ? b.w[i] : 0;
    u128 t = static_cast<u128>(x) + y + carry;
    a.w[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  a.n = n;
  if (carry != 0) a.w[a.n++] = carry;
}

void Sub(Big& a, const Big& b) {
  u64 borrow = 0;
  for (int i = 0; i < a.n; ++i) {
    u64 y = i < b.n ? b.w[i] : 0;
    u64 x = a.w[i];
    u64 t = x - y - borrow;
    borrow = (x < y) || (x - y < borrow);
    a.w[i] = t;
  }
  Trim(a);
}

void SubFrom(const Big& a, Big& b) {
  u64 borrow = 0;
  for (int i = 0; i < a.n; ++i) {
    u64 y = i < b.n ? b.w[i] : 0;
    u64 x = a.w[i];
    b.w[i] = x - y - borrow;
    borrow = (x < y) || (x - y < borrow);
  }
  b.n = a.n;
  Trim(b);
}

void AddSmall(Big& a, u64 v) {
  for (int i = 0; i < a.n && v != 0; ++i) {
    a.w[i] += v;
    v = a.w[i] < v;
  }
  if (v != 0) a.w[a.n++] = v;
}

void SubSmall(Big& a, u64 v) {
  for (int i = 0; i < a.n && v != 0; ++i) {
    u64 x = a.w[i];
    a.w[i] = x - v;
    v = x < v;
  }
  Trim(a);
}

void MulSmall(Big& a, u64 m) {
  u64 carry = 0;
  for (int i = 0; i < a.n; ++i) {
    u128 t = static_cast<u128>(a.w[i]) * m + carry;
    a.w[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  if (carry != 0) a.w[a.n++] = carry;
  if (m == 0) a.n = 0;
}

void MulPow10(Big& a, int k) {
  if (a.n == 0 || k == 0) return;
  if (k <= 19) {
    MulSmall(a, Pow10u64(k));
    return;
  }
  Big r;
  Mul(r, a, kPow10[k]);
  a = r;
}

void Mul(Big& r, const Big& a, const Big& b) {
  if (a.n == 0 || b.n == 0) {
    r.n = 0;
    return;
  }
  u64 carry = 0;
  for (int j = 0; j < b.n; ++j) {  // first row: no partial sum yet
    u128 t = static_cast<u128>(a.w[0]) * b.w[j] + carry;
    r.w[j] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  r.w[b.n] = carry;
  for (int i = 1; i < a.n; ++i) {
    carry = 0;
    const u64 x = a.w[i];
    for (int j = 0; j < b.n; ++j) {
      u128 t = static_cast<u128>(x) * b.w[j] + r.w[i + j] + carry;
      r.w[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    r.w[i + b.n] = carry;
  }
  r.n = a.n + b.n;
  Trim(r);
}

void ShiftLeft(Big& a, int bits) {
  if (a.n == 0) return;
  const int limbs = bits / 64;
  const int s = bits % 64;
  u64 spill = s ? a.w[a.n - 1] >> (64 - s) : 0;
  for (int i = a.n - 1; i >= 0; --i) {
    a.w[i + limbs] = (a.w[i] << s) | (s && i > 0 ? a.w[i - 1] >> (64 - s) : 0);
  }
  for (int i = 0; i < limbs; ++i) a.w[i] = 0;
  a.n += limbs;
  if (spill != 0) a.w[a.n++] = spill;
}

void ShiftRight(Big& a, int bits) {
  const int limbs = bits / 64;
  const int s = bits % 64;
  if (limbs >= a.n) {
    a.n = 0;
    return;
  }
  const int n = a.n - limbs;
  for (int i = 0; i < n; ++i) {
    const u64 high = i + limbs + 1 < a.n ? a.w[i + limbs + 1] : 0;
    a.w[i] = (a.w[i + limbs] >> s) | (s ? high << (64 - s) : 0);
  }
  a.n = n;
  Trim(a);
}

namespace {

// A divisor shifted to have its top bit set, with its reciprocal floor((2^128 - 1) / d) - 2^64:
// division by it takes two multiplications per limb instead of a divide instruction.
struct Reciprocal {
  u64 d;
  u64 v;
  int shift;
};

constexpr Reciprocal MakeReciprocal(u64 divisor) {
  const int shift = std::countl_zero(divisor);
  const u64 d = divisor << shift;
  return {d, static_cast<u64>(~static_cast<u128>(0) / d - (static_cast<u128>(1) << 64)), shift};
}

constexpr std::array<Reciprocal, 20> kPow10Reciprocals = [] {
  std::array<Reciprocal, 20> table{};
  for (int k = 1; k < 20; ++k) table[k] = MakeReciprocal(Pow10u64(k));
  return table;
}();

// (u1:u0) / d for u1 < d (Möller and Granlund, "Improved division by invariant integers").
inline u64 Divide2by1(u64 u1, u64 u0, const Reciprocal& r, u64* rem) {
  u128 q = static_cast<u128>(r.v) * u1 + ((static_cast<u128>(u1) << 64) | u0);
  u64 q1 = static_cast<u64>(q >> 64) + 1;
  const u64 q0 = static_cast<u64>(q);
  u64 rr = u0 - q1 * r.d;
  if (rr > q0) {
    --q1;
    rr += r.d;
  }
  if (rr >= r.d) [[unlikely]] {
    ++q1;
    rr -= r.d;
  }
  *rem = rr;
  return q1;
}

u64 DivideByReciprocal(Big& a, const Reciprocal& r) {
  const int s = r.shift;
  if (a.n == 0) return 0;
  u64 rem = s ? a.w[a.n - 1] >> (64 - s) : 0;
  int i = a.n - 1;
  if (rem == 0) {  // a top quotient limb of 0 needs no division step
    const u64 top = (a.w[i] << s) | (s != 0 && i > 0 ? a.w[i - 1] >> (64 - s) : 0);
    if (top < r.d) {
      rem = top;
      a.w[i--] = 0;
    }
  }
  for (; i >= 0; --i) {
    u64 u0 = a.w[i] << s;
    if (s != 0 && i > 0) u0 |= a.w[i - 1] >> (64 - s);
    a.w[i] = Divide2by1(rem, u0, r, &rem);
  }
  Trim(a);
  return rem >> s;
}

}  // namespace

u64 DivSmall(Big& a, u64 d) {
  if (a.n >= 3) {  // a reciprocal pays for itself
    const int shift = std::countl_zero(d);
    const u64 dn = d << shift;
    u64 unused;
    return DivideByReciprocal(a, {dn, DivWide(~dn, ~0ULL, dn, &unused), shift});
  }
  u64 rem = 0;
  for (int i = a.n - 1; i >= 0; --i) a.w[i] = DivWide(rem, a.w[i], d, &rem);
  Trim(a);
  return rem;
}

u64 DivSmallPow10(Big& a, int k) {
  return DivideByReciprocal(a, kPow10Reciprocals[k]);
}

void DivMod(Big& q, Big& r, const Big& u, const Big& v) {
  if (v.n == 1) {
    q = u;
    SetU64(r, DivSmall(q, v.w[0]));
    return;
  }
  if (Compare(u, v) < 0) {
    q.n = 0;
    r = u;
    return;
  }
  // Knuth's algorithm D on normalised operands (top divisor bit set).
  const int n = v.n;
  const int m = u.n - v.n;
  const int s = __builtin_clzll(v.w[n - 1]);
  u64 vn[kMaxLimbs];
  u64 un[kMaxLimbs + 1];
  for (int i = n - 1; i > 0; --i) vn[i] = (v.w[i] << s) | (s ? v.w[i - 1] >> (64 - s) : 0);
  vn[0] = v.w[0] << s;
  un[u.n] = s ? u.w[u.n - 1] >> (64 - s) : 0;
  for (int i = u.n - 1; i > 0; --i) un[i] = (u.w[i] << s) | (s ? u.w[i - 1] >> (64 - s) : 0);
  un[0] = u.w[0] << s;
  const u64 vtop = vn[n - 1];
  const u64 vnext = vn[n - 2];
  u64 unused;
  const Reciprocal top{vtop, m > 0 ? DivWide(~vtop, ~0ULL, vtop, &unused) : 0, 0};
  for (int j = m; j >= 0; --j) {
    u64 qhat;
    u64 rhat;
    bool rhat_big = false;  // rhat no longer fits a limb: qhat cannot be too large
    if (un[j + n] >= vtop) {
      qhat = ~0ULL;
      rhat = un[j + n - 1] + vtop;
      rhat_big = rhat < vtop;
    } else {
      qhat = m > 0 ? Divide2by1(un[j + n], un[j + n - 1], top, &rhat)
                   : DivWide(un[j + n], un[j + n - 1], vtop, &rhat);
    }
    while (!rhat_big &&
           static_cast<u128>(qhat) * vnext > ((static_cast<u128>(rhat) << 64) | un[j + n - 2])) {
      --qhat;
      rhat += vtop;
      rhat_big = rhat < vtop;
    }
    u64 borrow = 0;
    u64 carry = 0;
    for (int i = 0; i < n; ++i) {
      u128 p = static_cast<u128>(qhat) * vn[i] + carry;
      carry = static_cast<u64>(p >> 64);
      u64 plo = static_cast<u64>(p);
      u64 x = un[i + j];
      un[i + j] = x - plo - borrow;
      borrow = (x < plo) || (x - plo < borrow);
    }
    u64 x = un[j + n];
    un[j + n] = x - carry - borrow;
    if ((x < carry) || (x - carry < borrow)) {
      --qhat;
      u64 c = 0;
      for (int i = 0; i < n; ++i) {
        u128 t = static_cast<u128>(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<u64>(t);
        c = static_cast<u64>(t >> 64);
      }
      un[j + n] += c;
    }
    q.w[j] = qhat;
  }
  q.n = m + 1;
  Trim(q);
  for (int i = 0; i < n; ++i) r.w[i] = (un[i] >> s) | (s ? un[i + 1] << (64 - s) : 0);
  r.n = n;
  Trim(r);
}

RoundClass DivPow10(Big& a, i64 k, bool sticky, int digits) {
  if (k <= 0) return sticky ? kBelowHalf : kExact;
  if (a.n == 0) return sticky ? kBelowHalf : kExact;
  if (k > (digits < 0 ? Digits(a) : digits)) {  // all goes, and it is below half of 10^k
    a.n = 0;
    return kBelowHalf;
  }
  bool lower = sticky;
  int left = static_cast<int>(k);
  while (left > 19) {
    lower |= DivSmallPow10(a, 19) != 0;
    left -= 19;
  }
  u64 r = DivSmallPow10(a, left);
  u64 half = 5 * Pow10u64(left - 1);
  if (r == 0 && !lower) return kExact;
  if (r < half) return kBelowHalf;
  if (r == half && !lower) return kHalf;
  return kAboveHalf;
}

int StripZeros(Big& a, int limit) {
  if (a.n == 0) return 0;
  unsigned mod5 = 0;  // a trailing zero needs a multiple of 5 (and 2^64 = 1 mod 5)
  for (int i = 0; i < a.n; ++i) mod5 += static_cast<unsigned>(a.w[i] % 5);
  if (mod5 % 5 != 0 || (a.w[0] & 1) != 0) return 0;
  int removed = 0;
  for (int chunk = 16; chunk >= 1; chunk /= 2) {
    while (limit - removed >= chunk && (a.w[0] & ((1ULL << chunk) - 1)) == 0) {
      Big t = a;
      if (DivSmallPow10(t, chunk) != 0) break;
      a = t;
      removed += chunk;
    }
  }
  return removed;
}

namespace {

constexpr u64 kTen8 = 100000000;
constexpr u64 kTen16 = 10000000000000000;
constexpr u64 kTen18 = 1000000000000000000;

// The sixteen digits of v < 10^16 as byte values, first digit in the lowest byte: v splits
// into four groups of four digits in 32-bit lanes, those into pairs in 16-bit lanes, and the
// pairs into digits, each step a multiplication by a reciprocal in all lanes at once.
inline __m128i SixteenDigitValues(u64 v) {
  const u64 high = v / kTen8;
  const __m128i eights =
      _mm_set_epi64x(static_cast<long long>(v - high * kTen8), static_cast<long long>(high));
  // x / 10^4 = (x * 0xD1B71759) >> 45 for x < 10^8.
  const __m128i upper =
      _mm_srli_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  const __m128i lower = _mm_sub_epi32(eights, _mm_mul_epu32(upper, _mm_set1_epi32(10000)));
  const __m128i fours = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));
  // x / 100 = (x * 5243) >> 19 for x < 10^4; the upper 16 bits of each lane are zero.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  const __m128i pairs = _mm_or_si128(
      hundreds,
      _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
  // x / 10 = (x * 6554) >> 16 for x < 100.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  return _mm_or_si128(
      tens, _mm_slli_epi16(_mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
}

// The digits below write each digit as its value plus `zero` ('0' for text, 0 for BCD),
// leading zeros included, most significant first.

inline void SixteenDigits(u64 v, char zero, char* out) {  // v < 10^16
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_add_epi8(SixteenDigitValues(v), _mm_set1_epi8(zero)));
}

inline void TwoDigits(u64 v, char zero, char* out) {  // v < 100
  const u64 tens = (v * 103) >> 10;
  out[0] = static_cast<char>(zero + tens);
  out[1] = static_cast<char>(zero + (v - tens * 10));
}

inline void EighteenDigits(u64 v, char zero, char* out) {  // v < 10^18
  const u64 high = v / kTen16;
  TwoDigits(high, zero, out);
  SixteenDigits(v - high * kTen16, zero, out + 2);
}

// A value below 10^52 as (high * 10^18 + middle) * 10^18 + low.
struct Groups {
  u64 high;    // below 10^16
  u64 middle;  // below 10^18
  u64 low;     // below 10^18
};

Groups Split(u64 v) {
  return {0, v / kTen18, v % kTen18};
}

Groups Split(const Big& c) {
  // Two divisions by 10^18, the first of a value whose top limb is below the divisor: three
  // steps of two-by-one division in all.
  const Reciprocal& r = kPow10Reciprocals[18];
  static_assert(kPow10Reciprocals[18].shift > 0);
  const int s = r.shift;
  const u64 w0 = c.n > 0 ? c.w[0] : 0;
  const u64 w1 = c.n > 1 ? c.w[1] : 0;
  const u64 w2 = c.n > 2 ? c.w[2] : 0;
  u64 rem;
  const u64 q1 = Divide2by1((w2 << s) | (w1 >> (64 - s)), (w1 << s) | (w0 >> (64 - s)), r, &rem);
  const u64 q0 = Divide2by1(rem, w0 << s, r, &rem);
  const u64 low = rem >> s;
  const u64 high = Divide2by1((q1 << s) | (q0 >> (64 - s)), q0 << s, r, &rem);
  return {high, rem >> s, low};
}

// The 52 digits of g, a value with `count` digits, into out; only the groups that those
// digits reach are written, the bytes before them (leading zeros) are left as they are.
void PutGroups(const Groups& g, int count, char zero, char* out) {
  if (count > 36) SixteenDigits(g.high, zero, out);
  if (count > 18) EighteenDigits(g.middle, zero, out + 16);
  if (count > 16) {
    EighteenDigits(g.low, zero, out + 34);
  } else {
    SixteenDigits(g.low, zero, out + 36);
  }
}

// PutDigits from the count digits at `digits`.
int PlaceDigits(const char* digits, int count, int point, char* out) {
  if (point <= 0 || point >= count) {
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return count;
  }
  std::memcpy(out, digits, static_cast<std::size_t>(point));
  out[point] = '.';
  std::memcpy(out + point + 1, digits + point, static_cast<std::size_t>(count - point));
  return count + 1;
}

}  // namespace

int FixedDigits(u64 v, char zero, char* out) {
  const int count = v != 0 ? DigitsU64(v) : 1;
  std::memset(out, zero, kDigits);
  PutGroups(Split(v), count, zero, out);
  return count;
}

int FixedDigits(const Big& c, char zero, char* out) {
  if (c.n <= 1) return FixedDigits(c.n ? c.w[0] : 0, zero, out);
  const Groups g = Split(c);
  const int count = g.high != 0 ? 36 + DigitsU64(g.high) : 18 + DigitsU64(g.middle);
  std::memset(out, zero, kDigits);
  PutGroups(g, count, zero, out);
  return count;
}

int PutDigits(const Big& a, int count, int point, char* out) {
  if (a.n <= 1) return PutDigits(a.n ? a.w[0] : 0, count, point, out);
  char digits[kDigits];
  PutGroups(Split(a), count, '0', digits);
  return PlaceDigits(digits + kDigits - count, count, point, out);
}

int PutDigits(u64 v, int count, int point, char* out) {
  char digits[kDigits];
  PutGroups(Split(v), count, '0', digits);
  return PlaceDigits(digits + kDigits - count, count, point, out);
}

}  // namespace decsext
