// The child modes of the test binary (see test_child.h), selected by QZB_TEST_CHILD before
// the tests start. The arguments after the program name are read from /proc/self/cmdline.
//   exit N        exits with code N
//   abort         ends by SIGABRT
//   lines         writes two lines, the second with a tab
//   bytes N       writes N bytes of "0123456789" repeated
//   env NAME      writes the value of NAME, or "(unset)"
//   args ...      writes each argument as <argument>
//   fds           writes "fds:" and the descriptors above 2 that it holds
//   sleep         writes its process id to the file QZB_TEST_PID_FILE, then sleeps
//   tree          starts a "sleep" grandchild in its own process group, then sleeps
//   escape        starts a "sleep" grandchild in a session of its own (setsid), then sleeps
//   print TEXT    writes TEXT, a line end and an empty line
//   record FILE ARGS...  writes each argument on its own line into FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "test_child.h"

namespace {

std::vector<std::string> commandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

[[noreturn]] void sleepForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int runMode(const std::string& mode, const std::vector<std::string>& args) {
  const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (mode == "exit") return std::atoi(arg(1).c_str());
  if (mode == "abort") std::abort();
  if (mode == "lines") {
    std::cout << "first line\nsecond\tline\n";
  } else if (mode == "bytes") {
    const long count = std::atol(arg(1).c_str());
    for (long i = 0; i < count; ++i) std::cout << static_cast<char>('0' + i % 10);
  } else if (mode == "env") {
    const char* value = std::getenv(arg(1).c_str());
    std::cout << (value != nullptr ? value : "(unset)");
  } else if (mode == "args") {
    for (std::size_t i = 1; i < args.size(); ++i) std::cout << '<' << args[i] << '>';
  } else if (mode == "fds") {
    std::cout << "fds:";
    std::vector<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const std::string name = entry.path().filename().string();
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
      // The listing's own descriptor is the only one open on the listed directory.
      if (std::atoi(name.c_str()) > 2 && target.find("/fd") == std::string::npos) {
        held.push_back(name + "=" + target);
      }
    }
    for (const std::string& h : held) std::cout << ' ' << h;
  } else if (mode == "sleep") {
    const char* pidFile = std::getenv("QZB_TEST_PID_FILE");
    if (pidFile != nullptr) {
      std::ofstream(pidFile) << std::filesystem::read_symlink("/proc/self").string() << '\n';
    }
    sleepForever();
  } else if (mode == "tree") {
    // The shell runs the background child in this process's group, as a program's helpers
    // would be.
    const std::string command =
        "QZB_TEST_CHILD=sleep " + shellQuoted(testChildPath()) + " </dev/null >/dev/null 2>&1 &";
    std::system(command.c_str());
    sleepForever();
  } else if (mode == "escape") {
    const std::string command = "QZB_TEST_CHILD=sleep setsid " + shellQuoted(testChildPath()) +
                                " </dev/null >/dev/null 2>&1 &";
    std::system(command.c_str());
    sleepForever();
  } else if (mode == "print") {
    std::cout << arg(1) << "\n\n";
  } else if (mode == "record") {
    std::ofstream out(arg(1));
    for (std::size_t i = 2; i < args.size(); ++i) out << args[i] << '\n';
  } else {
    std::cerr << "unknown child mode " << mode << '\n';
    return 99;
  }
  std::cout.flush();
  return 0;
}

const bool childModeRan = [] {
  const char* mode = std::getenv("QZB_TEST_CHILD");
  if (mode == nullptr || *mode == '\0') return false;
  std::exit(runMode(mode, commandLine()));
}();

}  // namespace
