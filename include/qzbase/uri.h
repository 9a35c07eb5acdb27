/// @file
/// Resource URIs of the suite: repository objects ("qzr"), data sources ("qzd", "qzf"),
/// work tables ("qzwt") and generic URIs of any other scheme, with percent-escaping and the
/// slash forms.
///
/// URI objects come from the factory functions below; the caller owns each and ends it with
/// release(). One object is not safe for use by several threads at once (getURIString
/// stores the text it builds); distinct objects are independent.
///
/// Example:
/// @code
/// QzURI* uri = getURIFromURIString(text);   // "qzr://server/folder/report(Report)"
/// if (uri != nullptr && uri->asReposURI() != nullptr) {
///   QzbString type = uri->asReposURI()->getObjectType();  // "Report"
/// }
/// if (uri != nullptr) uri->release();
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

class QzReposURI;
class QzDataURI;

/// The interface common to every URI. Parts that are absent are empty (often null) strings.
class QZB_EXPORT QzURI {
 public:
  /// Destroys the object; the pointer must not be used afterwards.
  virtual void release() = 0;
  virtual QzbString getScheme() = 0;    ///< without "://"
  virtual QzbString getServer() = 0;    ///< between "//" and the next "/"
  virtual QzbString getPath() = 0;      ///< after that "/", without a leading "/"
  virtual QzbString getQuery() = 0;     ///< after "?" (work tables)
  virtual QzbString getFragment() = 0;  ///< after "#" (work tables)
  /// The URI text.
  virtual QzbString getURIString() = 0;
  /// The URI text with its path (for data URIs: the named components) escaped.
  virtual QzbString getEscapedURIString() = 0;
  /// This URI as a repository URI, or null when it is none.
  virtual QzReposURI* asReposURI() = 0;
  /// This URI as a data URI, or null when it is none.
  virtual QzDataURI* asDataURI() = 0;

 protected:
  QzURI() = default;
  /// Copies the parts.
  QzURI(const QzURI&) = default;
  /// Copies the parts.
  QzURI& operator=(const QzURI&) = default;
  ~QzURI() = default;
};

/// "qzr://server/folder/path/name(Type)": an object in a repository. A folder has the type
/// "Folder"; the root folder has an empty path.
class QZB_EXPORT QzReposURI : public QzURI {
 public:
  /// The object's type, the text in parentheses.
  virtual QzbString getObjectType() = 0;
  /// The repository server.
  virtual QzbString getRepositoryServer() = 0;
  /// New URIs owned by the caller: the folder holding this object (null when the path is
  /// empty), and the root folder of the same server.
  ///@{
  virtual QzReposURI* getParentFolder() = 0;
  virtual QzReposURI* getRootFolder() = 0;
  ///@}
  virtual QzbString getEmptyPart() = 0;  ///< always ""
  /// The URI text without the server: "qzr:///path(Type)".
  virtual QzbString getLocalURIString() = 0;
  virtual QzbString getObjectName() = 0;  ///< the last segment of the path
  /// True when the path is empty.
  virtual bool isRootFolder() = 0;

 protected:
  ~QzReposURI() = default;
};

/// "qzd://source.Type/level1/level2/level3/item" (a data source reached through a connection
/// of some type, "ODBC" when none is written) and
/// "qzf://host.Type/source/level1/level2/level3/item" (a file source).
class QZB_EXPORT QzDataURI : public QzURI {
 public:
  /// The data source's name.
  virtual QzbString getSourceName() = 0;
  /// The connection type ("ODBC" when none is written).
  virtual QzbString getSourceType() = 0;
  /// The first level below the source; empty when absent.
  virtual QzbString getLevel1() = 0;
  /// The second level; empty when absent.
  virtual QzbString getLevel2() = 0;
  /// The third level; empty when absent.
  virtual QzbString getLevel3() = 0;
  /// The item's name.
  virtual QzbString getItemName() = 0;
  /// The host of a file source ("qzf"); empty otherwise.
  virtual QzbString getHostName() = 0;

 protected:
  ~QzDataURI() = default;
};

