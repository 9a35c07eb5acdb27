// UTF-8 walking: counting, seeking, decoding and bounded copying. Every function treats an
// invalid byte as a character of one byte, so counts and seeks always agree.
#include "platform/chr/uchar.h"

#include <immintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/bb/memcheck.h"
#include "platform/chr/utf8.h"

namespace {

// Byte length of the valid sequence at p, 0 at the terminator, or -1 when invalid;
// *codePoint receives the decoded value.
inline int decode(const unsigned char* p, int* codePoint) {
  std::uint32_t code;
  const int n = np_utf8_decode(p, 4, &code);
  if (n < 0) return -1;
  *codePoint = static_cast<int>(code);
  return code == 0 ? 0 : n;
}

// Bytes of the character at p (1 for an invalid byte); p must not be at the terminator.
inline int step(const unsigned char* p) {
  if (p[0] < 0x80) return 1;
  int codePoint;
  const int n = decode(p, &codePoint);
  return n > 0 ? n : 1;
}

// True when the 64 bytes at p are all ASCII.
inline bool ascii64(const unsigned char* p) {
  const auto* v = reinterpret_cast<const __m128i*>(p);
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                   _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
  return _mm_movemask_epi8(any) == 0;
}

// Walks up to `limit` characters of the `size` bytes at p; returns the characters walked
// and leaves *end after the last one. Runs of ASCII go 64, 16 or 8 bytes at a time.
inline int walk(const unsigned char* p, std::size_t size, long limit, const unsigned char** end) {
  const unsigned char* const stop = p + size;
  long characters = 0;
  while (p < stop && characters < limit) {
    while (stop - p >= 64 && limit - characters >= 64 && ascii64(p)) {
      p += 64;
      characters += 64;
    }
    if (stop - p >= 16 && limit - characters >= 16) {
      const int ascii = np_utf8_ascii_prefix16(p);
      if (ascii > 0) {
        p += ascii;
        characters += ascii;
        continue;
      }
    }
    if (stop - p >= 8 && limit - characters >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        characters += 8;
        continue;
      }
    }
    if (p >= stop || characters >= limit) break;
    p += step(p);
    ++characters;
  }
  *end = p < stop ? p : stop;
  return static_cast<int>(characters);
}

