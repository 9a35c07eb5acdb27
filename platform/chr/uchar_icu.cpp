// The Unicode part of the character services: character classes, case-insensitive order
// and case mapping through ICU, each with an ASCII path that does not reach ICU.
#include <emmintrin.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"

namespace {

inline bool isAsciiUpper(unsigned c) {
  return c - 'A' < 26u;
}
inline unsigned asciiLower(unsigned c) {
  return c + (isAsciiUpper(c) ? 32u : 0u);
}
inline unsigned asciiUpper(unsigned c) {
  return c - (c - 'a' < 26u ? 32u : 0u);
}
template <typename Predicate>
int classify(const char* p, int* length, bool (*ascii)(unsigned), Predicate unicode) {
  int ignored;
  if (length == nullptr) length = &ignored;
  if (p == nullptr) {
    *length = 0;
    return 0;
  }
  const auto first = static_cast<unsigned char>(*p);
  if (first < 0x80) {
    *length = first != 0;
    return first != 0 && ascii(first);
  }
  const UChar32 c = np_uchar_toint(p, length);
  return c >= 0 && unicode(c);
}

bool asciiSpace(unsigned c) {
  return c == ' ' || c - '\t' < 5u;
}
bool asciiDigit(unsigned c) {
  return c - '0' < 10u;
}
bool asciiAlpha(unsigned c) {
  return (c | 32u) - 'a' < 26u;
}
bool anyAscii(unsigned) {
  return true;
}

// The case-folded bytes of a text, produced on demand: ASCII directly, everything else by
// folding a chunk of whole characters with ICU. Folding is context-free, so folding piece
// by piece gives the bytes of the folded whole text.
class FoldedBytes {
 public:
  explicit FoldedBytes(const unsigned char* text) : next_(text) {}

  // The next byte of the folded text; 0 at its end.
  unsigned get() {
    if (position_ < filled_) return buffer_[position_++];
    const unsigned c = *next_;
    if (c < 0x80) {
      next_ += c != 0;
      return asciiLower(c);
    }
    refill();
    return buffer_[position_++];
  }

 private:
  static constexpr int kChunk = 64;
  // A character grows by at most three times its bytes when folded.
  static constexpr int kBufferSize = 3 * kChunk;

  // Folds the characters that start within the next kChunk bytes (at least one).
  void refill() {
    const std::size_t available = strnlen(reinterpret_cast<const char*>(next_), kChunk + 1);
    std::int32_t end = kChunk;
    if (available <= static_cast<std::size_t>(kChunk)) {
      end = static_cast<std::int32_t>(available);
    } else {
      // A byte other than a continuation byte always begins a character (or an invalid
      // byte), so the chunk may end there. A run of continuation bytes holds at most one
      // character of up to four bytes at its start, the rest being invalid single bytes.
      std::int32_t boundary = kChunk;
      while (boundary > 0 && np_utf8_is_continuation(next_[boundary])) --boundary;
      if (boundary > 0) end = boundary;
    }
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t folded =
        icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, reinterpret_cast<const char*>(next_), end,
                               reinterpret_cast<char*>(buffer_), kBufferSize, nullptr, error);
    if (U_FAILURE(error) || folded <= 0) {
      // Not reached with ICU's tables; keeping the bytes unchanged still gives an order.
      std::memcpy(buffer_, next_, end);
      filled_ = end;
    } else {
      filled_ = folded;
    }
    position_ = 0;
    next_ += end;
  }

  const unsigned char* next_;
  unsigned char buffer_[kBufferSize];
  int position_ = 0;
  int filled_ = 0;
};

// Sixteen bytes at a time (SSE2 is part of x86-64). The letter tests hold for blocks
// without bytes above 0x7F, which compare as positive signed bytes.
constexpr std::size_t kVector = 16;

inline __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline bool hasHighBytes(__m128i block) {
  return _mm_movemask_epi8(block) != 0;
}

// 0x20 in each byte that holds one of the 26 letters from `first` on: shifted so that
// `first` becomes -128, the letters are the bytes below -128 + 26.
inline __m128i letterBits(__m128i block, char first) {
  const __m128i shifted = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - first)));
  const __m128i inRange = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 26)));
  return _mm_and_si128(inRange, _mm_set1_epi8(0x20));
}

inline __m128i lowerBlock(__m128i block) {
  return _mm_or_si128(block, letterBits(block, 'A'));
}

inline __m128i upperBlock(__m128i block) {
  return _mm_xor_si128(block, letterBits(block, 'a'));
}

// Maps ASCII text into the destination; false (leaving it partly written) at the first
// byte above 0x7F.
bool mapAscii(const unsigned char* in, std::size_t length, char* out, bool upper) {
  std::size_t i = 0;
  for (; i + kVector <= length; i += kVector) {
    const __m128i block = load(in + i);
    if (hasHighBytes(block)) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     upper ? upperBlock(block) : lowerBlock(block));
  }
  for (; i < length; ++i) {
    if (in[i] >= 0x80) return false;
    out[i] = static_cast<char>(upper ? asciiUpper(in[i]) : asciiLower(in[i]));
  }
  return true;
}

// Compares the folded forms of two texts; kept out of line so that the ASCII paths of
// np_uchar_icomp need no room for the folding buffers.
[[gnu::noinline]] int compareFolded(const unsigned char* x, const unsigned char* y) {
  FoldedBytes foldedX(x);
  FoldedBytes foldedY(y);
  for (;;) {
    const unsigned cx = foldedX.get();
    const unsigned cy = foldedY.get();
    if (cx != cy) return static_cast<int>(cx) - static_cast<int>(cy);
    if (cx == 0) return 0;
  }
}

