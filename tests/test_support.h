// Helpers shared by the tests: strings to and from the library's, a fresh directory per test
// with whole files put and taken, shell words, logging to a file, faults injected through the
// table of system calls, and the measuring of size tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "platform/os/os.h"
#include "qzbase/string.h"

// ---- Strings

// A copy of `text`; a nullptr gives a null string.
inline QzbString owned(const char* text) {
  return QzbString(text, false);
}
inline QzbString owned(const std::string& text) {
  return owned(text.c_str());
}

// A string that borrows `text`, which must outlive it (a literal does).
inline QzbString borrowed(const char* text) {
  return QzbString(text, true);
}

// The text of `s`, with "(null)" for a null string so that the two differ in expectations.
inline std::string textOf(const QzbString& s) {
  return s.isNull() ? "(null)" : s.asCstr();
}

// The text of `s`, a null string reading as the empty text where the two count the same.
inline std::string textOrEmpty(const QzbString& s) {
  return s.asCstr();
}

// -1, 0 or 1 as `value` is below, at or above zero: comparisons promise only the sign.
inline int sign(int value) {
  return (value > 0) - (value < 0);
}

// A shell word: the text between single quotes, each single quote written as '\''.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// ---- Files

// A directory of its own for one test, removed with all it holds (unreadable parts included)
// when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("qzb-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making the directories it lies in.
inline void putFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string takeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The status of the file at `path`, all zero when there is none.
inline struct stat statusOf(const std::string& path) {
  struct stat status {};
  np_os().stat(path.c_str(), &status);
  return status;
}

// The user and group that own files in tests run as root, so that keeping them shows.
constexpr uid_t kNobody = 65534;

// The number of entries in `directory`.
inline std::size_t entriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(directory), {}));
}

// ---- Logging

// A logging configuration (properties) that writes the lines of `pattern` to the file `log`,
// errors only; `settings` adds lines after these (levels of loggers, options of the
// appender "file") and may set the root logger again.
inline std::string fileLogging(const std::string& log, const std::string& pattern,
                               const std::string& settings = "") {
  return "log4j.rootLogger=ERROR, file\n"
         "log4j.appender.file=org.apache.log4j.FileAppender\n"
         "log4j.appender.file.File=" +
         log +
         "\n"
         "log4j.appender.file.layout=org.apache.log4j.PatternLayout\n"
         "log4j.appender.file.layout.ConversionPattern=" +
         pattern + "\n" + settings;
}

// ---- Faults through the table of system calls

// Restores every entry of the system-call table when the test ends.
struct SystemCallsRestored {
  ~SystemCallsRestored() { np_os_restore(); }
};

// Whether the tests run as root, whom permissions do not stop.
inline bool runningAsRoot() {
  return np_os().geteuid() == 0;
}

// A read that always fails as a broken device does.
inline ssize_t failingRead(int, void*, size_t) {
  errno = EIO;
  return -1;
}

// A disk with room for `diskLeft` more bytes: fillingWrite writes what fits, then fails.
inline size_t diskLeft = 0;
inline ssize_t fillingWrite(int fd, const void* buffer, size_t size) {
  if (diskLeft == 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t n = std::min(size, diskLeft);
  diskLeft -= n;
  return np_os_system().write(fd, buffer, n);
}

// ---- Size tests

// The shortest of three runs of `work`, in seconds: size tests compare two of these as a
// ratio.
template <typename Work>
double fastestRun(Work work) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Bytes in 1 MB and ten times that: size tests measure at both.
constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::size_t kSizeFactor = 10;
// The smaller size of a size test: 1 MB, or an eighth of it under the address sanitizer,
// whose checks slow every access many times over (a quadratic path still shows at it).
#if defined(QZB_ASAN)
constexpr std::size_t kSizeTestBytes = kMegabyte / 8;
#else
constexpr std::size_t kSizeTestBytes = kMegabyte;
#endif
// A linear cost grows tenfold between the two sizes and a quadratic one a hundredfold; the
// bound sits between them with room for a loaded machine and the sanitizers.
constexpr double kLinearBound = 35;
