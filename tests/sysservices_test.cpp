// System services: environment, time stamps and unique identifiers.
#include "platform/sys/sysservices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_child.h"

namespace {

TEST(Environment, SetGetAndRemove) {
  const char* name = "QZB_TEST_ENVIRONMENT_VALUE";
  char buffer[16];
  ASSERT_EQ(np_env_set(name, "hello"), 0);
  EXPECT_EQ(np_env_get(name, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "hello");
  ASSERT_EQ(np_env_set(name, ""), 0);
  std::strcpy(buffer, "stale");
  EXPECT_EQ(np_env_get(name, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(np_env_set(name, nullptr), 0);
  std::strcpy(buffer, "stale");
  EXPECT_EQ(np_env_get(name, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");
}

TEST(Environment, ValueThatDoesNotFitIsNeverCut) {
  const char* name = "QZB_TEST_ENVIRONMENT_LONG";
  ASSERT_EQ(np_env_set(name, "0123456789"), 0);
  char buffer[11];
  EXPECT_EQ(np_env_get(name, buffer, 11), 10);  // exactly fits with its terminator
  EXPECT_STREQ(buffer, "0123456789");
  EXPECT_EQ(np_env_get(name, buffer, 10), 10);  // result >= size: did not fit
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(np_env_get(name, nullptr, 0), 10);
  np_env_set(name, nullptr);
}

TEST(Environment, InvalidNamesFail) {
  char buffer[8] = "x";
  EXPECT_NE(np_env_set(nullptr, "v"), 0);
  EXPECT_NE(np_env_set("", "v"), 0);
  EXPECT_NE(np_env_set("A=B", "v"), 0);
  EXPECT_EQ(np_env_get(nullptr, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");
}

TEST(Environment, ChildProcessesSeeTheVariable) {
  ASSERT_EQ(np_env_set("QZB_TEST_ENVIRONMENT_CHILD", "seen"), 0);
  EXPECT_EQ(std::system("test \"$QZB_TEST_ENVIRONMENT_CHILD\" = seen"), 0);
  np_env_set("QZB_TEST_ENVIRONMENT_CHILD", nullptr);
}

TEST(TimeStamps, MonotonicDifferences) {
  np_stamp first{};
  np_stamp second{};
  np_stamp_current(&first);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  np_stamp_current(&second);
  np_stamp difference{};
  np_stamp_diff(&first, &second, &difference);
  EXPECT_GE(difference.nanoseconds, 5000000);
  np_stamp_diff(&second, &first, &difference);
  EXPECT_LE(difference.nanoseconds, -5000000);
}

std::string identifier() {
  char buffer[20];
  std::memset(buffer, '#', sizeof buffer);
  np_uniq_s64(buffer);
  const std::size_t length = strnlen(buffer, sizeof buffer);
  EXPECT_LE(length, 19u);
  return std::string(buffer, length);
}

TEST(UniqueIdentifiers, FormatAndBuffer) {
  char buffer[20];
  std::memset(buffer, '#', sizeof buffer);
  np_uniq_s64(buffer);
  ASSERT_EQ(strnlen(buffer, sizeof buffer), 16u);
  EXPECT_EQ(std::strspn(buffer, "0123456789abcdef"), 16u);
  for (std::size_t i = 17; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
  np_uniq_s64(nullptr);
}

TEST(UniqueIdentifierThreads, UniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kEach = 20000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (auto& list : made) {
    threads.emplace_back([&list] {
      for (int i = 0; i < kEach; ++i) list.push_back(identifier());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

constexpr int kIdentifiersPerProcess = 5000;

// Run by UniqueAcrossProcesses in child processes: writes identifiers into the file named
// by QZB_TEST_UNIQ_OUTPUT.
TEST(UniqueIdentifiers, HelperWritingIdentifiers) {
  const char* output = std::getenv("QZB_TEST_UNIQ_OUTPUT");
  if (output == nullptr) GTEST_SKIP() << "runs as a child of UniqueAcrossProcesses";
  std::ofstream file(output);
  for (int i = 0; i < kIdentifiersPerProcess; ++i) file << identifier() << '\n';
}

// Two processes of this test program started at the same moment, and this one.
TEST(UniqueIdentifiers, UniqueAcrossProcesses) {
  const ScratchDirectory directory;
  std::string command;
  for (const char* name : {"first", "second"}) {
    command += "QZB_TEST_UNIQ_OUTPUT=" + shellQuoted(directory.file(name)) + " " +
               shellQuoted(testChildPath()) +
               " --gtest_filter=UniqueIdentifiers.HelperWritingIdentifiers >/dev/null & ";
  }
  command += "wait";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::set<std::string> all;
  for (int i = 0; i < kIdentifiersPerProcess; ++i) all.insert(identifier());
  for (const char* name : {"first", "second"}) {
    std::ifstream file(directory.file(name));
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
      EXPECT_EQ(line.size(), 16u);
      all.insert(line);
    }
    EXPECT_EQ(lines, kIdentifiersPerProcess) << name;
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(3 * kIdentifiersPerProcess));
}

}  // namespace
