// UTF-8 <-> UCS-2 conversion. Invalid UTF-8 becomes one U+FFFD for each maximal invalid
// subpart (a lead byte with the continuation bytes that are still valid after it, or a
// single byte that cannot start a character); unpaired surrogates become U+FFFD.
#include "platform/chr/ucs2.h"

#include <immintrin.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bb/memcheck.h"
#include "platform/chr/utf8.h"

namespace {

constexpr std::uint16_t kReplacement = 0xFFFD;
// Result of a conversion whose output does not fit.
constexpr std::size_t kTooSmall = SIZE_MAX;

// Where converted units go: a Counter only counts them, a Writer stores them into a buffer
// of fixed capacity. The conversions are written once for both.
class Counter {
 public:
  bool room(std::size_t) const { return true; }
  void put(std::uint32_t) { ++count_; }
  void putAscii16(const unsigned char*, std::size_t ascii) { count_ += ascii; }
  void putAscii8(const std::uint16_t*, std::size_t ascii) { count_ += ascii; }
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

template <typename Unit>
class Writer {
 public:
  Writer(Unit* destination, std::size_t capacity)
      : destination_(destination), capacity_(capacity) {}

  bool room(std::size_t units) const { return count_ + units <= capacity_; }
  void put(std::uint32_t unit) { destination_[count_++] = static_cast<Unit>(unit); }
  // UCS-2 output: the first `ascii` of sixteen bytes, which are ASCII, widened to units
  // (SSE2 is part of x86-64). Room for all sixteen is checked before; the units beyond
  // `ascii` are scratch.
  void putAscii16(const unsigned char* bytes, std::size_t ascii) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i zero = _mm_setzero_si128();
    auto* out = reinterpret_cast<__m128i*>(destination_ + count_);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(block, zero));
    count_ += ascii;
  }
  // UTF-8 output: the first `ascii` of eight units, which are ASCII, narrowed to bytes; as
  // above for room and scratch.
  void putAscii8(const std::uint16_t* units, std::size_t ascii) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination_ + count_),
                     _mm_packus_epi16(block, block));
    count_ += ascii;
  }
  std::size_t count() const { return count_; }

 private:
  Unit* destination_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

// The number of ASCII units at the start of eight units.
inline std::size_t asciiPrefix8(const std::uint16_t* units) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  const __m128i high = _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80)));
  const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128()));
  return ascii == 0xFFFF ? 8 : static_cast<std::size_t>(__builtin_ctz(~ascii)) / 2;
}

template <typename Sink>
std::size_t utf8ToUcs2(const unsigned char* s, std::size_t n, Sink& out) {
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      // A run of ASCII: sixteen bytes at a time, then byte by byte.
      while (i + 16 <= n && out.room(16)) {
        const auto ascii = static_cast<std::size_t>(np_utf8_ascii_prefix16(s + i));
        out.putAscii16(s + i, ascii);
        i += ascii;
        if (ascii < 16) break;
      }
      for (; i < n && s[i] < 0x80; ++i) {
        if (!out.room(1)) return kTooSmall;
        out.put(s[i]);
      }
      continue;
    }
    std::uint32_t code;
    const int length = np_utf8_decode(s + i, n - i, &code);
    if (length < 0) code = kReplacement;
    i += static_cast<std::size_t>(length < 0 ? -length : length);
    if (code >= 0x10000) {
      if (!out.room(2)) return kTooSmall;
      code -= 0x10000;
      out.put(0xD800 + (code >> 10));
      out.put(0xDC00 + (code & 0x3FF));
    } else {
      if (!out.room(1)) return kTooSmall;
      out.put(code);
    }
  }
  return out.count();
}

// Finding the terminator of a terminated text reads whole aligned blocks, the first one
// beginning before the text with those bytes masked off. An aligned block never crosses a
// page, so reading past the terminator is safe, but the sanitizers would flag those bytes,
// so these functions are not instrumented. They return the terminator's address.
QZ_NO_SANITIZE_OVERREAD inline unsigned int zeroUnits(const __m128i* block) {
  return static_cast<unsigned int>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), _mm_setzero_si128())));
}

// Blocks of 16 bytes up to a 64-byte line, then whole lines.
QZ_NO_SANITIZE_OVERREAD const std::uint16_t* terminatorSse2(const std::uint16_t* s) {
  const auto address = reinterpret_cast<std::uintptr_t>(s);
  const auto* block = reinterpret_cast<const __m128i*>(address & ~std::uintptr_t{15});
  unsigned int zeros = zeroUnits(block) & (~0u << (address & 15));
  while (zeros == 0 && (reinterpret_cast<std::uintptr_t>(++block) & 63) != 0)
    zeros = zeroUnits(block);
  if (zeros == 0) {
    const __m128i zero = _mm_setzero_si128();
    for (;; block += 4) {
      const __m128i any =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(block), zero),
                                    _mm_cmpeq_epi16(_mm_load_si128(block + 1), zero)),
                       _mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(block + 2), zero),
                                    _mm_cmpeq_epi16(_mm_load_si128(block + 3), zero)));
      if (_mm_movemask_epi8(any) != 0) break;
    }
    while ((zeros = zeroUnits(block)) == 0) ++block;
  }
  return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(block) +
                                                __builtin_ctz(zeros));
}

QZ_NO_SANITIZE_OVERREAD __attribute__((target("avx2"))) inline unsigned int zeroUnits(
    const __m256i* block) {
  return static_cast<unsigned int>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_load_si256(block), _mm256_setzero_si256())));
}

