// QzbString operations that read or rewrite the text: comparison, searching, substrings,
// replacement, trimming and case mapping.
//
// Positions are characters. A string whose character count equals its byte count has one
// byte per character, so its character positions are byte offsets; the searches and
// substrings use that to skip walking the text.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "src/core/mempool_internal.h"
#include "src/text/string_builder.h"
#include "src/text/string_internal.h"
#include "src/text/text_bytes.h"

using Record = QzbString::InternalString;

namespace {

constexpr std::size_t npos = std::string_view::npos;

int sign(int value) {
  return (value > 0) - (value < 0);
}

// Order of two string texts by unsigned bytes, a prefix first: -1, 0 or 1. The texts are
// terminated, so comparing the shorter one's terminator too settles their lengths.
int compareBytes(std::string_view a, std::string_view b) {
  return qzb_text::compareTerminated(a.data(), b.data(), std::min(a.size(), b.size()) + 1);
}

// Texts this long are compared 32 bytes at a time where the processor has AVX2.
constexpr std::size_t kWideFoldedBytes = 64;

bool hasWideBlocks() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

using WideBlock = unsigned char __attribute__((vector_size(32)));
using SignedWideBlock = signed char __attribute__((vector_size(32)));

[[gnu::target("avx2")]] inline unsigned int highBits(WideBlock block) {
  using Signed = char __attribute__((vector_size(32)));
  return static_cast<unsigned int>(__builtin_ia32_pmovmskb256(reinterpret_cast<Signed>(block)));
}

// asciiLower and foldedDifferences of text_bytes.h on 32 bytes.
[[gnu::target("avx2")]] inline WideBlock asciiLower(WideBlock block) {
  const auto shifted = reinterpret_cast<SignedWideBlock>(block + 0x3F);
  const auto upper = reinterpret_cast<WideBlock>(shifted < static_cast<signed char>(-128 + 26));
  return block | (upper & 0x20);
}

// qzb_text::compareAsciiFolded with 32-byte blocks while more than 32 bytes are left.
[[gnu::target("avx2")]] int compareAsciiFoldedWide(const char* a, const char* b, std::size_t size,
                                                   std::size_t* undecided) {
  std::size_t i = 0;
  for (; i + 64 <= size; i += 32) {
    WideBlock x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (highBits(x | y) != 0) {
      *undecided = i;
      return 0;
    }
    const unsigned int differences =
        ~highBits(reinterpret_cast<WideBlock>(asciiLower(x) == asciiLower(y)));
    if (differences != 0) {
      const std::size_t k = i + static_cast<unsigned int>(__builtin_ctz(differences));
      return qzb_text::asciiLowerByte(a[k]) - qzb_text::asciiLowerByte(b[k]);
    }
  }
  const int order = qzb_text::compareAsciiFolded(a + i, b + i, size - i, undecided);
  if (*undecided != npos) *undecided += i;
  return order;
}

// Case-insensitive order of two terminated texts of known lengths: blocks of ASCII bytes
// decide without the character services, in the order those give; the rest goes to them.
int compareFolded(const char* a, std::size_t aBytes, const char* b, std::size_t bBytes) {
  const std::size_t shorter = std::min(aBytes, bBytes);
  if (shorter < 16) {
    // The shorter text's terminator is compared too, so equal bytes mean equal texts.
    int order = 0;
    if (qzb_text::compareShortAsciiFolded(a, b, shorter + 1, &order)) return order;
    return np_uchar_icomp(a, b);
  }
  std::size_t undecided = npos;
  const int order = shorter >= kWideFoldedBytes && hasWideBlocks()
                        ? compareAsciiFoldedWide(a, b, shorter, &undecided)
                        : qzb_text::compareAsciiFolded(a, b, shorter, &undecided);
  if (undecided != npos) return np_uchar_icomp(a + undecided, b + undecided);
  if (order != 0) return order;
  return (aBytes > bBytes) - (aBytes < bBytes);
}

unsigned int lengthOf(const QzbString& s) {
  return QzbStringAccess::characters(s);
}

bool oneBytePerCharacter(const QzbString& s, std::string_view text) {
  return lengthOf(s) == text.size();
}

// Bytes taken by the first `count` characters of the `size` bytes of `text`, or npos when
// it has fewer (which a string's own count can claim only for text whose pieces were
// counted apart).
std::size_t bytesOfCharacters(const char* text, std::size_t size, unsigned int count,
                              bool singleBytes) {
  if (singleBytes || count == 0) return count;
  const char* end = np_uchar_nseek(text, size, static_cast<int>(count));
  return end != nullptr ? static_cast<std::size_t>(end - text) : npos;
}

constexpr std::uint64_t markOf(std::uint64_t index, std::size_t offset) {
  return index << 32 | offset;
}

// Remembers that character `index` of s begins at byte `offset`.
void setMark(const QzbString& s, unsigned int index, std::size_t offset) {
  if (Record* record = QzbStringAccess::record(s))
    record->walkMark.store(markOf(index, offset), std::memory_order_relaxed);
}

// Byte offset of character `index` of s (its length is the end), or npos beyond the end.
// The walk starts from the record's mark when that lies before, so that searching on from
// the last match or stepping through the text walks each part once.
std::size_t offsetOf(const QzbString& s, std::string_view text, unsigned int index) {
  if (index > lengthOf(s)) return npos;
  if (oneBytePerCharacter(s, text) || index == 0) return index;
  std::uint64_t mark = 0;
  if (const Record* record = QzbStringAccess::record(s))
    mark = record->walkMark.load(std::memory_order_relaxed);
  auto markIndex = static_cast<unsigned int>(mark >> 32);
  auto markOffset = static_cast<std::size_t>(mark & 0xFFFFFFFFu);
  if (markIndex > index) markIndex = 0, markOffset = 0;
  const std::size_t walked = bytesOfCharacters(text.data() + markOffset, text.size() - markOffset,
                                               index - markIndex, false);
  if (walked == npos) return npos;
  setMark(s, index, markOffset + walked);
  return markOffset + walked;
}

// Whether every continuation byte of the text belongs to a valid character, which holds
// when its character count is its count of other bytes; known once per record.
bool validText(const QzbString& s, std::string_view text) {
  Record* record = QzbStringAccess::record(s);
  std::uint32_t validity = record != nullptr ? record->validity.load(std::memory_order_relaxed) : 0;
  if (validity == 0) {
    validity = qzb_text::leadBytes(text.data(), text.size()) == lengthOf(s) ? 1 : 2;
    if (record != nullptr) record->validity.store(validity, std::memory_order_relaxed);
  }
  return validity == 1;
}

// Characters of s between two byte offsets, `from` on a character boundary. In valid text
// counting the bytes other than continuation bytes counts characters exactly as the
// character services walk them.
int charactersBetween(const QzbString& s, std::string_view text, std::size_t from, std::size_t to) {
  if (oneBytePerCharacter(s, text)) return static_cast<int>(to - from);
  if (validText(s, text))
    return static_cast<int>(qzb_text::leadBytes(text.data() + from, to - from));
  return np_uchar_tell(text.data() + from, text.data() + to);
}

// Removes the leading and trailing runs of characters that `matches` accepts; returns the
// number of characters removed (0 also when the text cannot be made private).
template <typename Matches>
int trimRuns(QzbString& s, bool leading, bool trailing, Matches matches) {
  if ((!leading && !trailing) || s.isNull()) return 0;
  const std::string_view text = QzbStringAccess::bytes(s);
  const char* p = text.data();
  const char* const end = p + text.size();
  int length;
  int removed = 0;
  if (leading) {
    while (p < end && matches(p, &length)) {
      p += length;
      ++removed;
    }
  }
  const char* const keptStart = p;
  const char* keptEnd = end;
  if (trailing) {
    const char* runStart = end;
    int run = 0;
    for (; p < end; p += length) {
      if (!matches(p, &length)) {
        run = 0;
      } else if (run++ == 0) {
        runStart = p;
      }
    }
    if (run > 0) keptEnd = runStart;
    removed += run;
  }
  if (removed == 0) return 0;
  const std::size_t offset = static_cast<std::size_t>(keptStart - text.data());
  const std::size_t kept = static_cast<std::size_t>(keptEnd - keptStart);
  if (!QzbStringAccess::prepWrite(s)) return 0;
  Record* record = QzbStringAccess::record(s);
  std::memmove(record->buffer, record->buffer + offset, kept);
  record->buffer[kept] = '\0';
  record->bytes = static_cast<std::uint32_t>(kept);
  record->characters -= static_cast<std::uint32_t>(removed);
  QzbStringAccess::textChanged(record);
  return removed;
}

using CaseMapping = int (*)(const char* source, char* destination, int destinationSize);

// Replaces the text of s by its mapped text in a new record. True with no change for a null
// or empty text; false, with s unchanged, on lack of memory. Most texts keep their byte
// length, so the mapping goes straight into a record of that size; only a text that grows
// is measured and mapped again.
bool mapCase(QzbString& s, CaseMapping map) {
  const char* text;
  std::size_t bytes;
  if (!QzbStringAccess::text(s, &text, &bytes) || bytes == 0) return true;
  if (bytes >= INT_MAX) return false;
  Record* record = QzbStringAccess::newString(static_cast<unsigned int>(bytes));
  if (record == nullptr) return false;
  int size = map(text, record->buffer, static_cast<int>(bytes) + 1);
  if (size < 0) {
    QzbStringAccess::freeRecord(record);
    size = map(text, nullptr, INT_MAX);
    if (size <= 0) return size == 0;
    record = QzbStringAccess::newString(static_cast<unsigned int>(size));
    if (record == nullptr) return false;
    if (map(text, record->buffer, size + 1) != size) {
      QzbStringAccess::freeRecord(record);
      return false;
    }
  }
  record->bytes = static_cast<std::uint32_t>(size);
  // One-byte characters (ASCII and invalid bytes) map to one-byte characters, since invalid
  // bytes are kept unchanged.
  const bool singleBytes = lengthOf(s) == bytes && static_cast<std::size_t>(size) == bytes;
  record->characters = singleBytes ? static_cast<std::uint32_t>(size)
                                   : static_cast<std::uint32_t>(np_uchar_length(record->buffer));
  QzbStringAccess::replaceString(s, record);
  return true;
}

}  // namespace

