// Test helper: runs the built qzb tool with a shell command line and gives back its exit
// code, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The standard output of a shell command.
inline std::string shellOutput(const std::string& command) {
  std::string out;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) out += buffer;
  pclose(output);
  return out;
}

// `prefix` goes before the tool's path (environment settings such as "LC_ALL=C"). With
// `errorsInOut`, standard error goes into `out` as the tool interleaves them.
inline ToolResult runTool(const std::string& arguments, const std::string& prefix = "",
                          bool errorsInOut = false) {
  // One error file per build tree and test, so that tests can run at the same time.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string errPath = ::testing::TempDir() + "qzb_tool_run." +
                              std::to_string(std::hash<std::string>{}(QZB_QZB_TOOL)) + "." +
                              test->test_suite_name() + "." + test->name() + ".err";
  const std::string command = prefix + " " + QZB_QZB_TOOL + " " + arguments +
                              (errorsInOut ? std::string(" 2>&1") : " 2>" + errPath);
  ToolResult result;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) result.out += buffer;
  const int status = pclose(output);
  result.exitCode = status == -1 ? -1 : (status >> 8) & 0xFF;
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  result.err = text.str();
  std::remove(errPath.c_str());
  return result;
}
