// Word-at-a-time paths of the string operations over terminated UTF-8 texts: the unsigned
// byte order, the case-insensitive order of ASCII prefixes, and counting characters.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/chr/utf8.h"

namespace qzb_text {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline std::uint64_t load(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The byte at `index` of a little-endian word.
inline unsigned byteOf(std::uint64_t word, int index) {
  return static_cast<unsigned>(word >> (8 * index)) & 0xFFu;
}

// Order of two different words by their first differing byte: -1 or 1.
inline int orderOf(std::uint64_t a, std::uint64_t b) {
  const int index = std::countr_zero(a ^ b) / 8;
  return byteOf(a, index) < byteOf(b, index) ? -1 : 1;
}

// Sixteen bytes at a time through the compiler's vector types (SSE2 on x86-64).
using Block = unsigned char __attribute__((vector_size(16)));

inline Block loadBlock(const char* p) {
  Block block;
  std::memcpy(&block, p, sizeof block);
  return block;
}

// The two halves of a block as words, for testing and locating bytes.
inline void halves(Block block, std::uint64_t* low, std::uint64_t* high) {
  std::memcpy(low, &block, 8);
  std::memcpy(high, reinterpret_cast<const char*>(&block) + 8, 8);
}

using SignedBlock = signed char __attribute__((vector_size(16)));

// ASCII letters of a block in lower case (other bytes unchanged). Adding 0x3F moves "A" to
// "Z" onto the 26 lowest signed byte values, so one signed comparison finds them.
inline Block asciiLower(Block block) {
  const auto shifted = reinterpret_cast<SignedBlock>(block + 0x3F);
  const auto upper = reinterpret_cast<Block>(shifted < static_cast<signed char>(-128 + 26));
  return block | (upper & 0x20);
}

// The bytes that differ between the sixteen bytes at x and at y, as the low sixteen bits
// (one vector comparison).
inline unsigned int differingBytes(const char* x, const char* y) {
  using Signed = char __attribute__((vector_size(16)));
  const auto equal = static_cast<unsigned int>(
      __builtin_ia32_pmovmskb128(reinterpret_cast<Signed>(loadBlock(x) == loadBlock(y))));
  return equal ^ 0xFFFFu;
}

// The order of the bytes at `index`: -1 or 1 (they differ).
inline int byteOrder(const char* a, const char* b, std::size_t index) {
  return static_cast<unsigned char>(a[index]) < static_cast<unsigned char>(b[index]) ? -1 : 1;
}

// The order of the last 16 to 32 of `size` bytes from offset i, as two blocks side by
// side, the second overlapping the first: their differing bytes in one mask, each block's
// bits at its offset.
inline int lastBlocksOrder(const char* a, const char* b, std::size_t i, std::size_t size) {
  const std::uint64_t differ =
      differingBytes(a + i, b + i) | std::uint64_t{differingBytes(a + size - 16, b + size - 16)}
                                         << (size - 16 - i);
  if (differ == 0) return 0;
  return byteOrder(a, b, i + static_cast<unsigned int>(__builtin_ctzll(differ)));
}

// Order by unsigned bytes of two texts, each with `size` readable bytes that include a
// terminator of at least one of them (so equal bytes mean equal texts): -1, 0 or 1. Inlined
// into the comparisons; keys of 16 to 32 bytes are the common case and go first.
[[gnu::always_inline]] inline int compareTerminated(const char* a, const char* b,
                                                    std::size_t size) {
  if (size - 16 <= 16) [[likely]]
    return lastBlocksOrder(a, b, 0, size);
  if (size > 32) {
    std::size_t i = 0;
    for (; size - i > 32; i += 16) {
      if (const unsigned int differ = differingBytes(a + i, b + i); differ != 0)
        return byteOrder(a, b, i + static_cast<unsigned int>(__builtin_ctz(differ)));
    }
    return lastBlocksOrder(a, b, i, size);
  }
  if (size >= 8) {
    const std::uint64_t x = load(a), y = load(b);
    if (x != y) return orderOf(x, y);
    const std::uint64_t lastX = load(a + size - 8), lastY = load(b + size - 8);
    return lastX != lastY ? orderOf(lastX, lastY) : 0;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The high bits of the sixteen bytes of a block, as the low sixteen bits.
inline unsigned int highBits(Block block) {
  using Signed = char __attribute__((vector_size(16)));
  return static_cast<unsigned int>(__builtin_ia32_pmovmskb128(reinterpret_cast<Signed>(block)));
}

inline bool allAscii(Block block) {
  return highBits(block) == 0;
}

// An ASCII byte in lower case.
inline int asciiLowerByte(char c) {
  const unsigned int byte = static_cast<unsigned char>(c);
  return static_cast<int>(byte | (byte - 'A' < 26u ? 0x20u : 0u));
}

// The ASCII letters of a word of ASCII bytes in lower case. A byte gains its high bit from
// the first sum when it is at least "A" and from the second when it is beyond "Z"; no sum
// carries into the next byte, since every byte is below 0x80.
inline std::uint64_t asciiLowerWord(std::uint64_t word) {
  const std::uint64_t fromA = word + kOnes * (0x80 - 'A');
  const std::uint64_t beyondZ = word + kOnes * (0x80 - 'Z' - 1);
  return word | ((fromA & ~beyondZ & kHighBits) >> 2);
}

// The difference of the first differing byte of two different words.
inline int byteDifference(std::uint64_t a, std::uint64_t b) {
  const int index = std::countr_zero(a ^ b) / 8;
  return static_cast<int>(byteOf(a, index)) - static_cast<int>(byteOf(b, index));
}

// Up to eight of the `size` (1 to 16) bytes at p as one word, in an order that keeps the
// first difference between two texts first: from 8 bytes on the first eight (the last eight
// are read by the caller), from 4 on the first four and the last four, below 4 the first,
// middle and last byte.
inline std::uint64_t shortWord(const char* p, std::size_t size) {
  if (size >= 8) return load(p);
  if (size >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + size - 4, 4);
    return first | std::uint64_t{last} << 32;
  }
  return static_cast<unsigned char>(p[0]) |
         std::uint64_t{static_cast<unsigned char>(p[size / 2])} << 8 |
         std::uint64_t{static_cast<unsigned char>(p[size - 1])} << 16;
}

// The case-insensitive order of two ASCII texts over their first `size` bytes (1 to 16),
// which include the shorter text's terminator: the difference of the first pair of bytes
// that differ when folded, or 0. Returns false, without an order, when a byte is not ASCII.
inline bool compareShortAsciiFolded(const char* a, const char* b, std::size_t size, int* order) {
  const std::uint64_t x = shortWord(a, size), y = shortWord(b, size);
  const std::uint64_t lastX = size > 8 ? load(a + size - 8) : 0;
  const std::uint64_t lastY = size > 8 ? load(b + size - 8) : 0;
  if (((x | y | lastX | lastY) & kHighBits) != 0) return false;
  const std::uint64_t lowerX = asciiLowerWord(x), lowerY = asciiLowerWord(y);
  if (lowerX != lowerY) {
    *order = byteDifference(lowerX, lowerY);
    return true;
  }
  const std::uint64_t lowerLastX = asciiLowerWord(lastX), lowerLastY = asciiLowerWord(lastY);
  *order = lowerLastX != lowerLastY ? byteDifference(lowerLastX, lowerLastY) : 0;
  return true;
}

// Where the ASCII blocks at a + i and b + i first differ when folded, as a mask of the
// differing bytes (0 when they fold equal).
inline unsigned int foldedDifferences(Block x, Block y) {
  return highBits(reinterpret_cast<Block>(asciiLower(x) == asciiLower(y))) ^ 0xFFFFu;
}

// The case-insensitive order of two ASCII texts over their first `size` bytes (1 to 32),
// which include the shorter text's terminator, for texts in buffers from which `size`
// bytes rounded up to whole blocks can be read: the blocks read at once, the bytes beyond
// `size` masked off. Returns false, without an order, when a byte is not ASCII.
[[gnu::always_inline]] inline bool comparePaddedAsciiFolded(const char* a, const char* b,
                                                            std::size_t size, int* order) {
  const Block x = loadBlock(a);
  const Block y = loadBlock(b);
  std::uint32_t high = highBits(x | y);
  std::uint32_t differences = foldedDifferences(x, y);
  if (size > 16) {
    const Block nextX = loadBlock(a + 16);
    const Block nextY = loadBlock(b + 16);
    high |= highBits(nextX | nextY) << 16;
    differences |= foldedDifferences(nextX, nextY) << 16;
  }
  const std::uint32_t counted = static_cast<std::uint32_t>((std::uint64_t{1} << size) - 1);
  if ((high & counted) != 0) return false;
  differences &= counted;
  if (differences == 0) {
    *order = 0;
    return true;
  }
  const auto k = static_cast<unsigned int>(__builtin_ctz(differences));
  *order = asciiLowerByte(a[k]) - asciiLowerByte(b[k]);
  return true;
}

// The case-insensitive order of two texts as far as blocks of ASCII bytes decide it, over
// their first `size` bytes (the shorter text's length, at least 16). Returns the order when
// it is decided (with 0 meaning that the first `size` bytes fold equal), or sets *undecided
// to the offset from which the remaining texts must be compared: the start of the blocks
// that are not ASCII in both. Bytes before that offset are whole ASCII characters that fold
// equal, so the order of the rest is the order of all.
inline int compareAsciiFolded(const char* a, const char* b, std::size_t size,
                              std::size_t* undecided) {
  const auto orderAt = [&](std::size_t i, unsigned int differences) {
    const std::size_t k = i + static_cast<unsigned int>(__builtin_ctz(differences));
    return asciiLowerByte(a[k]) - asciiLowerByte(b[k]);
  };
  std::size_t i = 0;
  // Two blocks a round while more than 32 bytes are left, then one while more than 16.
  for (; i + 48 <= size; i += 32) {
    const Block x = loadBlock(a + i), nextX = loadBlock(a + i + 16);
    const Block y = loadBlock(b + i), nextY = loadBlock(b + i + 16);
    if (highBits(x | y | nextX | nextY) != 0) break;
    const unsigned int differences = foldedDifferences(x, y) | foldedDifferences(nextX, nextY)
                                                                   << 16;
    if (differences != 0) return orderAt(i, differences);
  }
  for (; i + 32 <= size; i += 16) {
    const Block x = loadBlock(a + i);
    const Block y = loadBlock(b + i);
    if (highBits(x | y) != 0) {
      *undecided = i;
      return 0;
    }
    if (const unsigned int differences = foldedDifferences(x, y); differences != 0)
      return orderAt(i, differences);
  }
  // The last 16 to 31 bytes as two blocks side by side, the second overlapping the first.
  const std::size_t last = size - 16;
  const Block x = loadBlock(a + i);
  const Block y = loadBlock(b + i);
  const Block lastX = loadBlock(a + last);
  const Block lastY = loadBlock(b + last);
  if (highBits(x | y | lastX | lastY) != 0) {
    *undecided = i;
    return 0;
  }
  if (const unsigned int differences = foldedDifferences(x, y); differences != 0)
    return orderAt(i, differences);
  const unsigned int differences = foldedDifferences(lastX, lastY);
  return differences != 0 ? orderAt(last, differences) : 0;
}

// Texts up to this size are moved by moveShort.
constexpr std::size_t kShortMove = 64;

// Copies `size` bytes (up to kShortMove) that may overlap the target: every byte is loaded
// before any is stored, in at most four loads of a fixed size (the last ones overlapping
// the first ones when the size is not a multiple).
inline void moveShort(char* to, const char* from, std::size_t size) {
  if (size <= 16) {
    if (size >= 8) {
      const std::uint64_t first = load(from), last = load(from + size - 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + size - 8, &last, 8);
    } else if (size >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, from, 4);
      std::memcpy(&last, from + size - 4, 4);
      std::memcpy(to, &first, 4);
      std::memcpy(to + size - 4, &last, 4);
    } else if (size > 0) {
      const char first = from[0], middle = from[size / 2], last = from[size - 1];
      to[0] = first;
      to[size / 2] = middle;
      to[size - 1] = last;
    }
  } else if (size <= 32) {
    const Block first = loadBlock(from), last = loadBlock(from + size - 16);
    std::memcpy(to, &first, 16);
    std::memcpy(to + size - 16, &last, 16);
  } else {
    const Block a = loadBlock(from), b = loadBlock(from + 16);
    const Block c = loadBlock(from + size - 32), d = loadBlock(from + size - 16);
    std::memcpy(to, &a, 16);
    std::memcpy(to + 16, &b, 16);
    std::memcpy(to + size - 32, &c, 16);
    std::memcpy(to + size - 16, &d, 16);
  }
}

// Whether the `size` bytes at a and at b are equal. Up to 16 bytes are compared by two
// loads from each side that overlap when the size is not twice the load, more by memcmp.
inline bool equalBytes(const char* a, const char* b, std::size_t size) {
  if (size >= 8 && size <= 16)
    return load(a) == load(b) && load(a + size - 8) == load(b + size - 8);
  if (size >= 4 && size < 8) {
    std::uint32_t x[2], y[2];
    std::memcpy(&x[0], a, 4);
    std::memcpy(&x[1], a + size - 4, 4);
    std::memcpy(&y[0], b, 4);
    std::memcpy(&y[1], b + size - 4, 4);
    return x[0] == y[0] && x[1] == y[1];
  }
  return std::memcmp(a, b, size) == 0;
}

// The bytes of a word from byte `first` on (none for 8 and more), as all-ones bytes.
inline std::uint64_t bytesFrom(std::size_t first) {
  return first >= 8 ? 0 : ~std::uint64_t{0} << (8 * first);
}

// The first of the candidate starts marked by high bits in two words (the first eight
// starts from `text`, then the next eight) where `pattern` matches in full, or npos. Kept
// out of line: candidates are rare, and the search loop keeps its registers.
[[gnu::noinline]] inline std::size_t firstMatch(const char* text, std::uint64_t low,
                                                std::uint64_t high, const char* pattern,
                                                std::size_t patternSize) {
  for (; low != 0; low &= low - 1) {
    const std::size_t start = static_cast<std::size_t>(std::countr_zero(low)) / 8;
    if (equalBytes(text + start, pattern, patternSize)) return start;
  }
  for (; high != 0; high &= high - 1) {
    const std::size_t start = 8 + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    if (equalBytes(text + start, pattern, patternSize)) return start;
  }
  return static_cast<std::size_t>(-1);
}

// Offset of the first occurrence of `pattern` (not empty) in `text` at or after `from`, or
// npos. A one-byte pattern is memchr's. Longer ones: candidates are the starts whose first
// two bytes and whose byte at the pattern's end are the pattern's, sixteen starts at a time
// by three block comparisons (the last block of starts overlapping the one before), or one
// by one in a text too short for a block; only candidates are compared in full. Reads stay
// within the `size` bytes.
inline std::size_t findBytes(const char* text, std::size_t size, const char* pattern,
                             std::size_t patternSize, std::size_t from) {
  constexpr std::size_t npos = static_cast<std::size_t>(-1);
  if (from > size || size - from < patternSize) return npos;
  if (patternSize == 1) {
    const void* at = std::memchr(text + from, pattern[0], size - from);
    return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text) : npos;
  }
  const std::size_t lastStart = size - patternSize;
  const std::size_t end = patternSize - 1;
  if (lastStart < 15) {
    for (std::size_t at = from; at <= lastStart; ++at) {
      if (text[at] == pattern[0] && text[at + 1] == pattern[1] && text[at + end] == pattern[end] &&
          equalBytes(text + at, pattern, patternSize))
        return at;
    }
    return npos;
  }
  const Block first = Block{} + static_cast<unsigned char>(pattern[0]);
  const Block second = Block{} + static_cast<unsigned char>(pattern[1]);
  const Block last = Block{} + static_cast<unsigned char>(pattern[end]);
  // The candidates among the sixteen starts from `at` on, those from `examined` on only, or
  // npos when none of them matches in full.
  const auto search = [&](std::size_t at, std::size_t examined) {
    const Block hits = reinterpret_cast<Block>(loadBlock(text + at) == first) &
                       reinterpret_cast<Block>(loadBlock(text + at + 1) == second) &
                       reinterpret_cast<Block>(loadBlock(text + at + end) == last);
    std::uint64_t low, high;
    halves(hits, &low, &high);
    low &= kHighBits & bytesFrom(examined);
    high &= kHighBits & bytesFrom(examined > 8 ? examined - 8 : 0);
    if ((low | high) == 0) return npos;
    // The three bytes compared are the whole of a pattern of up to three.
    if (patternSize <= 3)
      return at + static_cast<std::size_t>(low != 0 ? std::countr_zero(low) / 8
                                                    : 8 + std::countr_zero(high) / 8);
    const std::size_t found = firstMatch(text + at, low, high, pattern, patternSize);
    return found != npos ? at + found : npos;
  };
  std::size_t at = from;
  for (; at < lastStart - 15; at += 16) {
    if (const std::size_t found = search(at, 0); found != npos) return found;
  }
  // The last sixteen starts, the ones before `at` examined already.
  return search(lastStart - 15, at - (lastStart - 15));
}

// Sum of the eight bytes of a word.
inline std::size_t byteSum(std::uint64_t word) {
  // Pairs of bytes into 16-bit lanes, then the lanes summed in the top lane.
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
  const std::uint64_t pairs = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
}

// Continuation bytes (10xxxxxx) of a word, as 1 in their byte and 0 elsewhere.
inline std::uint64_t continuationBytes(std::uint64_t word) {
  return ((word & ~(word << 1)) & kHighBits) >> 7;
}

// Continuation bytes of a block, as -1 in their byte and 0 elsewhere: they are the signed
// byte values below -64.
inline Block continuationBytes(Block block) {
  return reinterpret_cast<Block>(reinterpret_cast<SignedBlock>(block) <
                                 static_cast<signed char>(-64));
}

// Number of bytes that are not UTF-8 continuation bytes among `size` bytes: the character
// count of valid UTF-8. Only the `size` bytes are read; the last word or block overlaps
// the ones before it, with the bytes counted already masked off.
inline std::size_t leadBytes(const char* text, std::size_t size) {
  std::size_t continuation = 0;
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i)
      continuation += np_utf8_is_continuation(static_cast<unsigned char>(text[i]));
  } else if (size < 8) {
    // The first four bytes, and the last ones above them without the bytes they share.
    std::uint32_t first, last;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + size - 4, 4);
    continuation =
        byteSum(continuationBytes(first | (std::uint64_t{last} >> (8 * (8 - size))) << 32));
  } else if (size < 16) {
    const std::uint64_t counted = size == 8 ? 0 : ~std::uint64_t{0} << (8 * (16 - size));
    continuation = byteSum(continuationBytes(load(text)) +
                           (continuationBytes(load(text + size - 8)) & counted));
  } else {
    std::size_t i = 0;
    while (i < size) {
      // Per-byte counts in one block, summed before any of them can overflow.
      Block counts = {};
      for (int blocks = 0; blocks < 255 && i + 16 <= size; ++blocks, i += 16)
        counts -= continuationBytes(loadBlock(text + i));
      if (i < size && i + 16 > size) {
        constexpr Block kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const Block fresh = kIndex >= static_cast<unsigned char>(i + 16 - size);
        counts -= continuationBytes(loadBlock(text + size - 16)) & fresh;
        i = size;
      }
      std::uint64_t low, high;
      halves(counts, &low, &high);
      continuation += byteSum(low) + byteSum(high);
    }
  }
  return size - continuation;
}

}  // namespace qzb_text