int QzbString::compare(const char* other, bool caseSensitive) const {
  if (isNull()) return other == nullptr ? 0 : -1;
  if (other == nullptr) return 1;
  if (caseSensitive) return sign(std::strcmp(asCstr(), other));
  const std::string_view text = QzbStringAccess::bytes(*this);
  return compareFolded(text.data(), text.size(), other, std::strlen(other));
}

// compare(other, false) of two records, inline where the ordering of sorted containers
// needs it.
[[gnu::always_inline]] inline int compareRecordsFolded(const Record* a, const Record* b) {
  // Short texts in whole blocks, the shorter text's terminator compared too: a record's
  // buffer is a pool block of at least sixteen bytes, and of at least 64 when it holds
  // more than sixteen.
  static_assert(qzbMemPoolSmallestBlock >= 16 && qzbMemPoolSecondBlock >= 32);
  const std::uint32_t shorter = std::min(a->bytes, b->bytes);
  int order = 0;
  if (shorter < 32 && qzb_text::comparePaddedAsciiFolded(a->buffer, b->buffer, shorter + 1, &order))
    return order;
  return compareFolded(a->buffer, a->bytes, b->buffer, b->bytes);
}

int QzbString::compare(const QzbString& other, bool caseSensitive) const {
  // Two owned strings compared straight from their records, the common case.
  if (record_ != nullptr && other.record_ != nullptr) [[likely]] {
    if (!caseSensitive) return compareRecordsFolded(record_, other.record_);
    return qzb_text::compareTerminated(record_->buffer, other.record_->buffer,
                                       std::min(record_->bytes, other.record_->bytes) + 1);
  }
  const char* a;
  const char* b;
  std::size_t aBytes, bBytes;
  const bool hasA = QzbStringAccess::text(*this, &a, &aBytes);
  const bool hasB = QzbStringAccess::text(other, &b, &bBytes);
  if (!hasA || !hasB) return static_cast<int>(hasA) - static_cast<int>(hasB);
  if (caseSensitive) return qzb_text::compareTerminated(a, b, std::min(aBytes, bBytes) + 1);
  return compareFolded(a, aBytes, b, bBytes);
}

