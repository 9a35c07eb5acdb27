// Shared pieces of the URI classes: the generic split of a URI string, escaping with the
// raw text as fallback, and the implementation classes the factories create.
#pragma once

#include "qzbase/uri.h"

namespace qzb_uri {

// Needles used by the parsers; static strings borrow these texts.
inline const QzbString kSlash("/", true);
inline const QzbString kBackSlash("\\", true);
inline const QzbString kDot(".", true);
inline const QzbString kColon(":", true);
inline const QzbString kDoubleSlash("//", true);
inline const QzbString kSchemeEnd("://", true);

inline bool present(const QzbString& s) {
  return s.length() > 0;
}

// Scheme, server and path of a URI string by the generic rules: scheme before the first
// ":", server between the following "//" and the next "/", path after that "/". Parts that
// cannot be found stay null, as do an empty scheme and an empty server; "?" and "#" stay in
// the path.
struct GenericParts {
  QzbString scheme;
  QzbString server;
  QzbString path;
};
void splitGeneric(const QzbString& text, GenericParts* parts);

// `text` unescaped, or as it stands when unescaping fails.
QzbString unescapedOrRaw(const QzbString& text);
// `text` escaped with no reserved characters, or as it stands when escaping fails.
QzbString escapedOrRaw(const QzbString& text);
// `text` with "\" turned into "/"; null for an empty text.
QzbString withSlashes(const QzbString& text);

// The generic URI, for schemes other than the suite's own.
class QzURIImpl final : public QzURI {
 public:
  QzURIImpl() = default;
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

class QzReposURIImpl final : public QzReposURI {
 public:
  // Parsed by getPathURLComponentsFromString; the text is kept only when that succeeds.
  explicit QzReposURIImpl(const QzbString& text);
  // Scheme "qzr" with the parts taken as they are.
  QzReposURIImpl(const QzbString& server, const QzbString& path, const QzbString& type);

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

class QzDataURIImpl final : public QzDataURI {
 public:
  // Parsed by getDataURIComponentsFromString; on success the text is kept and server and
  // path are derived.
  explicit QzDataURIImpl(const QzbString& text);
  // From components as they are; text, server and path stay empty.
  QzDataURIImpl(const QzbString& scheme, const DataComponents& components);

  void release() override;
  QzbString getScheme() override { return scheme_; }
  QzbString getServer() override { return server_; }
  QzbString getPath() override { return path_; }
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
};

// The work-table parser behind getURIFromURIString for "qzwt://" text: null when a column
// is rejected (the reason is logged) or memory is short.
QzWorkTableURI* parseWorkTableURI(const QzbString& text);

}  // namespace qzb_uri
