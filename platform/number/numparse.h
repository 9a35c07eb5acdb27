// Locale-independent number parsing of the string services.
//
// The string-services component: numbers (numparse.h), dates (date.h), Base64 (base64.h)
// and protected strings (protect.h). It may include the C++ standard library, libsodium
// (protection), the types and constants of the system calls it makes and of the locale's
// date format (time.h, langinfo.h, fcntl.h, sys/random.h), platform/os, platform/chr,
// platform/fio, platform/sys and platform/bb.
//
// Accepted syntax: optional white space (ASCII space, tab, line feed, vertical tab, form
// feed, carriage return), an optional sign ("+" or "-"), then
//  - integers: one or more ASCII digits (decimal; leading zeros allowed);
//  - doubles: digits with an optional "." and fraction (at least one digit in all), an
//    optional exponent ("e" or "E", optional sign, digits), or the words "inf",
//    "infinity" and "nan" in any case;
// then optional white space and the end of the text. Nothing else: no grouping, no hex.
// Overflow fails; it never wraps. A double too small for the type becomes 0 (with its
// sign); a double too large fails.
// Each returns a value above 0 on success, with the value stored, and 0 on failure, which
// leaves the value untouched. A null text or value fails. `flags` must be 0 and `base` 0
// or 10 (decimal); other values fail.
#pragma once

#include <cstdint>

int qzs_numparse(const char* text, std::int32_t* value, int flags, int base);
int qzs_numparse64(const char* text, std::int64_t* value, int flags, int base);
int qzs_numparsedbl(const char* text, double* value);
