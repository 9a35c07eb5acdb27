// The test binary as a child program. Started with QZB_TEST_CHILD set to a mode, it does what
// the mode says (see child_modes_test.cpp) and exits before any test runs, so tests of process
// execution depend on no tool of the machine.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

inline std::string testChildPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// A path in the temporary directory that no other test process uses at the same time.
inline std::filesystem::path scratchPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         (name + "_" + std::filesystem::read_symlink("/proc/self").string());
}
