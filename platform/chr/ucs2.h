// UTF-8 <-> UCS-2 conversion with the results of the system code-page conversion:
// supplementary characters become surrogate pairs and back, invalid UTF-8 becomes U+FFFD
// (one for each maximal invalid subpart: a lead byte with the continuation bytes still valid
// after it, or a single byte that cannot begin a character), unpaired surrogates become
// U+FFFD (never invalid UTF-8).
//
// When the output does not fit, the result is 0 and the destination starts with the whole
// characters that fitted, without a terminator (what follows them is unspecified). A null
// source, a negative destination size or a null destination with a positive size give 0.
// Results beyond INT_MAX give 0.
#pragma once

#include <cstdint>

// sourceBytes < 0 means a terminated source, terminator included in the conversion.
// With destinationUnits 0: the number of units needed. Otherwise the units written,
// or 0 when they do not fit.
int np_utf8_to_ucs2(const char* source, int sourceBytes, std::uint16_t* destination,
                    int destinationUnits);
// sourceUnits < 0 means a terminated source, terminator included.
// With destinationBytes 0: the number of bytes needed. Otherwise the bytes written,
// or 0 when they do not fit.
int np_ucs2_to_utf8(const std::uint16_t* source, int sourceUnits, char* destination,
                    int destinationBytes);
// Chooses the vector width of the scan for the terminator of a terminated UCS-2 source:
// 128 or 256 bits (when the processor has them). The widest is chosen by default; tests
// use this to cover both.
void np_ucs2_scan_width(int bits);