const unsigned char* bytesOf(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

constexpr long unlimited = 0x7FFFFFFFL;

// The measuring pass reads whole aligned blocks of 16, 32 or 128 bytes. An aligned block
// never crosses a page, so reading one past the terminator (or, the first one, before the
// text) is safe; AddressSanitizer and ThreadSanitizer would flag those bytes, so the loads
// are not instrumented, nor are the functions they are inlined into.
//
// A byte that ends a run of ASCII (the terminator or a non-ASCII byte) is one whose signed
// value is at most 0, so subtracting 1 with signed saturation leaves exactly those bytes
// negative, their sign bits marking both kinds at once.
inline unsigned int runEnds(__m128i v) {
  return static_cast<unsigned int>(_mm_movemask_epi8(_mm_subs_epi8(v, _mm_set1_epi8(1))));
}

__attribute__((target("avx2"))) inline unsigned int runEnds(__m256i v) {
  return static_cast<unsigned int>(_mm256_movemask_epi8(_mm256_subs_epi8(v, _mm256_set1_epi8(1))));
}

QZ_NO_SANITIZE_OVERREAD inline __m128i load16(const unsigned char* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

QZ_NO_SANITIZE_OVERREAD __attribute__((target("avx2"))) inline __m256i load32(
    const unsigned char* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The bytes from the 16-byte aligned p up to the first that ends the run of ASCII: blocks
// up to a 64-byte line, then whole lines, then blocks again to place the end.
QZ_NO_SANITIZE_OVERREAD std::size_t asciiRunSse2(const unsigned char* p) {
  const unsigned char* const start = p;
  for (; (reinterpret_cast<std::uintptr_t>(p) & 63) != 0; p += 16) {
    if (const unsigned int ends = runEnds(load16(p)); ends != 0)
      return static_cast<std::size_t>(p - start) + static_cast<unsigned int>(__builtin_ctz(ends));
  }
  const __m128i one = _mm_set1_epi8(1);
  for (;; p += 64) {
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(_mm_subs_epi8(load16(p), one), _mm_subs_epi8(load16(p + 16), one)),
        _mm_or_si128(_mm_subs_epi8(load16(p + 32), one), _mm_subs_epi8(load16(p + 48), one)));
    if (_mm_movemask_epi8(ends) != 0) break;
  }
  for (;; p += 16) {
    if (const unsigned int ends = runEnds(load16(p)); ends != 0)
      return static_cast<std::size_t>(p - start) + static_cast<unsigned int>(__builtin_ctz(ends));
  }
}

// With AVX2 the signed minimum of the bytes tells whether a run ends among them, as the
// unsigned minimum tells strlen whether a terminator is there: 32-byte halves of a line up
// to a pair of lines, then pairs of lines (128 bytes, which never cross a page either)
// until the pair that holds the end.
QZ_NO_SANITIZE_OVERREAD __attribute__((target("avx2"))) std::size_t asciiRunAvx2(
    const unsigned char* p) {
  const unsigned char* const start = p;
  if ((reinterpret_cast<std::uintptr_t>(p) & 16) != 0) {
    if (const unsigned int ends = runEnds(load16(p)); ends != 0)
      return static_cast<unsigned int>(__builtin_ctz(ends));
    p += 16;
  }
  for (; (reinterpret_cast<std::uintptr_t>(p) & 127) != 0; p += 32) {
    if (const unsigned int ends = runEnds(load32(p)); ends != 0)
      return static_cast<std::size_t>(p - start) + static_cast<unsigned int>(__builtin_ctz(ends));
  }
  for (;; p += 128) {
    const __m256i a = load32(p), b = load32(p + 32), c = load32(p + 64), d = load32(p + 96);
    if (runEnds(_mm256_min_epi8(_mm256_min_epi8(a, b), _mm256_min_epi8(c, d))) == 0) continue;
    // The end is in this pair of lines: its place from the blocks at hand.
    const auto offset = static_cast<std::size_t>(p - start);
    const std::uint64_t first = runEnds(a) | std::uint64_t{runEnds(b)} << 32;
    if (first != 0) return offset + static_cast<unsigned int>(__builtin_ctzll(first));
    const std::uint64_t second = runEnds(c) | std::uint64_t{runEnds(d)} << 32;
    return offset + 64 + static_cast<unsigned int>(__builtin_ctzll(second));
  }
}

using AsciiRun = std::size_t (*)(const unsigned char*);

std::size_t asciiRunFirst(const unsigned char* p);

// The scanner for this processor, chosen by the first call. A constant initial value, so
// that strings made by static constructors elsewhere work too; choosing twice is harmless.
std::atomic<AsciiRun> chosenAsciiRun{asciiRunFirst};

std::size_t asciiRunFirst(const unsigned char* p) {
  __builtin_cpu_init();
  const AsciiRun chosen = __builtin_cpu_supports("avx2") ? asciiRunAvx2 : asciiRunSse2;
  chosenAsciiRun.store(chosen, std::memory_order_relaxed);
  return chosen(p);
}

inline std::size_t asciiRun(const unsigned char* p) {
  return chosenAsciiRun.load(std::memory_order_relaxed)(p);
}

// The aligned 16-byte block at `block` as bit masks: `zeros` marks its terminator bytes,
// `stops` those of its bytes from `offset` on that end a run of ASCII.
struct BlockStops {
  unsigned int zeros;
  unsigned int stops;
};

inline BlockStops blockStops(const unsigned char* block, unsigned int offset) {
  const __m128i v = load16(block);
  const auto zeros =
      static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  return {zeros, runEnds(v) & (~0u << offset)};
}

// Counts characters and finds the terminator in one pass over aligned blocks, the first
// beginning before the text with its leading bytes masked off. ASCII is passed by the
// block's masks, other characters are stepped over one by one within the block.
[[gnu::noinline]] QZ_NO_SANITIZE_OVERREAD int measureAligned(const unsigned char* text,
                                                             const unsigned char** end) {
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  const unsigned char* block = text - (address & 15);
  // The first byte of the block still to count: after a character that ends beyond the
  // block, it lies in the next one.
  unsigned int offset = static_cast<unsigned int>(address & 15);
  int characters = 0;
  for (;;) {
    auto [zeros, stops] = blockStops(block, offset);
    const bool allAscii = stops == 0 && offset == 0;
    while (stops != 0) {
      const unsigned int first = static_cast<unsigned int>(__builtin_ctz(stops));
      characters += static_cast<int>(first - offset);
      if ((zeros >> first) & 1) {
        *end = block + first;
        return characters;
      }
      offset = first + static_cast<unsigned int>(step(block + first));
      ++characters;
      stops &= offset < 16 ? ~0u << offset : 0;
    }
    if (offset < 16) {
      characters += static_cast<int>(16 - offset);
      offset = 16;
    }
    block += 16;
    offset -= 16;
    // A block of ASCII may begin a long run: the run goes to the scanner, and the block of
    // its end is read next.
    if (allAscii) {
      const std::size_t run = asciiRun(block);
      block += run & ~std::size_t{15};
      offset = static_cast<unsigned int>(run & 15);
      characters += static_cast<int>(run);
    }
  }
}

}  // namespace

void np_uchar_scan_width(int bits) {
  __builtin_cpu_init();
  const bool wide = bits >= 256 && __builtin_cpu_supports("avx2");
  chosenAsciiRun.store(wide ? asciiRunAvx2 : asciiRunSse2, std::memory_order_relaxed);
}

// The leading run of ASCII is found from the first block (which begins before the text,
// its leading bytes masked off) or, when it fills that block, by the run scanner. Where it
// ends at the terminator, the text is ASCII, a byte per character, which settles most
// texts; otherwise the full pass counts on from the first non-ASCII byte.
QZ_NO_SANITIZE_OVERREAD int np_uchar_measure(const char* text, int* bytes) {
  if (text == nullptr) {
    if (bytes != nullptr) *bytes = 0;
    return 0;
  }
  const unsigned char* const start = bytesOf(text);
  const auto offset = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(start) & 15);
  const unsigned char* const block = start - offset;
  const unsigned int ends = runEnds(load16(block)) & (~0u << offset);
  const unsigned char* const runEnd =
      ends != 0 ? block + __builtin_ctz(ends) : block + 16 + asciiRun(block + 16);
  const auto ascii = static_cast<int>(runEnd - start);
  if (*runEnd == 0) {
    if (bytes != nullptr) *bytes = ascii;
    return ascii;
  }
  const unsigned char* end;
  const int characters = ascii + measureAligned(runEnd, &end);
  if (bytes != nullptr) *bytes = static_cast<int>(end - start);
  return characters;
}

