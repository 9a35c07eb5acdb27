// A directory of one fuzzing run's own for the files a target writes, taken away when the
// run ends.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

struct FuzzWorkspace {
  explicit FuzzWorkspace(const std::string& target)
      : directory(std::filesystem::temp_directory_path() /
                  (target + "_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(directory);
  }
  ~FuzzWorkspace() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  FuzzWorkspace(const FuzzWorkspace&) = delete;
  FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;
  std::filesystem::path directory;
};
