// A read-only view of part of a URI string with character positions, as QzbString's find
// and mid count them, so that the URI parsers can cut parts without intermediate strings.
// While every character of the text is one byte, positions are byte offsets.
#pragma once

#include <cstring>
#include <string_view>

#include "platform/chr/uchar.h"
#include "src/text/string_internal.h"

namespace qzb_uri {

class CharView {
 public:
  CharView() = default;
  explicit CharView(const QzbString& text)
      : bytes_(QzbStringAccess::bytes(text)),
        singleBytes_(QzbStringAccess::characters(text) == bytes_.size()),
        null_(text.isNull()) {}

  bool isNull() const { return null_; }
  std::string_view bytes() const { return bytes_; }
  int length() const { return singleBytes_ ? size() : np_uchar_nlength(bytes_.data(), size()); }

  // Position of the first `needle` (a character or a text) at or after character `from`,
  // or -1.
  template <typename Needle>
  int find(Needle needle, int from) const {
    if (from < 0) from = 0;
    const std::size_t start = offsetOf(from);
    if (start == std::string_view::npos) return -1;
    return positionOf(bytes_.find(needle, start));
  }
  // Position of the last `needle`, or -1.
  int rfind(char needle) const { return positionOf(bytes_.rfind(needle)); }

  // `count` characters from character `from` (a negative count: the rest), as mid gives them.
  CharView part(int from, int count) const {
    CharView view = *this;
    const std::size_t start = offsetOf(from);
    if (start == std::string_view::npos) {
      view.bytes_ = bytes_.substr(bytes_.size());
      return view;
    }
    std::size_t end = bytes_.size();
    if (count >= 0) {
      const std::size_t stop = offsetOf(from + count);
      if (stop != std::string_view::npos) end = stop;
    }
    view.bytes_ = bytes_.substr(start, end - start);
    return view;
  }

  // The viewed text as a string of its own: null for a null text.
  void assignTo(QzbString* out) const {
    if (null_) {
      out->setNull();
      return;
    }
    QzbStringAccess::doAssign(*out, bytes_.data(), singleBytes_ ? size() : -1, size());
  }

 private:
  int size() const { return static_cast<int>(bytes_.size()); }
  // Byte offset of character `index` (the end for the length), npos beyond the end.
  std::size_t offsetOf(int index) const {
    if (singleBytes_) [[likely]]
      return index <= size() ? static_cast<std::size_t>(index) : std::string_view::npos;
    return seek(index);
  }
  // offsetOf for a text with characters of several bytes, kept out of line so that the
  // single-byte paths stay small enough to inline.
  [[gnu::noinline]] std::size_t seek(int index) const {
    std::size_t offset = 0;
    for (int i = 0; i < index; ++i) {
      if (offset >= bytes_.size()) return std::string_view::npos;
      int length = 0;
      np_uchar_toint(bytes_.data() + offset, &length);
      offset += static_cast<std::size_t>(length < 1 ? 1 : length);
    }
    return offset <= bytes_.size() ? offset : std::string_view::npos;
  }
  int positionOf(std::size_t offset) const {
    if (offset == std::string_view::npos) return -1;
    return singleBytes_ ? static_cast<int>(offset)
                        : np_uchar_nlength(bytes_.data(), static_cast<int>(offset));
  }

  std::string_view bytes_;
  bool singleBytes_ = true;
  bool null_ = true;
};

}  // namespace qzb_uri
