// Helpers of the shared-buffer tests: managers released at the end of their scope, wait
// callbacks, and a fixture that removes the test switches after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "library_fixture.h"
#include "src/core/shared_buffer_internal.h"

struct ManagerRelease {
  void operator()(SharedBufferManager* manager) const { manager->release(); }
};
using ManagerPtr = std::unique_ptr<SharedBufferManager, ManagerRelease>;

inline ManagerPtr makeManager(int inputCount, int inputRows, int inputColumns, int outputCount,
                              int outputRows, int outputColumns) {
  return ManagerPtr(ssSharedBufferManager(inputCount, inputRows, inputColumns, outputCount,
                                          outputRows, outputColumns));
}

inline SharedBufferManagerImpl* implOf(const ManagerPtr& manager) {
  return static_cast<SharedBufferManagerImpl*>(manager.get());
}

// Gives its answers in turn and the last one again after them; counts how often it was asked.
class ScriptedCB : public SharedBufferWaitCB {
 public:
  explicit ScriptedCB(std::vector<unsigned char> answers) : answers_(std::move(answers)) {}
  unsigned char check() override {
    const std::size_t index = calls < answers_.size() ? calls : answers_.size() - 1;
    ++calls;
    return answers_[index];
  }
  std::size_t calls = 0;

 private:
  std::vector<unsigned char> answers_;
};

class SharedBufferTest : public LibraryTest {
 protected:
  void TearDown() override {
    sharedBufferSetAllocationFilter(nullptr);
    sharedBufferSetWaitHooks(nullptr);
    LibraryTest::TearDown();
  }
};
