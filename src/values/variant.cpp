// QzbDatavar core: the shared instance, copy on write, assignment, the raw form,
// truncation, comparison and the type names.
#include <cstring>
#include <new>

#include "platform/chr/uchar.h"
#include "qzbase/mempool.h"
#include "src/values/real_internal.h"
#include "src/values/variant_internal.h"

using Instance = QzbDatavar::Instance;

namespace {

struct TypeName {
  const char* name;
  qzbType type;
  int dateOrder;
};

// The first row of a type gives its display name; the date rows carry a date order.
const TypeName typeNames[] = {
    {"Unknown", qzbTypeUnknown, 0}, {"Boolean", qzbTypeBoolean, 0}, {"Integer", qzbTypeInteger, 0},
    {"Real", qzbTypeReal, 0},       {"String", qzbTypeString, 0},   {"Date", qzbTypeDate, 0},
    {"Date (MDY)", qzbTypeDate, 0}, {"Date (DMY)", qzbTypeDate, 1}, {"Date (YMD)", qzbTypeDate, 2},
};

bool isFixedSize(qzbType type) {
  return type == qzbTypeBoolean || type == qzbTypeInteger || type == qzbTypeDate;
}

QzbReal* realOf(const Instance* instance) {
  return static_cast<QzbReal*>(instance->data);
}

// Frees the value's storage: the Real object or the buffer.
void freeValue(Instance* instance) {
  if (instance->type == qzbTypeReal)
    delete realOf(instance);
  else
    QzbMemPool::freeBytes(instance->data);
  instance->data = nullptr;
  instance->size = 0;
}

// The last holder frees without an atomic decrement: with a count of 1 no other variant
// refers to the instance, so no one else can change the count.
void release(Instance* instance) {
  if (instance != nullptr &&
      (qzAtomGet(&instance->references) == 1 || qzAtomSub(&instance->references) < 1)) {
    freeValue(instance);
    QzbMemPool::freeBytes(instance);
  }
}

Instance* newInstance() {
  void* block;
  if (!QzbMemPool::getBytes(sizeof(Instance), &block)) return nullptr;
  Instance* instance = static_cast<Instance*>(block);
  instance->length = 0;
  instance->data = nullptr;
  qzAtomInit(&instance->references, 1);
  instance->type = qzbTypeUnknown;
  instance->size = 0;
  return instance;
}

// Gives `instance` storage for a value of `type`: an owned null QzbReal, or a buffer of
// `size` bytes (plus the terminating guard byte for types without a fixed size) that holds
// `count` bytes copied from `source` and zero bytes after them. The buffer is reused when
// its size stays; the source may lie in it. False when memory runs out.
bool setStorage(Instance* instance, qzbType type, unsigned int size, const void* source,
                unsigned int count) {
  if (type == qzbTypeReal) {
    if (instance->type != qzbTypeReal || instance->data == nullptr) {
      QzbReal* real = new (std::nothrow) QzbReal;
      if (real == nullptr) return false;
      freeValue(instance);
      instance->data = real;
    } else {
      realOf(instance)->setNull();
    }
    instance->type = qzbTypeReal;
    instance->size = 0;
    return true;
  }
  const std::uint64_t allocation = std::uint64_t{size} + (isFixedSize(type) ? 0 : 1);
  if (allocation > 0xFFFFFFFFu) return false;
  char* buffer;
  const bool reuse =
      instance->type != qzbTypeReal && instance->data != nullptr && instance->size == size;
  if (reuse) {
    buffer = static_cast<char*>(instance->data);
    if (count > 0) std::memmove(buffer, source, count);
  } else {
    void* block;
    if (!QzbMemPool::getBytes(static_cast<unsigned int>(allocation), &block)) return false;
    buffer = static_cast<char*>(block);
    if (count > 0) std::memcpy(buffer, source, count);
    freeValue(instance);
    instance->data = buffer;
  }
  std::memset(buffer + count, 0, static_cast<std::size_t>(allocation - count));
  instance->type = type;
  instance->size = size;
  instance->length = 0;
  return true;
}

// Makes the variant's instance private and gives it storage as setStorage does. A shared
// instance is replaced by a new one; the old one is released only after the source was
// copied, as the source may lie in it. Null, with the variant made null, when memory runs
// out.
Instance* store(Instance*& slot, qzbType type, unsigned int size, const void* source,
                unsigned int count) {
  Instance* const old = slot;
  const bool shared = old == nullptr || qzAtomGet(&old->references) >= 2;
  Instance* instance = shared ? newInstance() : old;
  if (instance != nullptr && !setStorage(instance, type, size, source, count)) {
    release(instance);
    instance = nullptr;
  }
  if (shared) release(old);
  slot = instance;
  return instance;
}

void storeText(Instance*& slot, const char* text, unsigned int bytes, int characters) {
  if (bytes == 0xFFFFFFFFu) {
    release(slot);
    slot = nullptr;
    return;
  }
  if (Instance* instance = store(slot, qzbTypeString, bytes + 1, text, bytes))
    instance->length = characters;
}

int sign(int value) {
  return (value > 0) - (value < 0);
}

}  // namespace

