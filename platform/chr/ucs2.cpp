// UTF-8 <-> UCS-2 conversion. Invalid UTF-8 becomes one U+FFFD for each maximal invalid
// subpart (a lead byte with the continuation bytes that are still valid after it, or a
// single byte that cannot start a character); unpaired surrogates become U+FFFD.
#include "platform/chr/ucs2.h"

#include <emmintrin.h>

#include <climits>
#include <cstddef>
#include <cstring>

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

// With kTerminated the source ends after its first zero unit, which is converted too; the
// source is then read as it is converted, never beyond the terminator, so the ASCII runs go
// unit by unit.
template <bool kTerminated, typename Sink>
std::size_t ucs2ToUtf8(const std::uint16_t* s, std::size_t n, Sink& out) {
  std::size_t i = 0;
  while (kTerminated || i < n) {
    if (s[i] < 0x80) {
      if constexpr (kTerminated) {
        for (; s[i] - 1u < 0x7Fu; ++i) {
          if (!out.room(1)) return kTooSmall;
          out.put(s[i]);
        }
        if (s[i] == 0) {
          if (!out.room(1)) return kTooSmall;
          out.put(0);
          break;
        }
      } else {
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
      }
      continue;
    }
    std::uint32_t code = s[i++];
    if (code >= 0xD800 && code <= 0xDFFF) {
      if (code <= 0xDBFF && (kTerminated || i < n) && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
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

int np_ucs2_to_utf8(const std::uint16_t* source, int sourceUnits, char* destination,
                    int destinationBytes) {
  if (source == nullptr || destinationBytes < 0) return 0;
  if (destinationBytes > 0 && destination == nullptr) return 0;
  const auto n = static_cast<std::size_t>(sourceUnits);
  if (destinationBytes == 0) {
    Counter counter;
    return result(sourceUnits < 0 ? ucs2ToUtf8<true>(source, 0, counter)
                                  : ucs2ToUtf8<false>(source, n, counter));
  }
  Writer<char> writer(destination, static_cast<std::size_t>(destinationBytes));
  return result(sourceUnits < 0 ? ucs2ToUtf8<true>(source, 0, writer)
                                : ucs2ToUtf8<false>(source, n, writer));
}