bool operator<(const QzbString& a, const QzbString& b) {
  if (a.isNull()) return !b.isNull();
  if (b.isNull()) return false;
  return compareBytes(QzbStringAccess::bytes(a), QzbStringAccess::bytes(b)) < 0;
}

bool QzbStringLess::operator()(const QzbString& a, const QzbString& b) const {
  return a.compare(b, true) < 0;
}

bool QzbStringLessInsensitive::operator()(const QzbString& a, const QzbString& b) const {
  const Record* x = QzbStringAccess::record(a);
  const Record* y = QzbStringAccess::record(b);
  if (x != nullptr && y != nullptr) [[likely]]
    return compareRecordsFolded(x, y) < 0;
  return a.compare(b, false) < 0;
}

int QzbString::find(const QzbString& needle, int start) const {
  const char* text;
  const char* pattern;
  std::size_t bytes, patternBytes;
  if (!QzbStringAccess::text(*this, &text, &bytes) ||
      !QzbStringAccess::text(needle, &pattern, &patternBytes) || patternBytes == 0) {
    return -1;
  }
  if (start < 0) start = 0;
  const std::string_view view(text, bytes);
  const std::size_t from = offsetOf(*this, view, static_cast<unsigned int>(start));
  if (from == npos) return -1;
  const std::size_t at = qzb_text::findBytes(text, bytes, pattern, patternBytes, from);
  if (at == npos) return -1;
  const int found = start + charactersBetween(*this, view, from, at);
  // A match that begins with a lead byte begins a character: the next search starts there.
  if (!np_utf8_is_continuation(static_cast<unsigned char>(pattern[0])))
    setMark(*this, static_cast<unsigned int>(found), at);
  return found;
}

