// UTF-8 <-> UCS-2 converters over memory-pool buffers, conversion into caller buffers,
// the string's UCS-2 members and unique identifiers.
#include "qzbase/unicode.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/chr/uchar.h"
#include "platform/chr/ucs2.h"
#include "platform/chr/utf8.h"
#include "platform/sys/sysservices.h"
#include "qzbase/mempool.h"
#include "src/text/string_internal.h"

static_assert(sizeof(unsigned short) == sizeof(std::uint16_t), "UCS-2 units are 16 bits");

namespace {

// Stands for an absent UCS-2 text.
constexpr std::uint16_t kEmptyUnits[1] = {0};

// A pool buffer of `count` elements of T, or null.
template <typename T>
T* take(std::uint64_t count) {
  const std::uint64_t bytes = count * sizeof(T);
  if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
  void* block;
  if (!QzbMemPool::getBytes(static_cast<unsigned int>(bytes), &block)) return nullptr;
  return static_cast<T*>(block);
}

// A pool copy of `count` elements, or null (also for a null source).
template <typename T>
T* duplicate(const T* source, std::uint64_t count) {
  if (source == nullptr) return nullptr;
  T* copy = take<T>(count);
  if (copy != nullptr) std::memcpy(copy, source, count * sizeof(T));
  return copy;
}

const std::uint16_t* unitsOf(const unsigned short* text) {
  return text != nullptr ? text : kEmptyUnits;
}

bool isHighSurrogate(unsigned unit) {
  return unit - 0xD800u < 0x400u;
}
bool isLowSurrogate(unsigned unit) {
  return unit - 0xDC00u < 0x400u;
}

}  // namespace

QzUCToUtf8::QzUCToUtf8(const QzUCToUtf8& other) {
  *this = other;
}

QzUCToUtf8::~QzUCToUtf8() {
  clear();
}

void QzUCToUtf8::clear() {
  QzbMemPool::freeBytes(ucs2_);
  QzbMemPool::freeBytes(utf8_);
  ucs2_ = nullptr;
  utf8_ = nullptr;
  length_ = 0;
}

QzUCToUtf8& QzUCToUtf8::operator=(const QzUCToUtf8& other) {
  if (this == &other) return *this;
  clear();
  if (other.ucs2_ == nullptr) return *this;
  ucs2_ = duplicate(other.ucs2_, std::uint64_t(other.length_) + 1);
  if (other.utf8_ != nullptr) utf8_ = duplicate(other.utf8_, std::strlen(other.utf8_) + 1);
  if (ucs2_ == nullptr || (other.utf8_ != nullptr && utf8_ == nullptr)) {
    clear();
    return *this;
  }
  length_ = other.length_;
  return *this;
}

bool QzUCToUtf8::set(int length) {
  clear();
  if (length < 0) return false;
  if (length == 0) return true;
  ucs2_ = take<unsigned short>(std::uint64_t(length) + 1);
  if (ucs2_ == nullptr) return false;
  ucs2_[length] = 0;
  length_ = length;
  return true;
}

char* QzUCToUtf8::utf8String() {
  if (utf8_ != nullptr) return utf8_;
  const std::uint16_t* source = unitsOf(ucs2_);
  const int size = np_ucs2_to_utf8(source, -1, nullptr, 0);
  utf8_ = take<char>(size);
  if (utf8_ != nullptr) np_ucs2_to_utf8(source, -1, utf8_, size);
  return utf8_;
}

void QzUCToUtf8::release() {
  delete this;
}

QzUtf8ToUC::QzUtf8ToUC(const QzUtf8ToUC& other) {
  *this = other;
}

QzUtf8ToUC::~QzUtf8ToUC() {
  clear();
}

void QzUtf8ToUC::clear() {
  QzbMemPool::freeBytes(ucs2_);
  ucs2_ = nullptr;
  length_ = 0;
}

QzUtf8ToUC& QzUtf8ToUC::operator=(const QzUtf8ToUC& other) {
  if (this == &other) return *this;
  clear();
  ucs2_ = duplicate(other.ucs2_, other.length_);
  if (ucs2_ != nullptr) length_ = other.length_;
  return *this;
}

bool QzUtf8ToUC::set(const char* text) {
  clear();
  if (text == nullptr) return true;
  const int units = np_utf8_to_ucs2(text, -1, nullptr, 0);
  if (units == 0) return true;
  ucs2_ = take<unsigned short>(units);
  if (ucs2_ == nullptr) return false;
  np_utf8_to_ucs2(text, -1, ucs2_, units);
  length_ = units;
  return true;
}

void QzUtf8ToUC::release() {
  delete this;
}

// A conversion that does not fit leaves the whole characters that fitted, unterminated; the
// buffer is cleared first so that their end can be found.
void convertUCToUtf8(unsigned short* text, char* buffer, int bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return;
  const std::uint16_t* source = unitsOf(text);
  if (np_ucs2_to_utf8(source, -1, buffer, bufferSize) > 0) return;
  std::memset(buffer, 0, static_cast<std::size_t>(bufferSize));
  np_ucs2_to_utf8(source, -1, buffer, bufferSize);
  int kept = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(bufferSize)));
  if (kept == bufferSize) {
    // Full: the last character gives way to the terminator.
    do {
      --kept;
    } while (kept > 0 && np_utf8_is_continuation(static_cast<unsigned char>(buffer[kept])));
  }
  buffer[kept] = '\0';
}

void convertUtf8ToUC(char* text, unsigned short* buffer, int bufferUnits) {
  if (buffer == nullptr || bufferUnits <= 0) return;
  const char* source = text != nullptr ? text : "";
  if (np_utf8_to_ucs2(source, -1, buffer, bufferUnits) > 0) return;
  std::memset(buffer, 0, sizeof(unsigned short) * static_cast<std::size_t>(bufferUnits));
  np_utf8_to_ucs2(source, -1, buffer, bufferUnits);
  int kept = 0;
  while (kept < bufferUnits && buffer[kept] != 0) ++kept;
  if (kept == bufferUnits) {
    --kept;
    if (kept > 0 && isLowSurrogate(buffer[kept]) && isHighSurrogate(buffer[kept - 1])) --kept;
  }
  buffer[kept] = 0;
}

QzUtf8ToUC* QzbString::asUCS2() const {
  QzUtf8ToUC* converter = new (std::nothrow) QzUtf8ToUC;
  if (converter == nullptr) return nullptr;
  if (!converter->set(asCstr())) {
    converter->release();
    return nullptr;
  }
  return converter;
}

const QzbString& QzbString::fromUCS2(const unsigned short* text) {
  const std::uint16_t* source = unitsOf(text);
  const int size = np_ucs2_to_utf8(source, -1, nullptr, 0);
  if (size <= 0) return *this;
  InternalString* record = newString(static_cast<unsigned int>(size - 1));
  if (record == nullptr) return *this;
  np_ucs2_to_utf8(source, -1, record->buffer, size);
  record->bytes = static_cast<std::uint32_t>(size - 1);
  record->characters = static_cast<std::uint32_t>(np_uchar_length(record->buffer));
  replaceString(record);
  return *this;
}

int64 qzbUtf8InvalidOffset(const char* text) {
  if (text == nullptr) return -1;
  const auto size = static_cast<long>(std::strlen(text));
  const long valid = np_uchar_validlength(text, size);
  return valid == size ? -1 : valid;
}

QzbString qzbGetUUID() {
  char buffer[20] = {};
  np_uniq_s64(buffer);
  buffer[sizeof buffer - 1] = '\0';
  QzbString id;
  id.assign(buffer);
  return id;
}
