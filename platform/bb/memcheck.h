// Marks memory as unusable or usable again for AddressSanitizer builds; no-ops otherwise.
#pragma once

#include <cstddef>

#if defined(QZB_ASAN)
#include <sanitizer/asan_interface.h>
inline void qzMemPoison(const void* address, std::size_t size) {
  ASAN_POISON_MEMORY_REGION(address, size);
}
inline void qzMemUnpoison(const void* address, std::size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(address, size);
}
#else
inline void qzMemPoison(const void*, std::size_t) {}
inline void qzMemUnpoison(const void*, std::size_t) {}
#endif
