// URI text: the choice of URI class for a URI string, percent-escaping and unescaping, the
// slash forms and the native path of a URI.
#include <cstddef>
#include <new>
#include <string_view>

#include "platform/chr/uchar.h"
#include "qzbase/mempool.h"
#include "src/text/string_builder.h"
#include "src/text/string_internal.h"
#include "src/text/text_bytes.h"
#include "src/uri/uri_internal.h"

using namespace qzb_uri;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Inputs up to this many bytes are unescaped in a buffer on the stack.
constexpr std::size_t kStackBytes = 512;

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isReserved(unsigned char c, const char* reserved, int64 reservedLength) {
  if (reservedLength <= 0 || reserved == nullptr) return false;
  for (int64 i = 0; i < reservedLength; ++i) {
    if (static_cast<unsigned char>(reserved[i]) == c) return true;
  }
  return false;
}

// Whether every byte of `text` is ASCII, sixteen at a time.
bool isAsciiText(std::string_view text) {
  std::size_t i = 0;
  for (; i + sizeof(qzb_text::Block) <= text.size(); i += sizeof(qzb_text::Block)) {
    if (!qzb_text::allAscii(qzb_text::loadBlock(text.data() + i))) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

void addEscape(QzbStringBuilder& out, unsigned char c) {
  const char escape[3] = {'%', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  out.add(escape, 3, 3);
}

// Collects the unescaped form of `text` into `buffer` (at least its size plus one bytes)
// and returns the bytes written; a decoded zero byte ends the text there.
std::size_t unescapeInto(std::string_view text, char* buffer) {
  std::size_t written = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const char c = text[i];
    if (c == '%' && i + 2 < size) {
      const int high = hexValue(static_cast<unsigned char>(text[i + 1]));
      const int low = high < 0 ? -1 : hexValue(static_cast<unsigned char>(text[i + 2]));
      if (low < 0) {
        buffer[written++] = c;
        buffer[written++] = text[i + 1];
        buffer[written++] = text[i + 2];
      } else {
        const char decoded = static_cast<char>(high << 4 | low);
        if (decoded == '\0') break;
        buffer[written++] = decoded;
      }
      i += 3;
    } else {
      buffer[written++] = c;
      ++i;
    }
  }
  buffer[written] = '\0';
  return written;
}

// Sets *out (null) to the unescaped form of `text`; false when memory is short.
bool unescapeTo(std::string_view text, QzbString* out) {
  char onStack[kStackBytes + 1];
  char* buffer = onStack;
  void* block = nullptr;
  if (text.size() > kStackBytes) {
    if (!QzbMemPool::getBytes(static_cast<unsigned int>(text.size() + 1), &block)) return false;
    buffer = static_cast<char*>(block);
  }
  const std::size_t bytes = unescapeInto(text, buffer);
  const bool ok = QzbStringAccess::doAssign(*out, buffer, -1, static_cast<int>(bytes));
  QzbMemPool::freeBytes(block);
  return ok;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Every occurrence of `from` in `in` turned into `to`; null and false for an empty text.
bool convertSlashes(const QzbString& in, const QzbString& from, const QzbString& to,
                    QzbString* out) {
  if (in.length() == 0) {
    out->setNull();
    return false;
  }
  QzbString source(in);
  *out = source.replace(from, to, 0, -1);
  return true;
}

}  // namespace

namespace qzb_uri {

void* PoolAllocated::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = nullptr;
  if (!QzbMemPool::getBytes(static_cast<unsigned int>(size), &block)) return nullptr;
  return block;
}

void PoolAllocated::operator delete(void* block) noexcept {
  QzbMemPool::freeBytes(block);
}

QzbString concat(std::initializer_list<Piece> pieces) {
  std::size_t total = 0;
  for (const Piece& piece : pieces) total += piece.bytes.size();
  QzbStringBuilder built(static_cast<unsigned int>(total));
  for (const Piece& piece : pieces)
    built.add(piece.bytes.data(), piece.characters, static_cast<int>(piece.bytes.size()));
  return built.result();
}

void assignUnescaped(QzbString* out, const QzbString& text) {
  // Without escapes an owned text is shared as it is.
  const std::string_view bytes = QzbStringAccess::bytes(text);
  if (!bytes.empty() && bytes.find('%') == std::string_view::npos &&
      !QzbStringAccess::isStatic(text)) {
    *out = text;
  } else if (!getUnEscapeStringFromURI(text, out)) {
    *out = text;
  }
}

void assignScheme(QzbString* out, const CharView& scheme) {
  static const QzbString kSchemes[] = {QzbString("qzr", true), QzbString("qzd", true),
                                       QzbString("qzf", true), QzbString("qzwt", true)};
  for (const QzbString& known : kSchemes) {
    if (!scheme.isNull() && scheme.bytes() == QzbStringAccess::bytes(known)) {
      *out = known;
      return;
    }
  }
  scheme.assignTo(out);
}

void assignUnescaped(QzbString* out, const CharView& part) {
  static const QzbString kEmpty("", true);
  if (part.bytes().empty()) {
    *out = kEmpty;
  } else if (part.bytes().find('%') == std::string_view::npos || !unescapeTo(part.bytes(), out)) {
    part.assignTo(out);
  }
}

QzbString escapedOrRaw(const QzbString& text) {
  QzbString out;
  if (getEscapeStringForURI(text, nullptr, 0, &out, nullptr)) return out;
  return text;
}

void slashesInPlace(QzbString* text) {
  if (text->length() == 0)
    text->setNull();
  else if (QzbStringAccess::bytes(*text).find('\\') != std::string_view::npos)
    convertBackSlashesToSlashes(QzbString(*text), text);
}

}  // namespace qzb_uri

QzURI* getURIFromURIString(const QzbString& uri) {
  if (uri.length() == 0) return nullptr;
  // "://" must follow a scheme name: found, and not at the start.
  const std::string_view text = QzbStringAccess::bytes(uri);
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return nullptr;
  if (startsWith(text, "qzr://")) return new (std::nothrow) QzReposURIImpl(uri);
  if (startsWith(text, "qzd://") || startsWith(text, "qzf://"))
    return new (std::nothrow) QzDataURIImpl(uri);
  if (startsWith(text, "qzwt://")) return parseWorkTableURI(uri);
  return new (std::nothrow) QzURIImpl(uri);
}

bool getEscapeStringForURI(const QzbString& in, const char* reserved, int64 reservedLength,
                           QzbString* out, QzbString* error) {
  if (out == nullptr) {
    if (error != nullptr)
      *error = QzbString("The output variable is not allocated or defined to be used.", false);
    return false;
  }
  if (in.length() == 0) {
    *out = in;
    return true;
  }
  const std::string_view text = QzbStringAccess::bytes(in);
  // ASCII text without reserved characters passes as it is, shared.
  if (reservedLength <= 0 && isAsciiText(text)) {
    bool failed = false;
    out->append(in, &failed);
    return !failed;
  }
  QzbStringBuilder built(static_cast<unsigned int>(text.size()));
  bool complete = true;
  // Bytes that pass unchanged are added as one run.
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (isReserved(c, reserved, reservedLength)) {
        built.add(text.data() + run, static_cast<int>(i - run), static_cast<int>(i - run));
        addEscape(built, c);
        run = i + 1;
      }
      ++i;
      continue;
    }
    int length = 0;
    if (np_uchar_toint(text.data() + i, &length) < 0 || length < 1) {
      complete = false;
      break;
    }
    built.add(text.data() + run, static_cast<int>(i - run), static_cast<int>(i - run));
    for (int k = 0; k < length; ++k) addEscape(built, static_cast<unsigned char>(text[i + k]));
    i += static_cast<std::size_t>(length);
    run = i;
  }
  built.add(text.data() + run, static_cast<int>(i - run), static_cast<int>(i - run));
  bool failed = false;
  out->append(built.result(), &failed);
  return complete && !failed;
}

bool getUnEscapeStringFromURI(const QzbString& in, QzbString* out) {
  if (out == nullptr) return false;
  // Held here, so that `out` may be the input itself.
  const QzbString source(in);
  out->setNull();
  const std::string_view text = QzbStringAccess::bytes(source);
  // Nothing to decode: an owned text is shared as it is.
  if (!text.empty() && text.find('%') == std::string_view::npos &&
      !QzbStringAccess::isStatic(source)) {
    *out = source;
    return true;
  }
  return unescapeTo(text, out);
}

bool convertSlashesToBackSlashes(const QzbString& in, QzbString* out) {
  return convertSlashes(in, kSlash, kBackSlash, out);
}

bool convertBackSlashesToSlashes(const QzbString& in, QzbString* out) {
  return convertSlashes(in, kBackSlash, kSlash, out);
}

bool getNativePath(QzURI* uri, QzbString* out) {
  if (uri == nullptr) return false;
  const QzbString path = uri->getPath();
  const QzbString server = uri->getServer();
  QzbString converted;
  if (!convertSlashesToBackSlashes(path, &converted)) converted = path;
  if (present(server))
    *out = qzbStringFormat("\\\\%S\\%S", &server, &converted);
  else
    *out = converted;
  return true;
}
