// Helpers of the URI and attribute tests: texts as strings, and URI objects that are given
// back with release() when they go out of scope.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "qzbase/string.h"
#include "qzbase/uri.h"

namespace uri_test {

// A nullptr stands for a null string.
inline QzbString owned(const char* text) {
  QzbString s;
  if (text != nullptr) s.assign(text);
  return s;
}

inline QzbString owned(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

inline std::string str(const QzbString& s) {
  return s.asCstr();
}

struct Releaser {
  void operator()(QzURI* uri) const {
    if (uri != nullptr) uri->release();
  }
};

template <typename T>
using Owned = std::unique_ptr<T, Releaser>;

inline Owned<QzURI> parse(const char* text) {
  return Owned<QzURI>(getURIFromURIString(owned(text)));
}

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
// A linear cost grows tenfold between the two sizes and a quadratic one a hundredfold; the
// bound sits between them with room for a loaded machine and the sanitizers.
constexpr double kLinearBound = 35;

}  // namespace uri_test