int np_uchar_length(const char* text) {
  return np_uchar_measure(text, nullptr);
}

int np_uchar_nlength(const char* text, int bytes) {
  if (text == nullptr || bytes <= 0) return 0;
  const unsigned char* end;
  return walk(bytesOf(text), static_cast<std::size_t>(bytes), unlimited, &end);
}

const char* np_uchar_seek(const char* text, int n) {
  if (text == nullptr || n < 0) return nullptr;
  if (n == 0) return text;
  if (np_uchar_ascii_prefix(text, static_cast<std::size_t>(n))) return text + n;
  return np_uchar_nseek(text, std::strlen(text), n);
}

const char* np_uchar_nseek(const char* text, std::size_t bytes, int n) {
  if (text == nullptr || n < 0) return nullptr;
  const unsigned char* end;
  const int walked = walk(bytesOf(text), bytes, n, &end);
  return walked == n ? reinterpret_cast<const char*>(end) : nullptr;
}

int np_uchar_tell(const char* start, const char* position) {
  if (start == nullptr || position == nullptr || position <= start) return 0;
  const unsigned char* end;
  return walk(bytesOf(start), static_cast<std::size_t>(position - start), unlimited, &end);
}

int np_uchar_toint(const char* p, int* length) {
  int codePoint = 0;
  int n = decode(bytesOf(p), &codePoint);
  if (n < 0) {
    codePoint = -1;
    n = 1;
  }
  if (length != nullptr) *length = n;
  return codePoint;
}

