// Test fixture that brackets each test with qzbInitialize and qzbShutdown, and checks
// that the test gave back every memory-pool block it took (the option store's sets aside).
#pragma once

#include <gtest/gtest.h>

#include "qzbase/lifecycle.h"
#include "src/config/config_options_internal.h"
#include "src/core/mempool_internal.h"
#include "test_support.h"

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* error = nullptr;
    ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0) << error;
  }
  void TearDown() override {
    qzbMemPoolFailRequest(0);
    // Option sets live until shutdown; a fresh store leaves only the test's own blocks.
    destroyOptionStore();
    createOptionStore();
    EXPECT_EQ(qzbMemPoolBlocksInUse(), 0) << "memory-pool blocks leaked";
    qzbShutdown();
  }
};

// A library test with a directory of its own, whose files the test names: written, read back
// whole, and given to the library as paths.
class ScratchFilesTest : public LibraryTest {
 protected:
  // Writes `content` as the file `name` and gives its path.
  QzbString file(const char* name, const std::string& content) {
    putFile(scratch_.file(name), content);
    return path(name);
  }
  QzbString path(const char* name) const { return owned(scratch_.file(name)); }
  std::string readAll(const char* name) const { return takeFile(scratch_.file(name)); }

  ScratchDirectory scratch_;
};
