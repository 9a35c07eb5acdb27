// Marks memory as unusable or usable again for AddressSanitizer builds (no-ops otherwise),
// and exempts the functions that read past an object on purpose from the sanitizers.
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

// For a function that reads whole aligned blocks on purpose beyond the bytes it was given
// (an aligned block never crosses a page, so the read is safe): neither AddressSanitizer nor
// ThreadSanitizer instruments its accesses, since both would report those bytes, and a
// real report must not be buried among them. Put it on exactly those functions.
#define QZ_NO_SANITIZE_OVERREAD __attribute__((no_sanitize("address", "thread")))
