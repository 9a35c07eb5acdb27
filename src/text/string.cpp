// QzbString core: representation, sharing, static borrowing, assignment and appending.
#include <bit>
#include <cstring>
#include <limits>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "qzbase/mempool.h"
#include "src/core/mempool_internal.h"
#include "src/text/string_internal.h"
#include "src/text/text_bytes.h"

using Record = QzbString::InternalString;

namespace {

constexpr char emptyText[1] = {'\0'};
constexpr std::uint64_t maxBytes = std::numeric_limits<std::uint32_t>::max() - 1;

// Room for a short text in the record's own pool block, right after the record.
constexpr unsigned int inlineCapacity = qzbMemPoolSecondBlock - sizeof(Record);
static_assert(sizeof(Record) < qzbMemPoolSecondBlock && alignof(Record) <= 8);

char* inlineBuffer(Record* record) {
  return reinterpret_cast<char*>(record + 1);
}

// Gives back a buffer that is not the one in the record's block.
void freeBuffer(Record* record) {
  if (record->buffer != inlineBuffer(record)) QzbMemPool::freeBytes(record->buffer);
}

// Capacity that doubling from `capacity` reaches to hold `needed` bytes and a terminator.
std::uint64_t grownCapacity(std::uint64_t capacity, std::uint64_t needed) {
  if (capacity == 0) return needed + 1;
  if (capacity == 1) return std::bit_ceil(needed + 1);
  while (capacity <= needed) capacity *= 2;
  return capacity;
}

// Grows the record's buffer to hold `needed` bytes; when `preserve` is set the old text is
// kept.
bool grow(Record* record, std::uint64_t needed, bool preserve) {
  if (needed < record->capacity) return true;
  const std::uint64_t capacity = grownCapacity(record->capacity, needed);
  if (capacity > std::numeric_limits<std::uint32_t>::max()) return false;
  void* block;
  if (!QzbMemPool::getBytes(static_cast<unsigned int>(capacity), &block)) return false;
  char* buffer = static_cast<char*>(block);
  if (preserve && record->buffer != nullptr) {
    std::memcpy(buffer, record->buffer, record->bytes);
    buffer[record->bytes] = '\0';
  }
  freeBuffer(record);
  record->buffer = buffer;
  record->capacity = static_cast<std::uint32_t>(capacity);
  return true;
}

// The last holder frees without an atomic decrement: with a count of 1 no other string
// refers to the record, so no one else can change the count.
void release(Record* record) {
  if (record != nullptr &&
      (qzAtomGet(&record->references) == 1 || qzAtomSub(&record->references) < 1))
    QzbStringAccess::freeRecord(record);
}

// doAppend's copy when the record has no room or is shared: `bytes` of `text` go behind
// the old text in a grown buffer or a private copy of the record, which holds `length`
// bytes then. Returns the record that holds them (a copy replaces the shared one, which is
// released), or null with nothing changed when memory runs out. Kept out of line, so that
// the in-place path of doAppend stays lean.
[[gnu::noinline]] Record* appendElsewhere(Record* record, const char* text, int bytes,
                                          std::uint64_t length) {
  if (length > maxBytes) return nullptr;
  if (qzAtomGet(&record->references) < 2) {
    // A source inside our own text moves with it when the buffer grows.
    const auto source = reinterpret_cast<std::uintptr_t>(text);
    const auto old = reinterpret_cast<std::uintptr_t>(record->buffer);
    const bool inside = source >= old && source < old + record->bytes;
    if (!grow(record, length, true)) return nullptr;
    if (inside) text = record->buffer + (source - old);
    std::memmove(record->buffer + record->bytes, text, static_cast<std::size_t>(bytes));
    return record;
  }
  Record* copy = QzbStringAccess::newString(static_cast<unsigned int>(length));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->buffer, record->buffer, record->bytes);
  std::memcpy(copy->buffer + record->bytes, text, static_cast<std::size_t>(bytes));
  copy->bytes = record->bytes;
  copy->characters = record->characters;
  release(record);
  return copy;
}

