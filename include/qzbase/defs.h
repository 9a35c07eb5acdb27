/// @file
/// Common definitions of the qzbase public interface: export macro and integer widths.
#pragma once

#include <cstdint>

/// Marks a declaration as part of the library's exported interface.
#define QZB_EXPORT __attribute__((visibility("default")))

/// Signed 64-bit integer.
using int64 = std::int64_t;
/// Unsigned 64-bit integer.
using uint64 = std::uint64_t;
