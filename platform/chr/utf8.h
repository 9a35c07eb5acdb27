// Small UTF-8 byte tests shared by the character services.
#pragma once

#include <emmintrin.h>

// A byte 10xxxxxx, which continues a multi-byte sequence.
inline bool np_utf8_is_continuation(unsigned int byte) { return (byte & 0xC0u) == 0x80u; }

// The number of ASCII bytes at the start of the sixteen bytes at p (16 when all are).
inline int np_utf8_ascii_prefix16(const unsigned char* p) {
  const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  return high == 0 ? 16 : __builtin_ctz(static_cast<unsigned int>(high));
}