// The common append of a counted piece: `count` ASCII characters from `text` into an
// unshared record with room, copied without measuring the rest of the text. False, having
// changed nothing, when the piece or the record is not of that kind.
bool appendAsciiInPlace(Record* record, const char* text, int count) {
  const std::uint64_t length = std::uint64_t{record->bytes} + static_cast<std::uint64_t>(count);
  if (length >= record->capacity || qzAtomGet(&record->references) >= 2 ||
      !np_uchar_ascii_prefix(text, static_cast<std::size_t>(count)))
    return false;
  const auto bytes = static_cast<std::size_t>(count);
  if (bytes <= qzb_text::kShortMove)
    qzb_text::moveShort(record->buffer + record->bytes, text, bytes);
  else
    std::memmove(record->buffer + record->bytes, text, bytes);
  record->buffer[length] = '\0';
  record->bytes = static_cast<std::uint32_t>(length);
  record->characters += static_cast<std::uint32_t>(count);
  QzbStringAccess::textChanged(record);
  return true;
}

// Works out a byte count that is not given (negative) from the character count, or from
// the whole text; a character count beyond the text's end becomes not given.
inline void resolveBytes(const char* text, int* characters, int* bytes) {
  if (*bytes >= 0) return;
  if (*characters >= 0) {
    const char* end = np_uchar_seek(text, *characters);
    if (end != nullptr) {
      *bytes = static_cast<int>(end - text);
      return;
    }
    *characters = -1;
  }
  *bytes = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

}  // namespace

void QzbStringAccess::freeRecord(Record* record) {
  freeBuffer(record);
  QzbMemPool::freeBytes(record);
}

int QzbStringAccess::byteLength(const QzbString& s) {
  if (s.staticText_ != nullptr) return s.staticBytes_;
  return s.record_ != nullptr ? static_cast<int>(s.record_->bytes) : 0;
}

QzbString::QzbString(const char* text, bool isStatic) {
  if (text == nullptr) return;
  if (isStatic) {
    staticText_ = text;
    staticChars_ = np_uchar_measure(text, &staticBytes_);
  } else {
    assign(text);
  }
}

QzbString::QzbString(const QzbString& other)
    : record_(other.record_),
      staticText_(other.staticText_),
      staticChars_(other.staticChars_),
      staticBytes_(other.staticBytes_) {
  if (record_ != nullptr) qzAtomAdd(&record_->references);
}

QzbString::QzbString(QzbString&& other) noexcept
    : record_(other.record_),
      staticText_(other.staticText_),
      staticChars_(other.staticChars_),
      staticBytes_(other.staticBytes_) {
  other.record_ = nullptr;
  other.staticText_ = nullptr;
  other.staticChars_ = 0;
  other.staticBytes_ = 0;
}

QzbString::~QzbString() {
  release(record_);
}

QzbString& QzbString::operator=(QzbString&& other) noexcept {
  if (this == &other) return *this;
  Record* const taken = other.record_;
  staticText_ = other.staticText_;
  staticChars_ = other.staticChars_;
  staticBytes_ = other.staticBytes_;
  other.record_ = nullptr;
  other.staticText_ = nullptr;
  other.staticChars_ = 0;
  other.staticBytes_ = 0;
  release(record_);
  record_ = taken;
  return *this;
}

const QzbString& QzbString::operator=(const QzbString& other) {
  if (staticText_ != nullptr ? staticText_ == other.staticText_
                             : other.staticText_ == nullptr && record_ == other.record_)
    return *this;
  if (other.record_ != nullptr) qzAtomAdd(&other.record_->references);
  release(record_);
  record_ = other.record_;
  staticText_ = other.staticText_;
  staticChars_ = other.staticChars_;
  staticBytes_ = other.staticBytes_;
  return *this;
}

const char* QzbString::asCstr() const {
  if (staticText_ != nullptr) return staticText_;
  return record_ != nullptr ? record_->buffer : emptyText;
}

unsigned int QzbString::length() const {
  if (staticText_ != nullptr) return static_cast<unsigned int>(staticChars_);
  return record_ != nullptr ? record_->characters : 0;
}

unsigned int QzbString::cStrSize() const {
  return static_cast<unsigned int>(QzbStringAccess::byteLength(*this)) + 1;
}

