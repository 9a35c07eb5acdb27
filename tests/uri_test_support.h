// Helpers of the URI and attribute tests: URI objects that are given back with release() when
// they go out of scope.
#pragma once

#include <memory>

#include "qzbase/string.h"
#include "qzbase/uri.h"
#include "test_support.h"

namespace uri_test {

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
