// Copying the private state behind a class's state pointer, for the copy constructor and
// the assignment of the classes that have one. Out of memory, a copy has no state (its
// operations then fail) and an assignment keeps the state it had as far as the state's own
// assignment does.
#pragma once

#include <new>

#include "src/core/no_throw.h"

template <typename State>
State* copiedState(const State* other) {
  if (other == nullptr) return nullptr;
  return qzbNoThrow(static_cast<State*>(nullptr), [&] { return new State(*other); });
}

template <typename State>
void assignState(State* state, const State* other) {
  if (state != other && state != nullptr && other != nullptr) {
    qzbNoThrow([&] { *state = *other; });
  }
}