Record* QzbString::newString(unsigned int bytes) {
  const std::uint64_t capacity = std::uint64_t{bytes} + 1;
  if (capacity > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  // A short text's buffer lies in the record's own block, so that one request serves both.
  const bool inlined = capacity <= inlineCapacity;
  void* block;
  if (!QzbMemPool::getBytes(sizeof(Record) + (inlined ? inlineCapacity : 0), &block))
    return nullptr;
  Record* record = static_cast<Record*>(block);
  qzAtomInit(&record->references, 1);
  record->bytes = 0;
  record->characters = 0;
  QzbStringAccess::textChanged(record);
  void* buffer = inlineBuffer(record);
  if (!inlined && !QzbMemPool::getBytes(static_cast<unsigned int>(capacity), &buffer)) {
    QzbMemPool::freeBytes(record);
    return nullptr;
  }
  record->buffer = static_cast<char*>(buffer);
  record->capacity = static_cast<std::uint32_t>(capacity);
  return record;
}

QzbString QzbStringAccess::ascii(const char* text, unsigned int bytes) {
  QzbString s;
  Record* record = newString(bytes);
  if (record == nullptr) return s;
  if (bytes <= qzb_text::kShortMove)
    qzb_text::moveShort(record->buffer, text, bytes);
  else
    std::memcpy(record->buffer, text, bytes);
  record->buffer[bytes] = '\0';
  record->bytes = bytes;
  record->characters = bytes;
  s.record_ = record;
  return s;
}

void QzbString::replaceString(Record* record) {
  if (staticText_ != nullptr) {
    staticText_ = nullptr;
    staticChars_ = 0;
    staticBytes_ = 0;
  } else {
    release(record_);
  }
  record_ = record;
}

bool QzbString::doAppend(const char* text, int characters, int bytes) {
  resolveBytes(text, &characters, &bytes);
  // Counts add up unless the piece starts with a continuation byte, which may complete a
  // sequence left open at the end of the old text. (Read now: a piece from our own text
  // moves when the buffer grows.)
  const bool mayJoin = bytes > 0 && np_utf8_is_continuation(static_cast<unsigned char>(text[0]));
  const std::uint64_t length = std::uint64_t{record_->bytes} + static_cast<std::uint64_t>(bytes);
  // The common case writes in place: an unshared record with room (which also keeps the
  // length in range, the capacity being 32-bit).
  if (length < record_->capacity && qzAtomGet(&record_->references) < 2)
    std::memmove(record_->buffer + record_->bytes, text, static_cast<std::size_t>(bytes));
  else if (Record* moved = appendElsewhere(record_, text, bytes, length))
    record_ = moved;
  else
    return false;
  record_->buffer[length] = '\0';
  record_->bytes = static_cast<std::uint32_t>(length);
  QzbStringAccess::textChanged(record_);
  if (characters >= 0 && !mayJoin)
    record_->characters += static_cast<std::uint32_t>(characters);
  else
    record_->characters = static_cast<std::uint32_t>(np_uchar_length(record_->buffer));
  return true;
}

bool QzbString::doAssign(const char* text, int characters, int bytes) {
  Record* detached = record_;
  record_ = nullptr;
  staticText_ = nullptr;
  staticChars_ = 0;
  staticBytes_ = 0;
  // The fresh record gets at once the capacity that growing an empty record for the text
  // would reach, so the text is copied once.
  resolveBytes(text, &characters, &bytes);
  const std::uint64_t capacity = grownCapacity(1, static_cast<std::uint64_t>(bytes));
  Record* record =
      capacity <= maxBytes + 1 ? newString(static_cast<unsigned int>(capacity - 1)) : nullptr;
  if (record != nullptr) {
    // A fresh record: the text is copied as it is (it may lie in the detached one, released
    // only afterwards), and counted again only when it begins with a continuation byte, as
    // appending it to an empty text would.
    const auto size = static_cast<std::size_t>(bytes);
    if (size <= qzb_text::kShortMove)
      qzb_text::moveShort(record->buffer, text, size);
    else
      std::memcpy(record->buffer, text, size);
    record->buffer[size] = '\0';
    record->bytes = static_cast<std::uint32_t>(size);
    const bool mayJoin = size > 0 && np_utf8_is_continuation(static_cast<unsigned char>(text[0]));
    record->characters = characters >= 0 && !mayJoin
                             ? static_cast<std::uint32_t>(characters)
                             : static_cast<std::uint32_t>(np_uchar_length(record->buffer));
  }
  record_ = record;
  release(detached);
  return record != nullptr;
}

bool QzbString::convertStatic() {
  const char* text = staticText_;
  const int characters = staticChars_;
  const int bytes = staticBytes_;
  if (doAssign(text, characters, bytes)) return true;
  staticText_ = text;
  staticChars_ = characters;
  staticBytes_ = bytes;
  return false;
}

bool QzbString::prepWrite() {
  if (staticText_ != nullptr) return convertStatic();
  if (record_ == nullptr) return doAssign(emptyText, 0, 0);
  if (qzAtomGet(&record_->references) < 2) return true;
  Record* copy = newString(record_->bytes);
  if (copy == nullptr) return false;
  std::memcpy(copy->buffer, record_->buffer, record_->bytes + 1);
  copy->bytes = record_->bytes;
  copy->characters = record_->characters;
  release(record_);
  record_ = copy;
  return true;
}

const QzbString& QzbString::assign(const char* text) {
  if (text == nullptr) {
    doAssign(emptyText, 0, 0);
    return *this;
  }
  int bytes;
  const int characters = np_uchar_measure(text, &bytes);
  doAssign(text, characters, bytes);
  return *this;
}

const QzbString& QzbString::assign(const char* text, int count) {
  doAssign(text != nullptr ? text : emptyText, count < 0 ? -1 : count, -1);
  return *this;
}

const QzbString& QzbString::assignBytes(const char* text, int maxBytesAllowed) {
  int total = 0;
  int characters = 0;
  if (text != nullptr) {
    const char* p = text;
    while (*p != '\0') {
      int length;
      if (np_uchar_toint(p, &length) == -1 || total + length > maxBytesAllowed) break;
      total += length;
      ++characters;
      p += length;
    }
  }
  doAssign(text != nullptr ? text : emptyText, characters, total);
  return *this;
}

QzbString& QzbString::append(const QzbString& other, bool* error) {
  bool ok = true;
  if (staticText_ != nullptr && !convertStatic()) {
    ok = false;
  } else if (isNull()) {
    *this = other;
  } else if (!other.isNull()) {
    ok = doAppend(other.asCstr(), static_cast<int>(other.length()),
                  QzbStringAccess::byteLength(other));
  }
  if (error != nullptr) *error = !ok;
  return *this;
}

QzbString& QzbString::append(const char* text, int count, bool* error) {
  if (count > 0 && record_ != nullptr && appendAsciiInPlace(record_, text, count)) [[likely]] {
    if (error != nullptr) *error = false;
    return *this;
  }
  bool ok = true;
  if (staticText_ != nullptr && !convertStatic()) {
    ok = false;
  } else if (record_ == nullptr) {
    ok = doAssign(text != nullptr ? text : emptyText, count < 0 ? -1 : count, -1);
  } else if (count != 0 && text != nullptr) {
    ok = doAppend(text, count < 0 ? -1 : count, -1);
  }
  if (error != nullptr) *error = !ok;
  return *this;
}

QzbString& QzbString::append(const char* text, bool* error) {
  bool ok = true;
  if (staticText_ != nullptr && !convertStatic()) {
    ok = false;
  } else if (text == nullptr) {
    if (record_ == nullptr) ok = doAssign(emptyText, 0, 0);
  } else {
    int bytes;
    const int characters = np_uchar_measure(text, &bytes);
    ok = record_ == nullptr ? doAssign(text, characters, bytes)
                            : (bytes == 0 || doAppend(text, characters, bytes));
  }
  if (error != nullptr) *error = !ok;
  return *this;
}

void QzbString::setNull() {
  release(record_);
  record_ = nullptr;
  staticText_ = nullptr;
  staticChars_ = 0;
  staticBytes_ = 0;
}

void QzbString::truncate(unsigned int count) {
  if (isNull() || length() <= count) return;
  if (!prepWrite()) {
    setNull();
    return;
  }
  record_->bytes = static_cast<std::uint32_t>(np_uchar_bufncopy(record_->buffer, record_->buffer,
                                                                static_cast<int>(record_->capacity),
                                                                static_cast<int>(count)));
  record_->characters = count;
  QzbStringAccess::textChanged(record_);
}
