// Data URIs: "qzd://source.Type/level1/level2/level3/item" and
// "qzf://host.Type/source/level1/level2/level3/item".
#include <new>
#include <string_view>

#include "src/uri/uri_internal.h"

namespace {

using qzb_uri::assignUnescaped;
using qzb_uri::CharView;
using qzb_uri::concat;
using qzb_uri::DataComponents;
using qzb_uri::isScheme;
using qzb_uri::present;

const QzbString kEmpty("", true);

// Splits the server part at its first "." into the unescaped name before it and the type
// after it as it stands; without a "." (or with one in front) all of it is the name and
// the type is `noType`.
void splitServer(const CharView& server, QzbString* name, QzbString* type, const char* noType) {
  const int dot = server.find('.', 0);
  if (dot <= 0) {
    assignUnescaped(name, server);
    *type = QzbString(noType, true);
  } else {
    assignUnescaped(name, server.part(0, dot));
    server.part(dot + 1, -1).assignTo(type);
  }
}

// The next "/" of the path from one past `previous`, or from `fallback` when `previous` is
// not past the start.
int nextSlash(const CharView& path, int previous, int fallback) {
  return path.find('/', previous >= 1 ? previous + 1 : fallback);
}

// Sets *out to the unescaped characters of `path` strictly between two positions (the first
// may be -1, "not found").
void takeBetween(QzbString* out, const CharView& path, int after, int before) {
  assignUnescaped(out, path.part(after + 1, before - after - 1));
}

// The outputs of splitting a data URI; components the text does not have are not written.
struct DataTargets {
  QzbString* sourceName;
  QzbString* sourceType;
  QzbString* level1;
  QzbString* level2;
  QzbString* level3;
  QzbString* item;
  QzbString* hostName;
};

// The positions of the path rule: the first slashes in turn, the last one closing the
// deepest level, and the item after the last slash. The rule is applied literally to short
// paths too, where levels may overlap.
void splitQzdPath(const CharView& p, const DataTargets& out) {
  const int length = p.length();
  if (p.isNull() || length <= 3) return;
  const int s1 = p.find('/', 0);
  const int s2 = nextSlash(p, s1, 1);
  int s3 = nextSlash(p, s2, 2);
  const int last = p.rfind('/');
  if (last != s3) s3 = last;
  if (s1 > 0) takeBetween(out.level1, p, -1, s1);
  if (s2 - s1 > 1) takeBetween(out.level2, p, s1, s2);
  if (s3 - s2 > 1) takeBetween(out.level3, p, s2, s3);
  if (length - last > 1) takeBetween(out.item, p, last, length);
}

void splitQzfPath(const CharView& p, const DataTargets& out) {
  const int length = p.length();
  if (p.isNull() || length <= 4) return;
  const int s1 = p.find('/', 0);
  const int s2 = nextSlash(p, s1, 1);
  const int s3 = nextSlash(p, s2, 2);
  int s4 = nextSlash(p, s3, 3);
  const int last = p.rfind('/');
  if (last != s4) s4 = last;
  if (s1 > 0) takeBetween(out.sourceName, p, -1, s1);
  if (s2 - s1 > 1) takeBetween(out.level1, p, s1, s2);
  if (s3 - s2 > 1) takeBetween(out.level2, p, s2, s3);
  if (s4 - s3 > 1) takeBetween(out.level3, p, s3, s4);
  if (length - last > 1) takeBetween(out.item, p, last, length);
}

// Splits a data URI string into its scheme and components.
bool splitDataURI(const QzbString& uri, QzbString* scheme, const DataTargets& out) {
  const qzb_uri::GenericParts parts = qzb_uri::splitGeneric(CharView(uri));
  qzb_uri::assignScheme(scheme, parts.scheme);
  if (isScheme(*scheme, "qzd")) {
    *out.hostName = kEmpty;
    splitServer(parts.server, out.sourceName, out.sourceType, "ODBC");
    splitQzdPath(parts.path, out);
    return true;
  }
  if (isScheme(*scheme, "qzf")) {
    splitServer(parts.server, out.hostName, out.sourceType, "");
    splitQzfPath(parts.path, out);
    return true;
  }
  return false;
}

// The URI text of a scheme and components: the deepest component present decides how far
// the text goes, and the components before it are written even when empty. Null for a
// scheme other than "qzd" and "qzf". (Scheme s, source name n, source type t, levels
// l1 to l3, item i, host name h.)
QzbString buildText(const QzbString& scheme, const DataComponents& c) {
  const QzbString& s = scheme;
  const QzbString& n = c.sourceName;
  const QzbString& t = c.sourceType;
  const QzbString& l1 = c.level1;
  const QzbString& l2 = c.level2;
  const QzbString& l3 = c.level3;
  const QzbString& i = c.item;
  if (isScheme(scheme, "qzd")) {
    if (present(c.sourceName)) {
      if (present(c.item)) return concat({s, "://", n, ".", t, "/", l1, "/", l2, "/", l3, "/", i});
      if (present(c.level3)) return concat({s, "://", n, ".", t, "/", l1, "/", l2, "/", l3, "/"});
      if (present(c.level2)) return concat({s, "://", n, ".", t, "/", l1, "/", l2, "/"});
      if (present(c.level1)) return concat({s, "://", n, ".", t, "/", l1, "/"});
      return concat({s, "://", n, ".", t, "/"});
    }
    if (present(c.item)) return concat({s, ":///", l1, "/", l2, "/", l3, "/", i});
    if (present(c.level3)) return concat({s, ":///", l1, "/", l2, "/", l3, "/"});
    if (present(c.level2)) return concat({s, ":///", l1, "/", l2, "/"});
    if (present(c.level1)) return concat({s, ":///", l1, "/"});
    return concat({s, ":///"});
  }
  if (isScheme(scheme, "qzf")) {
    const QzbString& h = c.hostName;
    if (present(c.hostName)) {
      if (present(c.item))
        return concat({s, "://", h, ".", t, "/", n, "/", l1, "/", l2, "/", l3, "/", i});
      if (present(c.level3))
        return concat({s, "://", h, ".", t, "/", n, "/", l1, "/", l2, "/", l3, "/"});
      if (present(c.level2)) return concat({s, "://", h, ".", t, "/", n, "/", l1, "/", l2, "/"});
      if (present(c.level1)) return concat({s, "://", h, ".", t, "/", n, "/", l1, "/"});
      if (present(c.sourceName)) return concat({s, "://", h, ".", t, "/", n, "/"});
      return concat({s, "://", h, ".", t, "/"});
    }
    if (present(c.item)) return concat({s, ":///", n, "/", l1, "/", l2, "/", l3, "/", i});
    if (present(c.level3)) return concat({s, ":///", n, "/", l1, "/", l2, "/", l3, "/"});
    if (present(c.level2)) return concat({s, ":///", n, "/", l1, "/", l2, "/"});
    if (present(c.level1)) return concat({s, ":///", n, "/", l1, "/"});
    return concat({s, ":///", n, "/"});
  }
  return QzbString();
}

}  // namespace

