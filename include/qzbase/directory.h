/// @file
/// Directory listings (QzbDirectoryListing) and path joining and splitting.
///
/// Example:
/// @code
/// QzbDirectoryListing listing;
/// if (listing.init(directory, QzbDirectorySorted)) {
///   while (listing.next()) std::printf("%s\n", listing.getName().asCstr());
/// }
/// @endcode
#pragma once

#include "qzbase/date.h"
#include "qzbase/defs.h"
#include "qzbase/string.h"

/// Flag bits of QzbDirectoryListing::init.
enum QzbDirectoryFlag : int {
  QzbDirectoryWithDirs = 1,  ///< directories are listed too
  QzbDirectorySorted = 2,    ///< entries come in byte order of their names
};

/// Walks the entries of one directory ("." and ".." are never listed). Sizes and time
/// stamps keep their full 64-bit width. Not for use by several threads at once.
class QZB_EXPORT QzbDirectoryListing {
 public:
  QzbDirectoryListing();
  QzbDirectoryListing(const QzbDirectoryListing&) = delete;
  QzbDirectoryListing& operator=(const QzbDirectoryListing&) = delete;
  virtual ~QzbDirectoryListing();

  /// Opens the directory, once per object. Files and hidden entries are listed; `flags` is
  /// a combination of QzbDirectoryFlag bits (QzbDirectoryWithDirs, QzbDirectorySorted).
  bool init(const QzbString& directory, int flags);
  /// Moves to the next entry; false at the end (or when not initialised).
  bool next();
  /// The current entry's name, without its directory.
  QzbString getName();
  /// The current entry's directory and name joined.
  QzbString getFullPathName();
  /// True when the current entry is a directory.
  bool isDir();
  /// The modification time in local time, and in seconds since 1970-01-01 00:00 UTC.
  ///@{
  QzbDate getTimestamp();
  unsigned long getTimestampLong();
  ///@}
  /// The current entry's size in bytes.
  unsigned long getSize();
  /// True when the entry cannot be opened for writing.
  bool isReadOnly();
  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage();

 private:
  struct State;
  State* state_;
  QzbString errorText_;
};

/// The directory and the name joined with one "/"; a null string on failure.
QZB_EXPORT QzbString qzbConcatPath(const QzbString& directory, const QzbString& name);
/// The directory part of `path` (its file name into *name when given); a null string (and
/// a null name) on failure.
QZB_EXPORT QzbString qzbParsePath(const QzbString& path, QzbString* name);
