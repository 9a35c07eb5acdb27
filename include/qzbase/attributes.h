/// @file
/// QzbParse: attribute lists such as "name=value; other=x".
///
/// Entries are separated by ";", trimmed and then URI-unescaped, so a separator can be
/// written "%3B" inside a value. An entry is split into name and value when it is asked
/// for, at the first "=" outside parentheses and braces.
///
/// Example:
/// @code
/// QzbParse list;
/// list.parse(text);                          // "user=ada; mode=batch"
/// QzbString name, value;
/// for (int i = 0; list.getAttribute(i, &name, &value); ++i) { /* "user"/"ada", ... */ }
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// A parsed attribute list; copies are deep.
class QZB_EXPORT QzbParse {
 public:
  QzbParse() = default;
  /// Copies the text and the entries.
  QzbParse(const QzbParse& other);
  /// Replaces the text and the entries by copies of the other's.
  QzbParse& operator=(const QzbParse& other);
  ~QzbParse();

  /// Replaces the entries by those of `text`; empty pieces (";;", a leading or trailing
  /// ";") are skipped, a piece of blanks becomes an empty entry. Always true.
  bool parse(const QzbString& text);
  /// The number of entries of the last parse.
  int getAttributeCount() const;
  /// Splits entry `index`: without an "=" the whole entry is the value and the name is null;
  /// the name is trimmed, the value is not, and an empty side stays null. False, with the
  /// error message "Invalid index in array", for an index outside the entries.
  bool getAttribute(int index, QzbString* name, QzbString* value);
  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage() const { return error_; }

 private:
  struct Entries;
  /// A copy of the entries, or null when there are none or memory is short.
  static Entries* copyOf(const Entries* entries);

  QzbString error_;
  QzbString text_;
  Entries* entries_ = nullptr;
};
