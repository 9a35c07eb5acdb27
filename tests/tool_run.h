// Test helper: runs the built qzb tool with a shell command line and gives back its exit
// code, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"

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
  // An error file of this run's own, so that tests can run at the same time.
  const ScratchDirectory scratch;
  const std::string errPath = scratch.file("err");
  const std::string command = prefix + " " + QZB_QZB_TOOL + " " + arguments +
                              (errorsInOut ? std::string(" 2>&1") : " 2>" + shellQuoted(errPath));
  ToolResult result;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) result.out += buffer;
  const int status = pclose(output);
  result.exitCode = status == -1 ? -1 : (status >> 8) & 0xFF;
  result.err = takeFile(errPath);
  return result;
}

// The standard output of `qzb ARGUMENTS` (with standard error when asked) and its exit code.
inline std::string toolOutput(const std::string& arguments, int* status, bool errorsInOut = false) {
  const ToolResult result = runTool(arguments, "", errorsInOut);
  *status = result.exitCode;
  return result.out;
}
