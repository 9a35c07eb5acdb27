// QzbDatavar conversions between its types, and conversion in place.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/chr/uchar.h"
#include "platform/number/numparse.h"
#include "src/text/number_text.h"
#include "src/text/string_internal.h"
#include "src/values/variant_internal.h"

using Instance = QzbDatavar::Instance;

namespace {

QzbString integerText(int64 value) {
  char text[qzb_number::kTextSize];
  return QzbStringAccess::ascii(text, static_cast<unsigned int>(qzb_number::text(value, text)));
}

// Sets the optional error flag and gives the value, or T{} on failure.
template <typename T>
T outcome(bool ok, T value, bool* error) {
  if (error != nullptr) *error = !ok;
  return ok ? value : T{};
}

template <typename T>
T failure(bool* error) {
  return outcome(false, T{}, error);
}

bool byteOf(const Instance* instance) {
  return *static_cast<const unsigned char*>(instance->data) != 0;
}

int64 integerOf(const Instance* instance) {
  int64 value;
  std::memcpy(&value, instance->data, sizeof value);
  return value;
}

double serialOf(const Instance* instance) {
  double value;
  std::memcpy(&value, instance->data, sizeof value);
  return value;
}

const QzbReal& realOf(const Instance* instance) {
  return *static_cast<const QzbReal*>(instance->data);
}

const char* textOf(const Instance* instance) {
  return static_cast<const char*>(instance->data);
}

// A serial number cut towards zero into T; false when it has no value in T's range (a
// raw date may hold any eight bytes).
template <typename T>
bool cutSerial(double serial, T* value) {
  const double cut = std::trunc(serial);
  // The bounds are powers of two, so their doubles are exact.
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double high = -low;
  if (!(cut >= low && cut < high)) return false;
  *value = static_cast<T>(cut);
  return true;
}

bool equalsIgnoringCase(const char* text, const char* word) {
  return np_uchar_icomp(text, word) == 0;
}

}  // namespace

bool QzbDatavar::asBool(bool* error) const {
  if (instance_ == nullptr) return outcome(true, false, error);
  switch (instance_->type) {
    case qzbTypeBoolean:
      return outcome(true, byteOf(instance_), error);
    case qzbTypeInteger:
      return outcome(true, integerOf(instance_) != 0, error);
    case qzbTypeReal: {
      bool failed = false;
      const int64 value = realOf(instance_).asInt64(&failed);
      return outcome(!failed, value != 0, error);
    }
    case qzbTypeString: {
      const char* text = textOf(instance_);
      if (equalsIgnoringCase(text, "TRUE") || equalsIgnoringCase(text, "YES"))
        return outcome(true, true, error);
      if (equalsIgnoringCase(text, "FALSE") || equalsIgnoringCase(text, "NO"))
        return outcome(true, false, error);
      if (text[0] >= '0' && text[0] <= '9') return outcome(true, text[0] != '0', error);
      return failure<bool>(error);
    }
    default:
      return failure<bool>(error);
  }
}

int QzbDatavar::asInt(bool* error) const {
  if (instance_ == nullptr) return outcome(true, 0, error);
  switch (instance_->type) {
    case qzbTypeBoolean:
      return outcome(true, byteOf(instance_) ? 1 : 0, error);
    case qzbTypeInteger:
      // The low 32 bits, without a range check.
      return outcome(true, static_cast<int>(static_cast<std::uint32_t>(integerOf(instance_))),
                     error);
    case qzbTypeReal: {
      bool failed = false;
      const int64 value = realOf(instance_).asInt64(&failed);
      const bool inRange =
          value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
      return outcome(!failed && inRange, static_cast<int>(value), error);
    }
    case qzbTypeString: {
      std::int32_t value = 0;
      const bool ok = qzs_numparse(textOf(instance_), &value, 0, 0) > 0;
      return outcome(ok, static_cast<int>(value), error);
    }
    case qzbTypeDate: {
      int value = 0;
      const bool ok = cutSerial(serialOf(instance_), &value);
      return outcome(ok, value, error);
    }
    default:
      return failure<int>(error);
  }
}