const char* qzbTypeToString(qzbType type) {
  for (const TypeName& row : typeNames)
    if (row.type == type) return row.name;
  return "";
}

qzbType qzbTypeFromString(const char* text) {
  int order;
  return qzbTypeFromString(text, &order);
}

qzbType qzbTypeFromString(const char* text, int* order) {
  *order = 0;
  if (text == nullptr) return qzbTypeUnknown;
  for (const TypeName& row : typeNames) {
    if (np_uchar_icomp(row.name, text) == 0) {
      if (row.dateOrder > 0) *order = row.dateOrder;
      return row.type;
    }
  }
  return qzbTypeUnknown;
}

QzbDatavar::QzbDatavar(const QzbDatavar& other) : instance_(other.instance_) {
  if (instance_ != nullptr) qzAtomAdd(&instance_->references);
}

QzbDatavar::~QzbDatavar() {
  release(instance_);
}

QzbDatavar& QzbDatavar::operator=(const QzbDatavar& other) {
  if (instance_ == other.instance_) return *this;
  if (other.instance_ != nullptr) qzAtomAdd(&other.instance_->references);
  release(instance_);
  instance_ = other.instance_;
  return *this;
}

qzbType QzbDatavar::type() const {
  return instance_ != nullptr ? instance_->type : qzbTypeUnknown;
}

bool QzbDatavar::isNull() const {
  return instance_ == nullptr || (instance_->type == qzbTypeReal && realOf(instance_)->isNull());
}

void QzbDatavar::setNull() {
  release(instance_);
  instance_ = nullptr;
}

int QzbDatavar::length() const {
  return instance_ != nullptr && instance_->type == qzbTypeString ? instance_->length : -1;
}

const void* QzbDatavar::getRaw(unsigned int* size) const {
  unsigned int bytes = 0;
  const void* data = nullptr;
  if (instance_ != nullptr && instance_->type == qzbTypeReal) {
    bytes = 24;
    data = QzbRealAccess::bytes(*realOf(instance_));
  } else if (instance_ != nullptr) {
    bytes = instance_->size;
    data = instance_->data;
  }
  if (size != nullptr) *size = bytes;
  return data;
}

unsigned int QzbDatavar::getRawSizeReq(qzbType type) {
  switch (type) {
    case qzbTypeBoolean:
      return 1;
    case qzbTypeInteger:
    case qzbTypeDate:
      return 8;
    case qzbTypeReal:
      return 24;
    default:
      return 0;
  }
}

void QzbDatavar::assign(bool value) {
  const unsigned char byte = value ? 1 : 0;
  store(instance_, qzbTypeBoolean, 1, &byte, 1);
}

void QzbDatavar::assign(int value) {
  assign(static_cast<int64>(value));
}

void QzbDatavar::assign(int64 value) {
  store(instance_, qzbTypeInteger, 8, &value, 8);
}

void QzbDatavar::assign(float value) {
  assign(static_cast<double>(value));
}

void QzbDatavar::assign(double value) {
  if (Instance* instance = store(instance_, qzbTypeReal, 0, nullptr, 0))
    realOf(instance)->assign(value);
}

void QzbDatavar::assign(const QzbReal& value) {
  if (value.isNull()) {
    setNull();
    return;
  }
  const QzbReal copy = value;  // the value may be the one this variant holds
  if (Instance* instance = store(instance_, qzbTypeReal, 0, nullptr, 0)) *realOf(instance) = copy;
}

void QzbDatavar::assign(const QzbDate& value) {
  if (value.isNull()) {
    setNull();
    return;
  }
  const double serial = value.asDouble();
  store(instance_, qzbTypeDate, 8, &serial, 8);
}

void QzbDatavar::assign(const QzbString& value) {
  if (value.isNull()) {
    setNull();
    return;
  }
  storeText(instance_, value.asCstr(), value.cStrSize() - 1, static_cast<int>(value.length()));
}

