/*
 * Builds one terminated text in the caller's memory through successive appends. Between calls
 * `length_` stays below `size_` and marks the terminator. The first text that does not fit is cut
 * and sets `full_`; later appends are then ignored, so nothing follows a gap.
 */
#include "platform/msg/qzmsg13_buffer.h"

#include <cstdio>
#include <cstring>

#include "platform/chr/utf8.h"

namespace qzmsg13 {

TextBuffer::TextBuffer(char* buffer, int size) : buffer_(buffer), size_(size) {
  buffer_[0] = '\0';
}

void TextBuffer::append(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vappend(format, arguments);
  va_end(arguments);
}

void TextBuffer::vappend(const char* format, va_list arguments) {
  if (full_) return;
  // Counts the terminator: with size 10 and length 4 the room is 6, so 5 bytes fit and 6 are cut.
  const int room = size_ - length_;
  const int written =
      std::vsnprintf(buffer_ + length_, static_cast<std::size_t>(room), format, arguments);
  if (written < 0) {
    // A failed call may leave part of its output behind; this drops it.
    buffer_[length_] = '\0';
  } else if (written < room) {
    length_ += written;
  } else {
    length_ = size_ - 1;
    cutAtCharacter();
  }
}

void TextBuffer::appendText(const char* text) {
  if (full_) return;
  const int room = size_ - 1 - length_;
  const std::size_t available = std::strlen(text);
  if (available <= static_cast<std::size_t>(room)) {
    std::memcpy(buffer_ + length_, text, available);
    length_ += static_cast<int>(available);
    buffer_[length_] = '\0';
    return;
  }
  std::memcpy(buffer_ + length_, text, static_cast<std::size_t>(room));
  length_ = size_ - 1;
  cutAtCharacter();
}

void TextBuffer::cutAtCharacter() {
  full_ = true;
  length_ = static_cast<int>(np_utf8_complete_length(
      reinterpret_cast<const unsigned char*>(buffer_), static_cast<std::size_t>(length_)));
  buffer_[length_] = '\0';
}

}  // namespace qzmsg13
