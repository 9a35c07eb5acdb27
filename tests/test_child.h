// The test binary as a child program. Started with QZB_TEST_CHILD set to a mode, it does what
// the mode says (see child_modes_test.cpp) and exits before any test runs, so tests of process
// execution depend on no tool of the machine.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "test_support.h"

inline std::string testChildPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Whether the process `pid` has ended: it is gone, or a zombie that only waits to be reaped.
inline bool processGone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && line.compare(end, 3, ") Z") == 0;
}

// Whether the process `pid` ends within five seconds.
inline bool endsSoon(const std::string& pid) {
  constexpr int kLooks = 100;
  constexpr std::chrono::milliseconds kPause(50);
  for (int look = 0; look < kLooks; ++look) {
    if (processGone(pid)) return true;
    std::this_thread::sleep_for(kPause);
  }
  return false;
}