// With AVX2: blocks of 32 bytes up to a pair of lines, then pairs of lines, whose unsigned
// minimum is 0 when a terminator is among them.
QZ_NO_SANITIZE_OVERREAD __attribute__((target("avx2"))) const std::uint16_t* terminatorAvx2(
    const std::uint16_t* s) {
  const auto address = reinterpret_cast<std::uintptr_t>(s);
  const auto* block = reinterpret_cast<const __m256i*>(address & ~std::uintptr_t{31});
  unsigned int zeros = zeroUnits(block) & (~0u << (address & 31));
  while (zeros == 0 && (reinterpret_cast<std::uintptr_t>(++block) & 127) != 0)
    zeros = zeroUnits(block);
  if (zeros == 0) {
    for (;; block += 4) {
      const __m256i least = _mm256_min_epu16(
          _mm256_min_epu16(_mm256_load_si256(block), _mm256_load_si256(block + 1)),
          _mm256_min_epu16(_mm256_load_si256(block + 2), _mm256_load_si256(block + 3)));
      if (!_mm256_testz_si256(_mm256_cmpeq_epi16(least, _mm256_setzero_si256()),
                              _mm256_set1_epi8(-1)))
        break;
    }
    while ((zeros = zeroUnits(block)) == 0) ++block;
  }
  return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(block) +
                                                __builtin_ctz(zeros));
}

using Terminator = const std::uint16_t* (*)(const std::uint16_t*);

const std::uint16_t* terminatorFirst(const std::uint16_t* s);

// The scanner for this processor, chosen by the first call (choosing twice is harmless).
std::atomic<Terminator> chosenTerminator{terminatorFirst};

const std::uint16_t* terminatorFirst(const std::uint16_t* s) {
  __builtin_cpu_init();
  const Terminator chosen = __builtin_cpu_supports("avx2") ? terminatorAvx2 : terminatorSse2;
  chosenTerminator.store(chosen, std::memory_order_relaxed);
  return chosen(s);
}

// The units before the terminator of a terminated text; a text at an odd address (never
// a unit array's) goes unit by unit.
std::size_t terminatedLength(const std::uint16_t* s) {
  if ((reinterpret_cast<std::uintptr_t>(s) & 1) != 0) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  return static_cast<std::size_t>(chosenTerminator.load(std::memory_order_relaxed)(s) - s);
}

template <typename Sink>
std::size_t ucs2ToUtf8(const std::uint16_t* s, std::size_t n, Sink& out) {
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      // A run of ASCII: eight units at a time, then unit by unit.
      while (i + 8 <= n && out.room(8)) {
        const std::size_t ascii = asciiPrefix8(s + i);
        out.putAscii8(s + i, ascii);
        i += ascii;
        if (ascii < 8) break;
      }
      for (; i < n && s[i] < 0x80; ++i) {
        if (!out.room(1)) return kTooSmall;
        out.put(s[i]);
      }
      continue;
    }
    std::uint32_t code = s[i++];
    if (code >= 0xD800 && code <= 0xDFFF) {
      if (code <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (s[i++] - 0xDC00);
      } else {
        code = kReplacement;
      }
    }
    if (code < 0x800) {
      if (!out.room(2)) return kTooSmall;
      out.put(0xC0 | (code >> 6));
      out.put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      if (!out.room(3)) return kTooSmall;
      out.put(0xE0 | (code >> 12));
      out.put(0x80 | ((code >> 6) & 0x3F));
      out.put(0x80 | (code & 0x3F));
    } else {
      if (!out.room(4)) return kTooSmall;
      out.put(0xF0 | (code >> 18));
      out.put(0x80 | ((code >> 12) & 0x3F));
      out.put(0x80 | ((code >> 6) & 0x3F));
      out.put(0x80 | (code & 0x3F));
    }
  }
  return out.count();
}

// The int result of a conversion: 0 for output that did not fit or exceeds int.
int result(std::size_t count) {
  return count == kTooSmall || count > static_cast<std::size_t>(INT_MAX) ? 0
                                                                         : static_cast<int>(count);
}

}  // namespace

int np_utf8_to_ucs2(const char* source, int sourceBytes, std::uint16_t* destination,
                    int destinationUnits) {
  if (source == nullptr || destinationUnits < 0) return 0;
  if (destinationUnits > 0 && destination == nullptr) return 0;
  const std::size_t n =
      sourceBytes < 0 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  if (destinationUnits == 0) {
    Counter counter;
    return result(utf8ToUcs2(bytes, n, counter));
  }
  Writer<std::uint16_t> writer(destination, static_cast<std::size_t>(destinationUnits));
  return result(utf8ToUcs2(bytes, n, writer));
}

void np_ucs2_scan_width(int bits) {
  __builtin_cpu_init();
  const bool wide = bits >= 256 && __builtin_cpu_supports("avx2");
  chosenTerminator.store(wide ? terminatorAvx2 : terminatorSse2, std::memory_order_relaxed);
}

int np_ucs2_to_utf8(const std::uint16_t* source, int sourceUnits, char* destination,
                    int destinationBytes) {
  if (source == nullptr || destinationBytes < 0) return 0;
  if (destinationBytes > 0 && destination == nullptr) return 0;
  // A terminated source is measured first, terminator included, and converted as counted.
  const std::size_t n =
      sourceUnits < 0 ? terminatedLength(source) + 1 : static_cast<std::size_t>(sourceUnits);
  if (destinationBytes == 0) {
    Counter counter;
    return result(ucs2ToUtf8(source, n, counter));
  }
  Writer<char> writer(destination, static_cast<std::size_t>(destinationBytes));
  return result(ucs2ToUtf8(source, n, writer));
}
