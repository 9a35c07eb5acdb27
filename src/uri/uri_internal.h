// Shared pieces of the URI classes: the generic split of a URI string, escaping with the
// raw text as fallback, and the implementation classes the factories create.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <string_view>

#include "qzbase/uri.h"
#include "src/uri/uri_char_view.h"

namespace qzb_uri {

// Needles used by the parsers; static strings borrow these texts.
inline const QzbString kSlash("/", true);
inline const QzbString kBackSlash("\\", true);

inline bool present(const QzbString& s) {
  return s.length() > 0;
}

// Whether `scheme` is `name`; case-sensitive, as the schemes are compared everywhere.
inline bool isScheme(const QzbString& scheme, std::string_view name) {
  return !scheme.isNull() && QzbStringAccess::bytes(scheme) == name;
}

// Scheme, server and path of a URI string by the generic rules: scheme before the first
// ":", server between the following "//" and the next "/", path after that "/". Parts that
// cannot be found are null, as are an empty scheme and an empty server; "?" and "#" stay in
// the path.
struct GenericParts {
  CharView scheme;
  CharView server;
  CharView path;
};
GenericParts splitGeneric(const CharView& text);

// Sets *out to a scheme part, borrowing the suite's scheme names instead of copying them.
void assignScheme(QzbString* out, const CharView& scheme);
// Sets *out to a part unescaped, or as it stands when unescaping fails; a null part gives "".
void assignUnescaped(QzbString* out, const CharView& part);

// One piece of a text joined by concat: a string or a literal.
struct Piece {
  Piece(const QzbString& text)
      : bytes(QzbStringAccess::bytes(text)), characters(static_cast<int>(text.length())) {}
  Piece(const char* literal) : bytes(literal), characters(static_cast<int>(bytes.size())) {}
  std::string_view bytes;
  int characters;
};
// The pieces joined into a new string (null when memory is short). Formats the URI texts
// without parsing a format each time.
QzbString concat(std::initializer_list<Piece> pieces);

// Sets *out to `text` unescaped (shared when it has no escapes), or as it stands when
// unescaping fails; a null text gives "".
void assignUnescaped(QzbString* out, const QzbString& text);
// `text` escaped with no reserved characters, or as it stands when escaping fails.
QzbString escapedOrRaw(const QzbString& text);
// Turns "\" into "/" in *text (left as it is when it has none); an empty text becomes null.
void slashesInPlace(QzbString* text);

// A base that takes the URI objects from the memory pool rather than the heap: parsing a
// URI is common and short-lived, and the pool's blocks are cheaper to take and give back.
// Only the non-throwing form exists, so every creation checks for null.
struct PoolAllocated {
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
};

// The generic URI, for schemes other than the suite's own.
class QzURIImpl final : public QzURI, public PoolAllocated {
 public:
  // Parsed by splitGeneric; the text is kept as given.
  explicit QzURIImpl(const QzbString& text);
  QzURIImpl(const QzbString& scheme, const QzbString& server, const QzbString& path,
            const QzbString& query, const QzbString& fragment);

  void release() override;
  QzbString getScheme() override { return scheme_; }
  QzbString getServer() override { return server_; }
  QzbString getPath() override { return path_; }
  QzbString getQuery() override { return query_; }
  QzbString getFragment() override { return fragment_; }
  QzbString getURIString() override;
  QzbString getEscapedURIString() override;
  QzReposURI* asReposURI() override { return nullptr; }
  QzDataURI* asDataURI() override { return nullptr; }
  virtual ~QzURIImpl() = default;

 private:
  QzbString build(const QzbString& path) const;

  QzbString text_;
  QzbString scheme_;
  QzbString server_;
  QzbString path_;
  QzbString query_;
  QzbString fragment_;
};

class QzReposURIImpl final : public QzReposURI, public PoolAllocated {
 public:
  // Parsed by getPathURLComponentsFromString; the text is kept only when that succeeds.
  explicit QzReposURIImpl(const QzbString& text);
  // Scheme "qzr" with the parts taken as they are.
  QzReposURIImpl(QzbString server, QzbString path, QzbString type);

  void release() override;
  QzbString getScheme() override { return scheme_; }
  QzbString getServer() override { return server_; }
  QzbString getPath() override { return path_; }
  QzbString getQuery() override { return query_; }
  QzbString getFragment() override { return fragment_; }
  QzbString getURIString() override;
  QzbString getEscapedURIString() override;
  QzReposURI* asReposURI() override { return this; }
  QzDataURI* asDataURI() override { return nullptr; }

  QzbString getObjectType() override { return type_; }
  QzbString getRepositoryServer() override { return server_; }
  QzReposURI* getParentFolder() override;
  QzReposURI* getRootFolder() override;
  QzbString getEmptyPart() override;
  QzbString getLocalURIString() override;
  QzbString getObjectName() override;
  bool isRootFolder() override;
  virtual ~QzReposURIImpl() = default;

 private:
  QzbString build(const QzbString& path) const;

  QzbString text_;
  QzbString scheme_;
  QzbString server_;
  QzbString path_;
  QzbString query_;
  QzbString fragment_;
  QzbString type_;
};

// The seven components of a data URI.
struct DataComponents {
  QzbString sourceName;
  QzbString sourceType;
  QzbString level1;
  QzbString level2;
  QzbString level3;
  QzbString item;
  QzbString hostName;
};

class QzDataURIImpl final : public QzDataURI, public PoolAllocated {
 public:
  // Parsed by getDataURIComponentsFromString; on success the text is kept.
  explicit QzDataURIImpl(const QzbString& text);
  // From components, each but the scheme and the source type unescaped; text, server and
  // path stay empty.
  QzDataURIImpl(const QzbString& scheme, const QzbString& hostName, const QzbString& sourceName,
                const QzbString& sourceType, const QzbString& level1, const QzbString& level2,
                const QzbString& level3, const QzbString& item);

  void release() override;
  QzbString getScheme() override { return scheme_; }
  QzbString getServer() override;
  QzbString getPath() override;
  QzbString getQuery() override { return query_; }
  QzbString getFragment() override { return fragment_; }
  QzbString getURIString() override;
  QzbString getEscapedURIString() override;
  QzReposURI* asReposURI() override { return nullptr; }
  QzDataURI* asDataURI() override { return this; }

  QzbString getSourceName() override { return parts_.sourceName; }
  QzbString getSourceType() override { return parts_.sourceType; }
  QzbString getLevel1() override { return parts_.level1; }
  QzbString getLevel2() override { return parts_.level2; }
  QzbString getLevel3() override { return parts_.level3; }
  QzbString getItemName() override { return parts_.item; }
  QzbString getHostName() override { return parts_.hostName; }
  virtual ~QzDataURIImpl() = default;

 private:
  void deriveServerAndPath();

  QzbString text_;
  QzbString scheme_;
  QzbString server_;
  QzbString path_;
  QzbString query_;
  QzbString fragment_;
  DataComponents parts_;
  // Server and path are derived from the components when first asked for after a parse,
  // or after the text was built; the components never change, so the result is the same
  // as deriving them at once.
  bool deriveDue_ = false;
};

// The work-table parser behind getURIFromURIString for "qzwt://" text: null when a column
// is rejected (the reason is logged) or memory is short.
QzWorkTableURI* parseWorkTableURI(const QzbString& text);

}  // namespace qzb_uri
