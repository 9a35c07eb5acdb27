// Helpers of the QzbReal tests: reals from text, and their values and renderings as
// std::string so that no library string outlives a test.
#pragma once

#include <string>

#include "platform/decimal/decsext.h"
#include "qzbase/real.h"
#include "src/values/real_internal.h"

inline QzbReal real(const char* text) {
  QzbReal r;
  r.assign(text);
  return r;
}

// The exact value in to-scientific-string form, exponent kept ("2.50", "1E+2", "NaN").
inline std::string exact(const QzbReal& r) {
  const decSext v = QzbRealAccess::value(r);
  char text[DECSEXT_String];
  return decSextToString(&v, text);
}

// asString(width), "(null)" for a null string.
inline std::string rendered(const QzbReal& r, int width = 61) {
  const QzbString s = r.asString(width);
  return s.isNull() ? "(null)" : s.asCstr();
}