int64 QzbDatavar::asInt64(bool* error) const {
  if (instance_ == nullptr) return outcome<int64>(true, 0, error);
  switch (instance_->type) {
    case qzbTypeBoolean:
      return outcome<int64>(true, byteOf(instance_) ? 1 : 0, error);
    case qzbTypeInteger:
      return outcome(true, integerOf(instance_), error);
    case qzbTypeReal: {
      bool failed = false;
      const int64 value = realOf(instance_).asInt64(&failed);
      return outcome(!failed, value, error);
    }
    case qzbTypeString: {
      std::int64_t value = 0;
      const bool ok = qzs_numparse64(textOf(instance_), &value, 0, 0) > 0;
      return outcome<int64>(ok, value, error);
    }
    case qzbTypeDate: {
      int64 value = 0;
      const bool ok = cutSerial(serialOf(instance_), &value);
      return outcome(ok, value, error);
    }
    default:
      return failure<int64>(error);
  }
}

double QzbDatavar::asDouble(bool* error) const {
  if (instance_ == nullptr) return outcome(true, 0.0, error);
  switch (instance_->type) {
    case qzbTypeBoolean:
      return outcome(true, byteOf(instance_) ? 1.0 : 0.0, error);
    case qzbTypeInteger:
      return outcome(true, static_cast<double>(integerOf(instance_)), error);
    case qzbTypeReal: {
      bool failed = false;
      const double value = realOf(instance_).asDouble(&failed);
      return outcome(!failed, value, error);
    }
    case qzbTypeString: {
      double value = 0.0;
      const bool ok = qzs_numparsedbl(textOf(instance_), &value) > 0;
      return outcome(ok, value, error);
    }
    case qzbTypeDate:
      return outcome(true, serialOf(instance_), error);
    default:
      return failure<double>(error);
  }
}

float QzbDatavar::asFloat(bool* error) const {
  return static_cast<float>(asDouble(error));
}

QzbReal QzbDatavar::asReal(bool* error) const {
  if (instance_ == nullptr) return outcome(true, QzbReal(), error);
  switch (instance_->type) {
    case qzbTypeBoolean:
      return outcome(true, QzbReal(int64{byteOf(instance_) ? 1 : 0}), error);
    case qzbTypeInteger:
      return outcome(true, QzbReal(integerOf(instance_)), error);
    case qzbTypeReal:
      return outcome(true, realOf(instance_), error);
    case qzbTypeString: {
      QzbReal value;
      value.assign(textOf(instance_));
      return outcome(!value.isNull(), value, error);
    }
    case qzbTypeDate:
      return outcome(true, QzbReal(serialOf(instance_)), error);
    default:
      return failure<QzbReal>(error);
  }
}

QzbDate QzbDatavar::asDate() const {
  if (instance_ == nullptr) return QzbDate();
  switch (instance_->type) {
    case qzbTypeReal: {
      bool failed = false;
      const double serial = realOf(instance_).asDouble(&failed);
      return failed ? QzbDate() : QzbDate(serial);
    }
    case qzbTypeString:
      return QzbDate(textOf(instance_));
    case qzbTypeDate:
      return QzbDate(serialOf(instance_));
    default:
      return QzbDate();
  }
}

QzbString QzbDatavar::asString() const {
  // Each case makes its own result, so that no string is made and dropped on the way.
  if (instance_ == nullptr) return QzbString();
  switch (instance_->type) {
    case qzbTypeBoolean:
      return QzbString(byteOf(instance_) ? "true" : "false", true);
    case qzbTypeInteger:
      return integerText(integerOf(instance_));
    case qzbTypeReal:
      return realOf(instance_).asString();
    case qzbTypeString: {
      QzbString text;
      const char* data = textOf(instance_);
      QzbStringAccess::doAssign(text, data, instance_->length, static_cast<int>(std::strlen(data)));
      return text;
    }
    case qzbTypeDate:
      return QzbDate(serialOf(instance_)).asString(qzbDateIsoFormat());
    default:
      return QzbString();
  }
}

bool QzbDatavar::setType(qzbType type) {
  if (instance_ == nullptr) return false;
  if (type == instance_->type) return true;
  bool failed = false;
  switch (type) {
    case qzbTypeBoolean:
      assign(asBool(&failed));
      break;
    case qzbTypeInteger:
      assign(asInt64(&failed));
      break;
    case qzbTypeReal:
      assign(asReal(&failed));
      break;
    case qzbTypeString:
      assign(asString());
      break;
    case qzbTypeDate:
      assign(asDate());
      break;
    default:
      return false;
  }
  return !failed;
}
