// Builds a new string from pieces into one record that grows by doubling, for the string
// operations that assemble a result (replacement, formatting). A failed allocation makes
// the whole result null, so a result is never silently missing a piece.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "src/text/string_internal.h"

class QzbStringBuilder {
 public:
  // `expectedBytes` sizes the first buffer; the record grows beyond it when needed.
  explicit QzbStringBuilder(unsigned int expectedBytes) : expected_(expectedBytes) {}

  // Appends `bytes` bytes of `text` holding `characters` characters. The first piece,
  // even an empty one, makes the result a non-null string.
  void add(const char* text, int characters, int bytes) {
    if (failed_) return;
    if (QzbStringAccess::record(result_) == nullptr) {
      QzbString::InternalString* record =
          QzbStringAccess::newString(std::max(expected_, static_cast<unsigned int>(bytes)));
      if (record == nullptr) {
        failed_ = true;
        return;
      }
      record->buffer[0] = '\0';
      QzbStringAccess::replaceString(result_, record);
    }
    if (bytes <= 0) return;
    // A piece that begins with a continuation byte may complete a character that the text
    // so far ends with, so the counts of the pieces would not add up.
    QzbString::InternalString* record = QzbStringAccess::record(result_);
    if (record->bytes > 0 && np_utf8_is_continuation(static_cast<unsigned char>(text[0])))
      recount_ = true;
    // The record is the builder's alone: pieces that fit are written in place, and the
    // string's append grows the record for the others.
    if (std::uint64_t{record->bytes} + static_cast<std::uint64_t>(bytes) < record->capacity) {
      std::memcpy(record->buffer + record->bytes, text, static_cast<std::size_t>(bytes));
      record->bytes += static_cast<unsigned int>(bytes);
      record->buffer[record->bytes] = '\0';
      record->characters += static_cast<unsigned int>(characters);
    } else if (!QzbStringAccess::doAppend(result_, text, characters, bytes)) {
      failed_ = true;
      result_.setNull();
    }
  }

  // Counts the characters of the whole text at the end instead of adding up the pieces'.
  void recountAtEnd() { recount_ = true; }

  // The string built, moved out of the builder, so that handing it over takes no
  // reference count change: null when nothing was added or an allocation failed.
  QzbString result() {
    QzbString::InternalString* record = QzbStringAccess::record(result_);
    if (recount_ && record != nullptr) {
      record->characters = static_cast<unsigned int>(np_uchar_length(record->buffer));
      recount_ = false;
    }
    return std::move(result_);
  }

 private:
  unsigned int expected_;
  bool failed_ = false;
  bool recount_ = false;
  QzbString result_;
};
