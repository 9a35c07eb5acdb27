// QzbReal on arbitrary input: text into assign(const char*), or two arbitrary 24-byte raw
// values into assign(const uint64 (*)[3], bool), then every operation and rendering. Checks
// that a real read from text is reduced, that a rendering stays within its width plus the
// exponent field, and that the raw form and the database numeric record read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzbase/lifecycle.h"
#include "qzbase/real.h"
#include "src/values/real_internal.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkRendering(const QzbReal& r, int width) {
  const QzbString s = r.asString(width);
  if (width < 1) check(s.isNull());
  if (s.isNull()) return;
  const char* text = s.asCstr();
  const std::size_t length = std::strlen(text);
  const char* e = std::strchr(text, 'E');
  const std::size_t field = e != nullptr ? length - static_cast<std::size_t>(e - text) : 0;
  const std::size_t limit = static_cast<std::size_t>(width < 61 ? width : 61);
  check(field <= 7);
  check(length - field <= limit);
  check(length > 0);
}

void exercise(QzbReal& a, QzbReal& b, const std::uint8_t* control) {
  const int width = static_cast<int>(control[0]) - 8;
  const int places = static_cast<int>(static_cast<std::int8_t>(control[1]));
  const int precision = static_cast<int>(control[2]) - 4;
  const int scale = static_cast<int>(control[3]) - 4;

  checkRendering(a, width);
  checkRendering(a, 61);
  checkRendering(b, width);

  bool error;
  const QzbReal results[] = {
      a.add(b, &error), a.subtract(b, &error), a.multiply(b, &error), a.divide(b, &error),
      a.negative(),     a.absolute(),          a.ceiling(),           a.floor(),
      a.round(places),  a.modulo(b),           a.sqrt(&error),        a + 0.25,
      a / -3.5,
  };
  for (const QzbReal& r : results) {
    checkRendering(r, width);
    checkRendering(r, 61);
  }
  QzbReal c = a;
  c *= b;
  c -= 1e300;
  checkRendering(c, width);
  (void)(a.compare(b) + (a < b) + (a == b) + (a >= 0.5));
  (void)a.asInt64(&error);
  (void)a.asDouble(&error);

  QZ_SQL_NUMERIC_STRUCT record;
  a.asSQLNumeric(&record, &error, precision, scale);
  if (!error) {
    QzbReal back;
    back.assign(&record);
    QZ_SQL_NUMERIC_STRUCT again;
    back.asSQLNumeric(&again, &error, precision, scale);
    check(!error && std::memcmp(&record, &again, sizeof record) == 0);
  }

  const QzbReal before = a;
  uint64 raw[3];
  a.asFD(&raw);
  QzbReal back;
  back.assign(&raw, false);
  check(back.isNull() == before.isNull());
  if (!before.isNull()) check(back.compare(before) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  if (qzbInitialize("/opt/qz/bin/real_fuzz", &error) != 0) std::abort();
  return 0;
}

// First byte: bit 0 selects raw values (1) or text (0), bit 1 the byte-order swap of the
// raw values. Four control bytes follow (width, places, precision, scale), then the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool rawInput = (data[0] & 1) != 0;
  const bool swap = (data[0] & 2) != 0;
  const std::uint8_t* control = data + 1;
  data += 5;
  size -= 5;
  QzbReal a;
  QzbReal b;
  if (rawInput) {
    if (size < 48) return 0;
    uint64 words[2][3];
    std::memcpy(words, data, sizeof words);
    a.assign(&words[0], swap);
    b.assign(&words[1], swap);
  } else {
    const std::string text(reinterpret_cast<const char*>(data), size);
    a.assign(text.c_str());
    b.assign("-7.25");
    // A real read from text holds the reduced form.
    const decSext value = QzbRealAccess::value(a);
    decContext ctx = freshContext();
    decSext reduced;
    decSextReduce(&reduced, &value, &ctx);
    check(std::memcmp(value.bytes, reduced.bytes, sizeof value.bytes) == 0);
  }
  exercise(a, b, control);
  return 0;
}