int np_uchar_bufncopy(char* destination, const char* source, int destinationSize, int count) {
  if (destination == nullptr || destinationSize <= 0) return 0;
  if (source == nullptr || count <= 0) {
    *destination = '\0';
    return 0;
  }
  // Whole characters only, leaving room for the terminator.
  const std::size_t size = std::strlen(source);
  const unsigned char* const begin = bytesOf(source);
  const unsigned char* end;
  walk(begin, size, count, &end);
  std::size_t bytes = static_cast<std::size_t>(end - begin);
  if (bytes > static_cast<std::size_t>(destinationSize - 1)) {
    const unsigned char* p = begin;
    const unsigned char* const limit = begin + (destinationSize - 1);
    while (p < end) {
      const int n = step(p);
      if (p + n > limit) break;
      p += n;
    }
    bytes = static_cast<std::size_t>(p - begin);
  }
  std::memmove(destination, source, bytes);
  destination[bytes] = '\0';
  return static_cast<int>(bytes);
}

namespace {

// Checks 32-byte blocks of UTF-8 at once with three nibble tables (the method of Keiser and
// Lemire, "Validating UTF-8 in less than one instruction per byte"): every pair of adjacent
// bytes is classified by the high and low nibble of the first and the high nibble of the
// second, and continuation bytes that a three- or four-byte lead demands are checked
// separately. Returns the offset up to which the bytes are known to be valid: a multiple of
// 32 at which no block showed an error (a sequence may still run on across it).
constexpr std::uint8_t kTooShort = 1 << 0;
constexpr std::uint8_t kTooLong = 1 << 1;
constexpr std::uint8_t kOverlong3 = 1 << 2;
constexpr std::uint8_t kTooLarge = 1 << 3;
constexpr std::uint8_t kSurrogate = 1 << 4;
constexpr std::uint8_t kOverlong2 = 1 << 5;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTwoConts = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// The three tables, indexed by a nibble.
constexpr std::uint8_t kByte1High[16] = {kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTwoConts,
                                         kTwoConts,
                                         kTwoConts,
                                         kTwoConts,
                                         kTooShort | kOverlong2,
                                         kTooShort,
                                         kTooShort | kOverlong3 | kSurrogate,
                                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kByte1Low[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                        kCarry | kOverlong2,
                                        kCarry,
                                        kCarry,
                                        kCarry | kTooLarge,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kByte2High[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

__attribute__((target("avx2"))) inline __m256i table(const std::uint8_t* entries) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

__attribute__((target("avx2"))) inline __m256i highNibbles(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) long validBlocksAvx2(const unsigned char* p, long size) {
  const __m256i byte1High = table(kByte1High);
  const __m256i byte1Low = table(kByte1Low);
  const __m256i byte2High = table(kByte2High);
  __m256i previous = _mm256_setzero_si256();
  long i = 0;
  for (; size - i >= 32; i += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    if (_mm256_movemask_epi8(_mm256_or_si256(input, previous)) == 0) {  // ASCII after ASCII
      previous = input;
      continue;
    }
    // The bytes one, two and three places before each byte of the block.
    const __m256i shifted = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, shifted, 15);
    const __m256i prev2 = _mm256_alignr_epi8(input, shifted, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, shifted, 13);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(byte1High, highNibbles(prev1)),
            _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(byte2High, highNibbles(input)));
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth =
        _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must23 =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i error = _mm256_xor_si256(must23, special);
    if (!_mm256_testz_si256(error, error)) return i;
    previous = input;
  }
  return i;
}

}  // namespace

long np_uchar_validlength(const char* text, long size) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  long i = 0;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && size >= 32) {
    i = validBlocksAvx2(p, size);
    // The blocks' checks leave the last character before i (and any error) to the walk
    // below: it starts again at that character's first byte.
    if (i > 0) {
      long k = i - 1;
      while (k > i - 4 && np_utf8_is_continuation(p[k])) --k;
      if (p[k] >= 0x80) i = k;
    }
  }
  while (i < size) {
    if (size - i >= 16) {
      const int ascii = np_utf8_ascii_prefix16(p + i);
      i += ascii;
      if (ascii == 16) continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t codePoint;
    const int n = np_utf8_decode(p + i, static_cast<std::size_t>(size - i), &codePoint);
    if (n <= 0) return i;
    i += n;
  }
  return i;
}