void QzbDatavar::assign(const char* text) {
  if (text == nullptr) {
    setNull();
    return;
  }
  int bytes = 0;
  const int characters = np_uchar_measure(text, &bytes);
  storeText(instance_, text, static_cast<unsigned int>(bytes), characters);
}

void QzbDatavar::assign(const char* text, unsigned int count) {
  if (text == nullptr) {
    setNull();
    return;
  }
  const char* end = count <= 0x7FFFFFFFu ? np_uchar_seek(text, static_cast<int>(count)) : nullptr;
  if (end == nullptr) {
    assign(text);
    return;
  }
  storeText(instance_, text, static_cast<unsigned int>(end - text), static_cast<int>(count));
}

void QzbDatavar::assignBytes(const char* text, unsigned int maxBytes) {
  if (text == nullptr) {
    setNull();
    return;
  }
  unsigned int bytes = 0;
  int characters = 0;
  for (;;) {
    int length = 0;
    if (text[bytes] == '\0' || np_uchar_toint(text + bytes, &length) < 0) break;
    if (static_cast<unsigned int>(length) > maxBytes - bytes) break;
    bytes += static_cast<unsigned int>(length);
    ++characters;
  }
  storeText(instance_, text, bytes, characters);
}

void QzbDatavar::assign(qzbType type, const void* raw, unsigned int size) {
  assign(type, raw, size, false);
}

void QzbDatavar::assign(qzbType type, const void* raw, unsigned int size, bool swap) {
  if (raw == nullptr || size == 0) {
    setNull();
    return;
  }
  if (type == qzbTypeReal) {
    // Copied first: the bytes need 8-byte alignment, and may be this variant's own.
    uint64 words[3];
    const bool complete = size == sizeof words;
    if (complete) std::memcpy(words, raw, sizeof words);
    Instance* instance = store(instance_, qzbTypeReal, 0, nullptr, 0);
    if (instance != nullptr && complete) realOf(instance)->assign(&words, swap);
    return;
  }
  const unsigned int buffer = isFixedSize(type) ? getRawSizeReq(type) : size;
  Instance* instance = store(instance_, type, buffer, raw, size == buffer ? size : 0);
  if (instance != nullptr && type == qzbTypeString)
    instance->length = np_uchar_length(static_cast<const char*>(instance->data));
}

void QzbDatavar::truncate(int chars, int bytes) {
  if (instance_ == nullptr || instance_->type != qzbTypeString) return;
  const std::size_t textBytes = std::strlen(static_cast<const char*>(instance_->data));
  const bool byteLimit = bytes >= 0;
  if (instance_->length <= chars && !(byteLimit && textBytes > static_cast<std::size_t>(bytes)))
    return;
  const int characters = instance_->length;
  Instance* instance =
      store(instance_, qzbTypeString, instance_->size, instance_->data, instance_->size);
  if (instance == nullptr) return;
  instance->length = characters;
  char* text = static_cast<char*>(instance->data);
  unsigned int room = instance->size;
  if (byteLimit && static_cast<unsigned int>(bytes) < room)
    room = static_cast<unsigned int>(bytes) + 1;
  const int kept = np_uchar_bufncopy(text, text, static_cast<int>(room), chars);
  text[instance->size] = '\0';
  instance->size = static_cast<unsigned int>(kept) + 1;
  instance->length = np_uchar_nlength(text, kept);
}

int QzbDatavar::compare(const QzbDatavar& other) const {
  const Instance* a = instance_;
  const Instance* b = other.instance_;
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  if (a->type != b->type) return -1;
  switch (a->type) {
    case qzbTypeBoolean: {
      const bool x = *static_cast<const unsigned char*>(a->data) != 0;
      const bool y = *static_cast<const unsigned char*>(b->data) != 0;
      return static_cast<int>(x) - static_cast<int>(y);
    }
    case qzbTypeInteger: {
      int64 x, y;
      std::memcpy(&x, a->data, sizeof x);
      std::memcpy(&y, b->data, sizeof y);
      return (x > y) - (x < y);
    }
    case qzbTypeReal:
      return realOf(a)->compare(*realOf(b));
    case qzbTypeString:
      return sign(
          std::strcmp(static_cast<const char*>(a->data), static_cast<const char*>(b->data)));
    case qzbTypeDate: {
      double x, y;
      std::memcpy(&x, a->data, sizeof x);
      std::memcpy(&y, b->data, sizeof y);
      if (x < y) return -1;
      return x == y ? 0 : 1;
    }
    default:
      return 0;
  }
}

bool QzbDatavarLess::operator()(const QzbDatavar& first, const QzbDatavar& second) const {
  return first.compare(second) < 0;
}
