// A fixed text buffer that is filled by printf-style appends, never holds more than its
// size (terminator included), and is cut at a UTF-8 character boundary when it overflows.
#pragma once

#include <cstdarg>

namespace qzmsg13 {

class TextBuffer {
 public:
  // `size` must be at least 1; the buffer is terminated at once.
  TextBuffer(char* buffer, int size);

  void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vappend(const char* format, va_list arguments);
  // Appends `text` as it is, without formatting.
  void appendText(const char* text);

  // Byte length of the text so far.
  int length() const { return length_; }

 private:
  void cutAtCharacter();

  char* buffer_;
  int size_;
  int length_ = 0;
  bool full_ = false;
};

}  // namespace qzmsg13
