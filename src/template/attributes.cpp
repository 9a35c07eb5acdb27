// Attribute lists: entries separated by ";", each trimmed and URI-unescaped, split into name
// and value at the first "=" outside parentheses and braces.
#include "qzbase/attributes.h"

#include <cstddef>
#include <new>
#include <string_view>
#include <vector>

#include "qzbase/uri.h"
#include "src/text/string_internal.h"

struct QzbParse::Entries {
  std::vector<QzbString> list;
};

namespace {

// The exact bytes of `text`, as a string of its own.
QzbString stringOf(std::string_view text) {
  QzbString s;
  QzbStringAccess::doAssign(s, text.data(), -1, static_cast<int>(text.size()));
  return s;
}

}  // namespace

QzbParse::Entries* QzbParse::copyOf(const Entries* entries) {
  if (entries == nullptr) return nullptr;
  try {
    return new Entries(*entries);
  } catch (...) {
    return nullptr;
  }
}

QzbParse::QzbParse(const QzbParse& other)
    : error_(other.error_), text_(other.text_), entries_(copyOf(other.entries_)) {}

QzbParse& QzbParse::operator=(const QzbParse& other) {
  if (this == &other) return *this;
  Entries* entries = copyOf(other.entries_);
  delete entries_;
  entries_ = entries;
  error_ = other.error_;
  text_ = other.text_;
  return *this;
}

QzbParse::~QzbParse() {
  delete entries_;
}

bool QzbParse::parse(const QzbString& text) {
  text_ = text;
  error_.setNull();
  delete entries_;
  entries_ = new (std::nothrow) Entries;
  if (entries_ == nullptr) return true;
  const std::string_view bytes = QzbStringAccess::bytes(text_);
  try {
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find(';', start);
      if (end == std::string_view::npos) end = bytes.size();
      if (end > start) {
        QzbString piece = stringOf(bytes.substr(start, end - start));
        piece.trim(true, true);
        QzbString entry;
        getUnEscapeStringFromURI(piece, &entry);
        entries_->list.push_back(entry);
      }
      start = end + 1;
    }
  } catch (...) {
    // Lack of memory: the entries found so far stay.
  }
  return true;
}

int QzbParse::getAttributeCount() const {
  return entries_ == nullptr ? 0 : static_cast<int>(entries_->list.size());
}

bool QzbParse::getAttribute(int index, QzbString* name, QzbString* value) {
  name->setNull();
  value->setNull();
  if (index < 0 || index >= getAttributeCount()) {
    error_ = QzbString("Invalid index in array", false);
    return false;
  }
  const QzbString& entry = entries_->list[static_cast<std::size_t>(index)];
  const std::string_view e = QzbStringAccess::bytes(entry);
  if (e.empty()) {
    value->assign("");
    return true;
  }
  int parentheses = 0;
  int braces = 0;
  std::size_t split = std::string_view::npos;
  for (std::size_t i = 0; i < e.size() && split == std::string_view::npos; ++i) {
    switch (e[i]) {
      case '(':
        ++parentheses;
        break;
      case ')':
        --parentheses;
        break;
      case '{':
        ++braces;
        break;
      case '}':
        --braces;
        break;
      case '=':
        if (parentheses == 0 && braces == 0) split = i;
        break;
      default:
        break;
    }
  }
  if (split == std::string_view::npos) {
    *value = entry;
    return true;
  }
  if (split + 1 < e.size()) *value = stringOf(e.substr(split + 1));
  if (split > 0) {
    *name = stringOf(e.substr(0, split));
    name->trim(true, true);
  }
  return true;
}
