// QzbString numbers: parsing the whole text through the string services' locale-independent
// parser, and assignment of a number's text.
#include <cstdint>
#include <limits>

#include "platform/number/numparse.h"
#include "src/text/number_text.h"
#include "src/text/string_internal.h"

namespace {

// Stores the outcome in the optional error flag and passes the value through.
template <typename T>
T report(bool ok, T value, bool* error) {
  if (error != nullptr) *error = !ok;
  return ok ? value : T{};
}

}  // namespace

int64 QzbString::asInt64(bool* error) const {
  std::int64_t value = 0;
  const bool ok = !isNull() && qzs_numparse64(asCstr(), &value, 0, 0) > 0;
  return report<int64>(ok, value, error);
}

int QzbString::asInt(bool* error) const {
  std::int64_t value = 0;
  const bool ok = !isNull() && qzs_numparse64(asCstr(), &value, 0, 0) > 0 &&
                  value >= std::numeric_limits<int>::min() &&
                  value <= std::numeric_limits<int>::max();
  return report(ok, static_cast<int>(value), error);
}

double QzbString::asDouble(bool* error) const {
  double value = 0.0;
  const bool ok = !isNull() && qzs_numparsedbl(asCstr(), &value) > 0;
  return report(ok, value, error);
}

// A number's text is ASCII, so its character count is its byte count.
const QzbString& QzbString::assign(int value) {
  return assign(static_cast<int64>(value));
}

const QzbString& QzbString::assign(int64 value) {
  char text[qzb_number::kTextSize];
  const int bytes = qzb_number::text(value, text);
  doAssign(text, bytes, bytes);
  return *this;
}

const QzbString& QzbString::assign(uint64 value) {
  char text[qzb_number::kTextSize];
  const int bytes = qzb_number::text(value, text);
  doAssign(text, bytes, bytes);
  return *this;
}

const QzbString& QzbString::assign(double value) {
  char text[qzb_number::kTextSize];
  const int bytes = qzb_number::text(value, text);
  doAssign(text, bytes, bytes);
  return *this;
}
