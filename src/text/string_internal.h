// The shared record behind owned QzbString objects, and access to a string's internals
// for the string families of the library (operations, formatting, UCS-2) and their tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/bb/qzbb.h"
#include "qzbase/string.h"

struct QzbString::InternalString {
  char* buffer;
  qzAtom references;
  std::uint32_t capacity;  // bytes of buffer, terminator included
  std::uint32_t bytes;     // bytes of text, terminator excluded
  std::uint32_t characters;
  // What walking the text has found, for the searches and substrings that follow: a
  // character index (high half) with its byte offset, and whether the text is valid UTF-8
  // (0 not known, 1 valid, 2 not). Both start at 0, are reset whenever the text changes in
  // place, and may be set by any thread that reads a shared record.
  std::atomic<std::uint64_t> walkMark;
  std::atomic<std::uint32_t> validity;
};

struct QzbStringAccess {
  static QzbString::InternalString* record(const QzbString& s) { return s.record_; }
  static bool isStatic(const QzbString& s) { return s.staticText_ != nullptr; }
  static int byteLength(const QzbString& s);
  // The text's bytes without the terminator (empty for a null string), inline for the hot
  // paths of comparison and searching.
  static std::string_view bytes(const QzbString& s) {
    if (s.staticText_ != nullptr)
      return {s.staticText_, static_cast<std::string_view::size_type>(s.staticBytes_)};
    if (s.record_ != nullptr) return {s.record_->buffer, s.record_->bytes};
    return {};
  }
  // The text's bytes and their count, false for a null string; the record is looked at
  // first, as owned strings are the common case.
  static bool text(const QzbString& s, const char** data, std::size_t* size) {
    if (s.record_ != nullptr) {
      *data = s.record_->buffer;
      *size = s.record_->bytes;
      return true;
    }
    *data = s.staticText_;
    *size = static_cast<std::size_t>(s.staticBytes_);
    return s.staticText_ != nullptr;
  }
  // length(), inline.
  static unsigned int characters(const QzbString& s) {
    if (s.staticText_ != nullptr) return static_cast<unsigned int>(s.staticChars_);
    return s.record_ != nullptr ? s.record_->characters : 0;
  }
  static bool prepWrite(QzbString& s) { return s.prepWrite(); }
  static QzbString::InternalString* newString(unsigned int bytes) {
    return QzbString::newString(bytes);
  }
  // An owned string of `bytes` ASCII bytes in one fresh record, for the renderings of
  // numbers; null when memory is short.
  static QzbString ascii(const char* text, unsigned int bytes);
  static void replaceString(QzbString& s, QzbString::InternalString* record) {
    s.replaceString(record);
  }
  static bool doAssign(QzbString& s, const char* text, int characters, int bytes) {
    return s.doAssign(text, characters, bytes);
  }
  static bool doAppend(QzbString& s, const char* text, int characters, int bytes) {
    return s.doAppend(text, characters, bytes);
  }
  // Forgets what walking the text found, after the text changed in place.
  static void textChanged(QzbString::InternalString* record) {
    record->walkMark.store(0, std::memory_order_relaxed);
    record->validity.store(0, std::memory_order_relaxed);
  }
  // Frees a record that no string refers to (buffer first, then the record).
  static void freeRecord(QzbString::InternalString* record);
};
