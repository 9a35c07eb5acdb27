// Helpers of the URI and attribute tests: texts as strings, and URI objects that are given
// back with release() when they go out of scope.
#pragma once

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

}  // namespace uri_test
