// The one UTF-8 decoder of the library and its validity table, with small byte tests,
// shared by the character services, the UCS-2 converter and the message catalogue.
// Header-only; includes only the standard library and the processor's vector intrinsics.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// A byte 10xxxxxx, which continues a multi-byte sequence.
inline bool np_utf8_is_continuation(unsigned int byte) {
  return (byte & 0xC0u) == 0x80u;
}

// The number of ASCII bytes at the start of the sixteen bytes at p (16 when all are).
inline int np_utf8_ascii_prefix16(const unsigned char* p) {
  const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  return high == 0 ? 16 : __builtin_ctz(static_cast<unsigned int>(high));
}

// What a byte allows to follow it in well-formed UTF-8: the number of continuation bytes
// and the range of the first of them, which shuts out overlong forms, surrogates and values
// above U+10FFFF. ASCII and bytes that cannot begin a character have none.
struct np_utf8_lead_info {
  unsigned char trail;
  unsigned char low;
  unsigned char high;
};

inline constexpr std::array<np_utf8_lead_info, 256> np_utf8_leads = [] {
  std::array<np_utf8_lead_info, 256> table{};
  for (unsigned int byte = 0xC2; byte <= 0xF4; ++byte) {
    np_utf8_lead_info& lead = table[byte];
    lead.trail = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    lead.low = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
    lead.high = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
  }
  return table;
}();

// Decodes the character at p, of which `available` bytes (at least 1) may be read; a
// terminated text may pass 4, as its terminator never continues a sequence and so ends
// the reading. A well-formed character gives its byte length and sets *codePoint (a zero
// byte is the character U+0000). An ill-formed one gives minus the length of its maximal
// ill-formed part: the lead byte with the continuation bytes still valid after it, or the
// single byte that cannot begin a character.
inline int np_utf8_decode(const unsigned char* p, std::size_t available, std::uint32_t* codePoint) {
  const unsigned int first = p[0];
  if (first < 0x80) {
    *codePoint = first;
    return 1;
  }
  const np_utf8_lead_info lead = np_utf8_leads[first];
  if (lead.trail == 0 || available < 2 || p[1] < lead.low || p[1] > lead.high) return -1;
  std::uint32_t code = (first & (0x3Fu >> lead.trail)) << 6 | (p[1] & 0x3Fu);
  if (lead.trail == 1) {
    *codePoint = code;
    return 2;
  }
  if (available < 3 || !np_utf8_is_continuation(p[2])) return -2;
  code = code << 6 | (p[2] & 0x3Fu);
  if (lead.trail == 2) {
    *codePoint = code;
    return 3;
  }
  if (available < 4 || !np_utf8_is_continuation(p[3])) return -3;
  *codePoint = code << 6 | (p[3] & 0x3Fu);
  return 4;
}

// The length of the `length` bytes at text without a character at their end that is
// valid so far but incomplete (a sequence cut short), which the length then ends before.
inline std::size_t np_utf8_complete_length(const unsigned char* text, std::size_t length) {
  for (std::size_t k = 1; k <= 3 && k <= length; ++k) {
    const unsigned int byte = text[length - k];
    if (np_utf8_is_continuation(byte)) continue;
    const np_utf8_lead_info lead = np_utf8_leads[byte];
    if (lead.trail < k) return length;
    std::uint32_t ignored;
    // Valid so far: the decoder fails only at the end of the bytes present.
    return np_utf8_decode(text + length - k, k, &ignored) == -static_cast<int>(k) ? length - k
                                                                                  : length;
  }
  return length;
}
