// Runs the qzb tool for the command-line tests.
#pragma once

#include <cstdio>
#include <string>

// The standard output of `qzb ARGUMENTS` and its exit status; standard error is discarded,
// or added to the output when `withErrors`.
inline std::string runQzb(const std::string& arguments, int* status, bool withErrors = false) {
  const std::string command =
      std::string(QZB_QZB_TOOL) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* output = popen(command.c_str(), "r");
  std::string text;
  if (output == nullptr) {
    *status = -1;
    return text;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) text += buffer;
  *status = pclose(output);
  return text;
}
