// The generic URI object, the generic split of a URI string shared by the URI classes, and
// the component factories that choose the class by scheme.
#include <new>

#include "src/uri/uri_internal.h"

namespace qzb_uri {

GenericParts splitGeneric(const CharView& text) {
  GenericParts parts;
  if (text.bytes().empty()) return parts;
  const int colon = text.find(':', 0);
  int start = 0;
  if (colon > 0) {
    parts.scheme = text.part(0, colon);
    start = colon;
  }
  const int slashes = text.find("//", start + 1);
  if (slashes <= 0) return parts;
  const int host = slashes + 2;
  const int slash = text.find('/', host);
  if (slash <= 0) return parts;
  if (slash > host) parts.server = text.part(host, slash - host);
  parts.path = text.part(slash + 1, -1);
  return parts;
}

QzURIImpl::QzURIImpl(const QzbString& text) : text_(text) {
  const GenericParts parts = splitGeneric(CharView(text));
  parts.scheme.assignTo(&scheme_);
  parts.server.assignTo(&server_);
  parts.path.assignTo(&path_);
}

QzURIImpl::QzURIImpl(const QzbString& scheme, const QzbString& server, const QzbString& path,
                     const QzbString& query, const QzbString& fragment)
    : scheme_(scheme), server_(server), path_(path), query_(query), fragment_(fragment) {
  slashesInPlace(&path_);
}

void QzURIImpl::release() {
  delete this;
}

QzbString QzURIImpl::build(const QzbString& path) const {
  const bool hasScheme = present(scheme_);
  const bool hasServer = present(server_);
  if (hasScheme && hasServer) return concat({scheme_, "://", server_, "/", path});
  if (hasScheme) return concat({scheme_, ":///", path});
  if (hasServer) return concat({"//", server_, "/", path});
  return concat({"/", path});
}

QzbString QzURIImpl::getURIString() {
  if (!present(text_)) text_ = build(path_);
  return text_;
}

QzbString QzURIImpl::getEscapedURIString() {
  return build(escapedOrRaw(path_));
}

}  // namespace qzb_uri

using namespace qzb_uri;

QzURI* getURI(const QzbString& scheme, const QzbString& server, const QzbString& path) {
  const QzbString none("", true);
  return getFullURI(scheme, server, path, none, none);
}

QzURI* getFullURI(const QzbString& scheme, const QzbString& server, const QzbString& path,
                  const QzbString& query, const QzbString& fragment) {
  const QzbString none("", true);
  if (scheme.compare("qzr", false) == 0) return getReposURIFromComponents(server, path, none);
  if (scheme.compare("qzd", true) == 0 || scheme.compare("qzf", true) == 0)
    return getDataURIFromComponents(scheme, server, path, none, none, none, none, none);
  if (scheme.compare("qzwt", false) == 0) return getWorkTableURIFromComponents(path);
  return new (std::nothrow) QzURIImpl(scheme, server, path, query, fragment);
}
