#include "platform/bb/wipe.h"

#include <cstring>

void np_wipe(void* data, std::size_t size) {
  if (data == nullptr || size == 0) return;
  std::memset(data, 0, size);
  // The compiler must assume that the zeros are read, so the store above is never dropped
  // as dead (the memory is usually freed or goes out of scope right after).
  asm volatile("" : : "r"(data) : "memory");
}
