// Repository URIs: "qzr://server/path/name(Type)", with navigation to the parent and root
// folders.
#include <new>
#include <utility>

#include "src/uri/uri_internal.h"

namespace {

using qzb_uri::CharView;

const QzbString kFolder("Folder", true);
const QzbString kEmpty("", true);

// The characters strictly between positions `open` and `close`; empty unless close follows
// open.
CharView between(const CharView& text, int open, int close) {
  return text.part(open + 1, close > open ? close - open - 1 : 0);
}

}  // namespace

namespace qzb_uri {

QzReposURIImpl::QzReposURIImpl(const QzbString& text) {
  if (getPathURLComponentsFromString(text, &scheme_, &server_, &path_, &type_)) text_ = text;
}

QzReposURIImpl::QzReposURIImpl(QzbString server, QzbString path, QzbString type)
    : scheme_("qzr", true),
      server_(std::move(server)),
      path_(std::move(path)),
      type_(std::move(type)) {}

void QzReposURIImpl::release() {
  delete this;
}

QzbString QzReposURIImpl::build(const QzbString& path) const {
  if (present(scheme_)) return concat({scheme_, "://", server_, "/", path, "(", type_, ")"});
  return concat({"qzr://", server_, "/", path, "(", type_, ")"});
}

QzbString QzReposURIImpl::getURIString() {
  if (!present(text_)) text_ = build(path_);
  return text_;
}

QzbString QzReposURIImpl::getEscapedURIString() {
  return build(escapedOrRaw(path_));
}

QzbString QzReposURIImpl::getLocalURIString() {
  if (present(scheme_)) return concat({scheme_, ":///", path_, "(", type_, ")"});
  return concat({"qzr:///", path_, "(", type_, ")"});
}

QzbString QzReposURIImpl::getObjectName() {
  if (!present(path_)) return kEmpty;
  const int slash = path_.rfind(kSlash);
  if (slash <= 0) return path_;
  return path_.mid(static_cast<unsigned int>(slash + 1), -1);
}

bool QzReposURIImpl::isRootFolder() {
  if (present(getPath())) return false;
  const QzbString type = getObjectType();
  return present(type) && type.compare(kFolder, true) == 0;
}

QzReposURI* QzReposURIImpl::getParentFolder() {
  if (!present(path_)) return nullptr;
  const int slash = path_.rfind(kSlash);
  QzbString parent = kEmpty;
  if (slash > 0) {
    parent = path_.mid(0, slash);
    slashesInPlace(&parent);
  }
  return new (std::nothrow) QzReposURIImpl(getRepositoryServer(), std::move(parent), kFolder);
}

QzReposURI* QzReposURIImpl::getRootFolder() {
  return new (std::nothrow) QzReposURIImpl(getRepositoryServer(), kEmpty, kFolder);
}

QzbString QzReposURIImpl::getEmptyPart() {
  return kEmpty;
}

}  // namespace qzb_uri

using namespace qzb_uri;

bool getPathURLComponentsFromString(const QzbString& uri, QzbString* scheme, QzbString* server,
                                    QzbString* path, QzbString* type) {
  const GenericParts parts = splitGeneric(CharView(uri));
  if (scheme == nullptr) return false;
  assignScheme(scheme, parts.scheme);
  if (!isScheme(*scheme, "qzr")) return false;
  if (server != nullptr) assignUnescaped(server, parts.server);
  const CharView& p = parts.path;
  CharView name;
  CharView objectType;
  const int open = p.rfind('(');
  const int close = p.rfind(')');
  if (open >= 1 && close >= 1) {
    name = p.part(0, open);
    objectType = between(p, open, close);
  } else if (open == 0 && close >= 1) {
    objectType = between(p, open, close);
  }
  if (type != nullptr) {
    if (objectType.isNull())
      *type = kFolder;
    else
      objectType.assignTo(type);
  }
  if (path != nullptr) assignUnescaped(path, name);
  return true;
}

QzReposURI* getReposURIFromComponents(const QzbString& server, const QzbString& path,
                                      const QzbString& type) {
  QzbString unescapedServer, unescapedPath;
  assignUnescaped(&unescapedServer, server);
  assignUnescaped(&unescapedPath, path);
  slashesInPlace(&unescapedPath);
  return new (std::nothrow)
      QzReposURIImpl(std::move(unescapedServer), std::move(unescapedPath), type);
}
