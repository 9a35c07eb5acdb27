// The test binary's global operator new and delete (see allocation_failure.h): malloc and
// free, with a failure that a test can place on the nth allocation of its thread.
#include "allocation_failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Allocations left before the one that fails; negative: none fails.
thread_local long allocationsBeforeFailure = -1;

void* allocate(std::size_t size) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void failAllocationAfter(long count) {
  allocationsBeforeFailure = count;
}

bool allocationFailurePending() {
  return allocationsBeforeFailure >= 0;
}

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

TEST(AllocationFailure, FailsTheChosenAllocationOnce) {
  failAllocationAfter(1);
  std::vector<int>* first = new std::vector<int>;
  EXPECT_THROW(first->reserve(10), std::bad_alloc);
  EXPECT_FALSE(allocationFailurePending());
  first->reserve(10);  // the failure came once
  delete first;
  failAllocationAfter(0);
  EXPECT_EQ(new (std::nothrow) int, nullptr);
  failAllocationAfter(-1);
}
