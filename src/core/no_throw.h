// Keeps allocation failures inside the library: the body's result, or `fallback` when it ran
// out of memory.
#pragma once

#include <new>

template <typename Result, typename Body>
Result qzbNoThrow(Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

template <typename Body>
void qzbNoThrow(Body&& body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc&) {
  }
}
