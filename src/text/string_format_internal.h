// The formatter behind qzbStringFormat, over any source of arguments: qzbStringFormat takes
// them from its variable argument list; a fuzz target supplies typed values of its own, so
// that arbitrary formats never read an argument that was not passed.
#pragma once

#include <cstdint>

#include "qzbase/string.h"

// One method per kind of argument a directive consumes, called in the format's order.
class QzbFormatArguments {
 public:
  virtual const char* text() = 0;         // %s
  virtual const QzbString* string() = 0;  // %S
  virtual std::int32_t int32() = 0;       // %d %ld %li
  virtual std::uint32_t uint32() = 0;     // %lu
  virtual std::int64_t int64() = 0;       // %lld %lli %I64i
  virtual std::uint64_t uint64() = 0;     // %llu %I64u
  virtual double real() = 0;              // %g

 protected:
  ~QzbFormatArguments() = default;
};

QzbString qzbFormatWith(const char* format, QzbFormatArguments& arguments);
