// Character services on UTF-8 text. "Character" means one encoded character; an invalid
// byte counts as one character of one byte wherever text is counted or walked.
//
// The character component: counting, walking, classes and case of UTF-8 text (uchar.h),
// UTF-8 <-> UCS-2 (ucs2.h), the character encodings (encoding.h) and the one UTF-8 decoder
// of the library (utf8.h). It may include the C++ standard library, the processor's vector
// intrinsics, ICU (classes, case mapping and folding, charset conversion) and platform/bb
// (the sanitizers' memory marks), and no other part of the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bb/memcheck.h"

// Number of characters of a terminated text (0 for null).
int np_uchar_length(const char* text);
// Characters and bytes of a terminated text in one pass.
int np_uchar_measure(const char* text, int* bytes);
// Chooses the vector width of the ASCII scan of np_uchar_measure: 128 or 256 bits (when
// the processor has them). The widest is chosen by default; tests use this to cover both.
void np_uchar_scan_width(int bits);
// Number of characters within the first `bytes` bytes.
int np_uchar_nlength(const char* text, int bytes);
// Address of the n-th character (n = 0 is text itself; n = length is the terminator);
// null when the text has fewer characters.
const char* np_uchar_seek(const char* text, int n);
// Whether a terminated text begins with n ASCII characters, the terminator not among them
// (then its first n characters are its first n bytes). Inline for the appends of short
// pieces: it reads whole aligned blocks (which never cross a page) as far as they reach,
// bytes past the terminator within the last one included.
QZ_NO_SANITIZE_OVERREAD inline bool np_uchar_ascii_prefix(const char* text, std::size_t n) {
  if (text == nullptr) return false;
  using Block = signed char __attribute__((vector_size(16)));
  using Bytes = char __attribute__((vector_size(16)));
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  const char* block = text - (address & 15);
  auto offset = static_cast<unsigned int>(address & 15);
  std::size_t passed = 0;  // bytes of the text known to be ASCII
  for (;; block += 16) {
    Block bytes;
    std::memcpy(&bytes, __builtin_assume_aligned(block, 16), sizeof bytes);
    // The terminator and the non-ASCII bytes are the bytes below 1 as signed values.
    const auto ends = reinterpret_cast<Bytes>(bytes < 1);
    const unsigned int stops =
        static_cast<unsigned int>(__builtin_ia32_pmovmskb128(ends)) & (~0u << offset);
    if (stops != 0) return passed + static_cast<unsigned int>(__builtin_ctz(stops)) - offset >= n;
    passed += 16 - offset;
    if (passed >= n) return true;
    offset = 0;
  }
}
// The same within the first `bytes` bytes of a text whose length is known (n characters
// that end exactly at `bytes` give text + bytes).
const char* np_uchar_nseek(const char* text, std::size_t bytes, int n);
// Characters between start and position (position inside the same text).
int np_uchar_tell(const char* start, const char* position);
// Code point at p and its byte length. -1 (length 1) for an invalid sequence: overlong
// forms, surrogates, values above U+10FFFF and truncated sequences. 0 (length 0) at the
// terminator.
int np_uchar_toint(const char* p, int* length);
// Character classes (Unicode, through ICU); non-zero when the character at p is of the
// class; *length receives its byte length (as np_uchar_toint gives it: 1 for an invalid
// byte, which is of no class; 0 at the terminator, which is of no class either).
// Space is the White_Space property, digit the category Nd, alpha the categories L.
int np_uchar_isspace(const char* p, int* length);
int np_uchar_isdigit(const char* p, int* length);
int np_uchar_isalpha(const char* p, int* length);
int np_uchar_isascii(const char* p, int* length);
// Case-insensitive order (full case folding): negative, 0 or positive. The order is that
// of the bytes of the folded texts (np_uchar_fold), which is the order of their folded code
// points; invalid bytes stay as they are. So "STRASSE" equals "straße", and 0 means equal
// folded texts. A null text sorts before every other text.
int np_uchar_icomp(const char* a, const char* b);
// Case mapping with full mappings of the root locale ("ß" uppercases to "SS"); fold is the
// default full case folding. Invalid bytes are kept unchanged. A null source is "". With a
// null destination: the byte size of the mapped text. With a destination: the mapped,
// terminated text and its size; -1 when it does not fit (the destination then holds "") or
// when destination and source overlap (nothing written).
int np_uchar_lower(const char* source, char* destination, int destinationSize);
int np_uchar_upper(const char* source, char* destination, int destinationSize);
int np_uchar_fold(const char* source, char* destination, int destinationSize);
// Copies at most `count` whole characters, terminated, into a buffer of destinationSize
// bytes; returns the bytes copied. Destination and source may be the same.
int np_uchar_bufncopy(char* destination, const char* source, int destinationSize, int count);
// Bytes at the start of the `size` bytes at text that are valid UTF-8 (a zero byte counts
// as a character; no terminator is needed). A shorter result stops at the first sequence
// that is invalid or cut off by the end.
long np_uchar_validlength(const char* text, long size);