bool isAscii(const unsigned char* text, std::size_t length) {
  std::size_t i = 0;
  for (; i + kVector <= length; i += kVector) {
    if (hasHighBytes(load(text + i))) return false;
  }
  for (; i < length; ++i) {
    if (text[i] >= 0x80) return false;
  }
  return true;
}

enum class Mapping { kLower, kUpper, kFold };

int mapCase(Mapping mapping, const char* source, char* destination, int destinationSize) {
  if (source == nullptr) source = "";
  const std::size_t length = std::strlen(source);
  if (length > static_cast<std::size_t>(INT32_MAX) - 1) return -1;
  const auto size = static_cast<std::int32_t>(length);
  if (destination != nullptr) {
    if (destinationSize <= 0) return -1;
    // ICU refuses overlapping buffers; the ASCII path must not differ from it.
    const auto from = reinterpret_cast<std::uintptr_t>(source);
    const auto to = reinterpret_cast<std::uintptr_t>(destination);
    if (to <= from + length && from < to + static_cast<std::uintptr_t>(destinationSize)) {
      return -1;
    }
  }
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  if (destination != nullptr && size < destinationSize) {
    if (mapAscii(in, length, destination, mapping == Mapping::kUpper)) {
      destination[length] = '\0';
      return size;
    }
  } else if (isAscii(in, length)) {
    if (destination == nullptr) return size;
    destination[0] = '\0';
    return -1;
  }
  const std::int32_t capacity = destination == nullptr ? 0 : destinationSize;
  UErrorCode error = U_ZERO_ERROR;
  std::int32_t mapped = 0;
  switch (mapping) {
    case Mapping::kLower:
      mapped =
          icu::CaseMap::utf8ToLower("", 0, source, size, destination, capacity, nullptr, error);
      break;
    case Mapping::kUpper:
      mapped =
          icu::CaseMap::utf8ToUpper("", 0, source, size, destination, capacity, nullptr, error);
      break;
    case Mapping::kFold:
      mapped = icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, source, size, destination, capacity,
                                      nullptr, error);
      break;
  }
  if (destination == nullptr) {
    return error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error) ? mapped : -1;
  }
  if (U_FAILURE(error) || mapped >= destinationSize) {
    destination[0] = '\0';
    return -1;
  }
  return mapped;
}

}  // namespace

int np_uchar_isspace(const char* p, int* length) {
  return classify(p, length, asciiSpace, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

int np_uchar_isdigit(const char* p, int* length) {
  return classify(p, length, asciiDigit, [](UChar32 c) { return u_isdigit(c) != 0; });
}

int np_uchar_isalpha(const char* p, int* length) {
  return classify(p, length, asciiAlpha, [](UChar32 c) { return u_isalpha(c) != 0; });
}

int np_uchar_isascii(const char* p, int* length) {
  return classify(p, length, anyAscii, [](UChar32) { return false; });
}

int np_uchar_icomp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  std::size_t i = 0;
  // Blocks while both texts have sixteen more bytes before their terminators. The range
  // known to be free of terminators grows by pieces of doubling size, so that texts which
  // differ early are not measured to their ends.
  std::size_t piece = 64;
  std::size_t known = 0;
  bool toTheEnd = false;
  for (;;) {
    if (i + kVector > known) {
      if (toTheEnd) break;
      const std::size_t free = std::min(strnlen(a + i, piece), strnlen(b + i, piece));
      known = i + free;
      toTheEnd = free < piece;
      piece = std::min<std::size_t>(piece * 2, 1 << 16);
      if (i + kVector > known) break;
    }
    const __m128i bx = load(x + i);
    const __m128i by = load(y + i);
    if (hasHighBytes(_mm_or_si128(bx, by))) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(bx, by)) != 0xFFFF) break;
    } else {
      const int equal = _mm_movemask_epi8(_mm_cmpeq_epi8(lowerBlock(bx), lowerBlock(by)));
      if (equal != 0xFFFF) {
        const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(~equal));
        return static_cast<int>(asciiLower(x[k])) - static_cast<int>(asciiLower(y[k]));
      }
    }
    i += kVector;
  }
  for (;; ++i) {
    const unsigned cx = x[i];
    const unsigned cy = y[i];
    if (cx == cy) {
      if (cx == 0) return 0;
      continue;
    }
    if ((cx | cy) >= 0x80) break;
    const int difference = static_cast<int>(asciiLower(cx)) - static_cast<int>(asciiLower(cy));
    if (difference != 0) return difference;
  }
  // The texts agree up to i when folded. Go back to where a character begins in both, so
  // that folding the rest continues the folded texts exactly.
  while (i > 0 && (np_utf8_is_continuation(x[i]) || np_utf8_is_continuation(y[i]))) --i;
  return compareFolded(x + i, y + i);
}

int np_uchar_lower(const char* source, char* destination, int destinationSize) {
  return mapCase(Mapping::kLower, source, destination, destinationSize);
}

int np_uchar_upper(const char* source, char* destination, int destinationSize) {
  return mapCase(Mapping::kUpper, source, destination, destinationSize);
}

int np_uchar_fold(const char* source, char* destination, int destinationSize) {
  return mapCase(Mapping::kFold, source, destination, destinationSize);
}
