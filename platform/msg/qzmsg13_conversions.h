// What a printf format reads from its argument list. The catalogue uses it to refuse a
// translated text that would read other arguments than the built-in text it replaces.
#pragma once

#include <string_view>
#include <vector>

namespace qzmsg13 {

// The kind of argument one conversion reads with va_arg.
enum class ArgClass : unsigned char {
  Int,
  Long,
  LongLong,
  IntMax,
  Size,
  PtrDiff,
  Double,
  LongDouble,
  String,
  WideString,
  WideChar,
  Pointer,
};

// The argument classes `format` reads, in argument order (numbered conversions such as
// "%2$s" are placed by their number). False for a format that is not safe to pass
// untrusted to printf: an unknown or incomplete conversion, "%n", numbered and plain
// conversions mixed, a numbered argument left out or read with two classes, or a width,
// precision or argument number above 9999.
bool conversionClasses(std::string_view format, std::vector<ArgClass>& classes);

}  // namespace qzmsg13