// The last occurrence by bytes is the last one that repeated forward searches, each
// starting one character after the previous match, would find; overlaps count.
int QzbString::rfind(const QzbString& needle) const {
  if (isNull() || lengthOf(needle) == 0) return -1;
  const std::string_view text = QzbStringAccess::bytes(*this);
  const std::size_t at = text.rfind(QzbStringAccess::bytes(needle));
  if (at == npos) return -1;
  return charactersBetween(*this, text, 0, at);
}

QzbString QzbString::mid(unsigned int start, int count) const {
  QzbString result;
  if (isNull()) return result;
  const std::string_view text = QzbStringAccess::bytes(*this);
  const std::size_t from = offsetOf(*this, text, start);
  if (from == npos) {
    result.doAssign("", 0, 0);
    return result;
  }
  const unsigned int available = length() - start;
  int characters = static_cast<int>(
      count < 0 ? available : std::min(available, static_cast<unsigned int>(count)));
  std::size_t bytes = text.size() - from;
  if (characters != static_cast<int>(available)) {
    const std::size_t taken = bytesOfCharacters(text.data() + from, text.size() - from, characters,
                                                oneBytePerCharacter(*this, text));
    if (taken != npos)
      bytes = taken;
    else
      characters = -1;  // fewer than counted: all of the rest, counted afresh
  }
  result.doAssign(text.data() + from, characters, static_cast<int>(bytes));
  return result;
}

QzbString QzbString::right(int count) const {
  const std::int64_t start = std::max<std::int64_t>(std::int64_t{length()} - count, 0);
  if (start > length()) return mid(length(), 0);
  return mid(static_cast<unsigned int>(start), -1);
}

QzbString QzbString::replace(const QzbString& from, const QzbString& to, unsigned int start,
                             int maxCount) {
  if (isNull()) return QzbString();
  const std::string_view text = QzbStringAccess::bytes(*this);
  const std::string_view pattern = QzbStringAccess::bytes(from);
  const std::string_view replacement = QzbStringAccess::bytes(to);
  QzbStringBuilder out(static_cast<unsigned int>(text.size()));
  // Pieces of a text of one byte per character are counted by their bytes. Other texts
  // are counted once, as a whole, when the result is complete; that also covers a pattern
  // that begins with a continuation byte, which can match inside a character.
  const bool singleBytes = oneBytePerCharacter(*this, text);
  if (!singleBytes) out.recountAtEnd();
  const auto characters = [singleBytes](std::size_t bytes) {
    return singleBytes ? static_cast<int>(bytes) : 0;
  };
  const int replacementCharacters = singleBytes ? static_cast<int>(to.length()) : 0;
  std::size_t p = std::min(offsetOf(*this, text, std::min(start, length())), text.size());
  out.add(text.data(), characters(p), static_cast<int>(p));
  if (!pattern.empty() && start <= length()) {
    // A negative count never reaches 0: no limit.
    for (int left = maxCount; left != 0; left -= left > 0) {
      const std::size_t at =
          qzb_text::findBytes(text.data(), text.size(), pattern.data(), pattern.size(), p);
      if (at == npos) break;
      out.add(text.data() + p, characters(at - p), static_cast<int>(at - p));
      out.add(replacement.data(), replacementCharacters, static_cast<int>(replacement.size()));
      p = at + pattern.size();
    }
  }
  out.add(text.data() + p, characters(text.size() - p), static_cast<int>(text.size() - p));
  return out.result();
}

int QzbString::trim(bool leading, bool trailing) {
  return trimRuns(*this, leading, trailing,
                  [](const char* p, int* length) { return np_uchar_isspace(p, length) != 0; });
}

int QzbString::trimChar(int character, bool leading, bool trailing) {
  return trimRuns(*this, leading, trailing, [character](const char* p, int* length) {
    return np_uchar_toint(p, length) == character;
  });
}

bool QzbString::lowercase() {
  return mapCase(*this, np_uchar_lower);
}

bool QzbString::uppercase() {
  return mapCase(*this, np_uchar_upper);
}

QzbString qzbCaseFold(const QzbString& text) {
  QzbString folded(text);
  if (!mapCase(folded, np_uchar_fold)) folded.setNull();
  return folded;
}