/// "qzwt://table?name=Type'value',other#start=10,count=100": a work table with optional
/// column descriptors and row range. Column types are qzbType values (1 Boolean, 2 Integer,
/// 3 Real, 4 String, 5 Date; anything else is untyped). Errors go into `error` when it is
/// given, otherwise to the logger "QZ.Base.URI.WorkTable".
class QZB_EXPORT QzWorkTableURI : public QzURI {
 public:
  /// Appends a column; false (the URI unchanged) for an empty or duplicate name (compared
  /// ignoring case) or a value that does not convert to the type.
  virtual bool addColumn(const QzbString& name, const QzbString& value, int type,
                         QzbString* error) = 0;
  /// The column at `index` (from 0); false with null texts and type 0 outside the columns.
  virtual bool getColumn(int index, QzbString* name, QzbString* value, int* type) = 0;
  /// The number of columns.
  virtual int getColumnCount() = 0;
  /// The table's name.
  virtual QzbString getTableName() = 0;
  /// False with both 0 when no start is set; a count of -1 means not given.
  virtual bool getRange(int64* start, int64* count) = 0;
  /// Sets the table's name.
  virtual void setTableName(const QzbString& name) = 0;
  /// -1 means not given for either.
  virtual bool setRange(int64 start, int64 count, QzbString* error) = 0;

 protected:
  ~QzWorkTableURI() = default;
};

/// The URI object for a URI string, of the class its scheme calls for; null when the text is
/// not a URI (no "://" or no scheme name before it).
QZB_EXPORT QzURI* getURIFromURIString(const QzbString& uri);

/// Escapes into *out (appended) every byte of a non-ASCII character and each ASCII character
/// among the first `reservedLength` bytes of `reserved`, as "%XX". False at an invalid
/// UTF-8 sequence (*out then holds the text before it), or when `out` is null (with a reason
/// in *error when given).
QZB_EXPORT bool getEscapeStringForURI(const QzbString& in, const char* reserved,
                                      int64 reservedLength, QzbString* out, QzbString* error);
/// Replaces "%XX" escapes (either letter case) by their bytes; other text is copied. A
/// decoded zero byte ends the text. "" gives "" (not null). False when `out` is null or
/// memory is short.
QZB_EXPORT bool getUnEscapeStringFromURI(const QzbString& in, QzbString* out);
/// The native path a URI names: "\\server\path" with backslashes, or the path with its
/// slashes turned into backslashes when there is no server.
QZB_EXPORT bool getNativePath(QzURI* uri, QzbString* out);
/// False, with *out null, for an empty text.
QZB_EXPORT bool convertSlashesToBackSlashes(const QzbString& in, QzbString* out);
/// "\" turned into "/"; false, with *out null, for an empty text.
QZB_EXPORT bool convertBackSlashesToSlashes(const QzbString& in, QzbString* out);

/// A URI of the class `scheme` calls for, from components: "qzr" (any case) a repository
/// URI, "qzd" and "qzf" a data URI with `server` as host name and `path` as source name,
/// "qzwt" (any case) a work table named `path`, any other scheme a generic URI.
QZB_EXPORT QzURI* getURI(const QzbString& scheme, const QzbString& server, const QzbString& path);
/// As getURI, with a query and a fragment for the schemes that hold them.
QZB_EXPORT QzURI* getFullURI(const QzbString& scheme, const QzbString& server,
                             const QzbString& path, const QzbString& query,
                             const QzbString& fragment);

/// Repository URIs: built from components (server and path unescaped, "\" in the path turned
/// into "/"), and split from text (true only for the scheme "qzr"). A path without a
/// parenthesised type names the root folder.
///@{
QZB_EXPORT QzReposURI* getReposURIFromComponents(const QzbString& server, const QzbString& path,
                                                 const QzbString& type);
QZB_EXPORT bool getPathURLComponentsFromString(const QzbString& uri, QzbString* scheme,
                                               QzbString* server, QzbString* path, QzbString* type);
///@}

/// Data URIs: split from text (true for "qzd" and "qzf"; every output must be given), and
/// built from components (each but the scheme and source type unescaped). Note the order:
/// the host name is second here and last in the splitting function.
///@{
QZB_EXPORT bool getDataURIComponentsFromString(const QzbString& uri, QzbString* scheme,
                                               QzbString* sourceName, QzbString* sourceType,
                                               QzbString* level1, QzbString* level2,
                                               QzbString* level3, QzbString* item,
                                               QzbString* hostName);
QZB_EXPORT QzDataURI* getDataURIFromComponents(const QzbString& scheme, const QzbString& hostName,
                                               const QzbString& sourceName,
                                               const QzbString& sourceType, const QzbString& level1,
                                               const QzbString& level2, const QzbString& level3,
                                               const QzbString& item);
///@}

/// Work-table URIs without columns; -1 means not given for start and count.
///@{
QZB_EXPORT QzWorkTableURI* getWorkTableURIFromComponents(const QzbString& tableName, int64 start,
                                                         int64 count);
QZB_EXPORT QzWorkTableURI* getWorkTableURIFromComponents(const QzbString& tableName);
///@}