namespace qzb_uri {

QzDataURIImpl::QzDataURIImpl(const QzbString& text) {
  DataComponents& c = parts_;
  if (!splitDataURI(
          text, &scheme_,
          {&c.sourceName, &c.sourceType, &c.level1, &c.level2, &c.level3, &c.item, &c.hostName}))
    return;
  text_ = text;
  deriveDue_ = true;
}

QzDataURIImpl::QzDataURIImpl(const QzbString& scheme, const QzbString& hostName,
                             const QzbString& sourceName, const QzbString& sourceType,
                             const QzbString& level1, const QzbString& level2,
                             const QzbString& level3, const QzbString& item)
    : scheme_(scheme) {
  parts_.sourceType = sourceType;
  assignUnescaped(&parts_.sourceName, sourceName);
  assignUnescaped(&parts_.level1, level1);
  assignUnescaped(&parts_.level2, level2);
  assignUnescaped(&parts_.level3, level3);
  assignUnescaped(&parts_.item, item);
  assignUnescaped(&parts_.hostName, hostName);
}

void QzDataURIImpl::release() {
  delete this;
}

// Server and path follow from the components; once set they are kept.
void QzDataURIImpl::deriveServerAndPath() {
  deriveDue_ = false;
  const DataComponents& c = parts_;
  if (isScheme(scheme_, "qzd")) {
    if (!present(path_)) path_ = concat({c.level1, "/", c.level2, "/", c.level3, "/"});
    if (!present(server_))
      server_ = present(c.sourceType) ? concat({c.sourceName, ".", c.sourceType}) : c.sourceName;
  } else if (isScheme(scheme_, "qzf")) {
    if (!present(path_))
      path_ = concat({c.sourceName, "/", c.level1, "/", c.level2, "/", c.level3, "/"});
    if (!present(server_))
      server_ = present(c.hostName) ? concat({c.hostName, ".", c.sourceType}) : c.hostName;
  }
}

QzbString QzDataURIImpl::getURIString() {
  if (present(text_)) return text_;
  deriveDue_ = true;
  text_ = buildText(scheme_, parts_);
  return text_;
}

QzbString QzDataURIImpl::getServer() {
  if (deriveDue_) deriveServerAndPath();
  return server_;
}

QzbString QzDataURIImpl::getPath() {
  if (deriveDue_) deriveServerAndPath();
  return path_;
}

QzbString QzDataURIImpl::getEscapedURIString() {
  deriveDue_ = true;
  DataComponents escaped = parts_;
  escaped.sourceName = escapedOrRaw(parts_.sourceName);
  escaped.level1 = escapedOrRaw(parts_.level1);
  escaped.level2 = escapedOrRaw(parts_.level2);
  escaped.level3 = escapedOrRaw(parts_.level3);
  escaped.item = escapedOrRaw(parts_.item);
  return buildText(scheme_, escaped);
}

}  // namespace qzb_uri

using namespace qzb_uri;

bool getDataURIComponentsFromString(const QzbString& uri, QzbString* scheme, QzbString* sourceName,
                                    QzbString* sourceType, QzbString* level1, QzbString* level2,
                                    QzbString* level3, QzbString* item, QzbString* hostName) {
  // The scheme is written whatever the text; the components only when it is a data URI.
  return splitDataURI(uri, scheme,
                      {sourceName, sourceType, level1, level2, level3, item, hostName});
}

QzDataURI* getDataURIFromComponents(const QzbString& scheme, const QzbString& hostName,
                                    const QzbString& sourceName, const QzbString& sourceType,
                                    const QzbString& level1, const QzbString& level2,
                                    const QzbString& level3, const QzbString& item) {
  return new (std::nothrow)
      QzDataURIImpl(scheme, hostName, sourceName, sourceType, level1, level2, level3, item);
}
