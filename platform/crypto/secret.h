// Secrets in memory: buffers that wipe their bytes before giving them back.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "platform/bb/wipe.h"

// An allocator whose storage is wiped before it is freed.
template <typename T>
struct np_wiping_allocator {
  using value_type = T;
  np_wiping_allocator() = default;
  template <typename U>
  np_wiping_allocator(const np_wiping_allocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  void deallocate(T* data, std::size_t count) {
    np_wipe(data, count * sizeof(T));
    ::operator delete(data);
  }
  template <typename U>
  bool operator==(const np_wiping_allocator<U>&) const {
    return true;
  }
};

// Secret bytes (a password, a decrypted text). A vector rather than a string, so that no
// byte ever sits in a short-string buffer that is not wiped.
using np_secret = std::vector<char, np_wiping_allocator<char>>;
// Wipes the bytes held and empties the buffer (clear() alone would leave them in place).
inline void np_secret_wipe(np_secret& secret) {
  np_wipe(secret.data(), secret.size());
  secret.clear();
}
