// The largest input a parser target accepts: large enough to reach the paths that only
// grow costly with thousands of names, long lists and long lines.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLargestInput = std::size_t{1} << 20;
