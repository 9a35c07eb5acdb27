// Locale-independent number parsing of the string services.
//
// The number component of the string services (dates and secrets are platform/date and
// platform/crypto). It may include the C++ standard library, platform/chr and platform/bb.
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
