// Runs the qzb tool as a user would, through the shell, and collects what it printed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct QzbToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// `qzb ARGUMENTS` with `environment` (shell assignments such as "QZEXEC_HOME=/x") before it.
inline QzbToolRun runQzb(const std::string& arguments, const std::string& environment = "") {
  static int counter = 0;
  const std::string base = std::string(P_tmpdir) + "/qzb_tool_" +
                           std::to_string(std::hash<std::string>{}(arguments)) + "_" +
                           std::to_string(++counter);
  const std::string command = "env " + environment + " " + QZB_QZB_TOOL + " " + arguments +
                              " >" + base + ".out 2>" + base + ".err </dev/null";
  const int status = std::system(command.c_str());
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
  };
  return {(status >> 8) & 0xFF, slurp(base + ".out"), slurp(base + ".err")};
}
