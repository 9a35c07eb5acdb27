/// @file
/// QzbString: the library's reference-counted, copy-on-write UTF-8 string.
///
/// A string is null, static (it borrows the caller's text, which must outlive it and every
/// copy) or owned (its text lives in a shared record from the memory pool). Positions and
/// counts are in characters; a multi-byte UTF-8 sequence is one character.
///
/// Example:
/// @code
/// QzbString name;
/// name.assign("Straße");
/// name.uppercase();                              // "STRASSE": full case mapping
/// bool same = name.compare("strasse", false) == 0;  // true
/// QzbString line = qzbStringFormat("%s has %u characters", name.asCstr(), name.length());
/// @endcode
#pragma once

#include "qzbase/defs.h"

class QzUtf8ToUC;

/// A UTF-8 text, or null. Copies share one reference-counted record until one of them changes; a
/// static string borrows a caller's text.
class QZB_EXPORT QzbString {
 public:
  QzbString() = default;
  /// The text copied, or with `isStatic` borrowed (it must then outlive every copy); a null text
  /// gives a null string.
  QzbString(const char* text, bool isStatic);
  /// Shares the other's text (a borrowed text stays borrowed).
  QzbString(const QzbString& other);
  /// A move takes the other's text (its record without touching the count, or its borrowed
  /// text) and leaves the other null.
  QzbString(QzbString&& other) noexcept;
  virtual ~QzbString();
  /// Shares the other's text.
  const QzbString& operator=(const QzbString& other);
  /// Takes the other's text and leaves the other null.
  QzbString& operator=(QzbString&& other) noexcept;

  /// True for a null string (never assigned, or set null); "" is not null.
  bool isNull() const { return record_ == nullptr && staticText_ == nullptr; }
  /// Never null: a null string gives a constant empty text.
  const char* asCstr() const;
  /// Length in characters.
  unsigned int length() const;
  /// Length in bytes plus one for the terminator.
  unsigned int cStrSize() const;

  /// Assignment from text: a failed assignment (no memory) leaves the string null.
  const QzbString& assign(const char* text);
  /// The first `count` characters of the text (the whole text when it is shorter).
  const QzbString& assign(const char* text, int count);
  /// Whole characters while their bytes stay within maxBytes.
  const QzbString& assignBytes(const char* text, int maxBytes);
  /// Numbers as text: decimal integers, doubles as printf's "%.15g" with "." as decimal
  /// point whatever the locale ("inf", "-inf", "nan", "-nan" for the special values).
  ///@{
  const QzbString& assign(int value);
  const QzbString& assign(int64 value);
  const QzbString& assign(uint64 value);
  const QzbString& assign(double value);
  ///@}

  /// Appending; `error`, when given, is set to true on failure and false on success.
  ///@{
  QzbString& append(const QzbString& other, bool* error);
  QzbString& append(const char* text, int count, bool* error);
  QzbString& append(const char* text, bool* error);
  ///@}

  /// Makes the string null.
  void setNull();
  /// Keeps the first `count` characters.
  void truncate(unsigned int count);

  /// Comparison: negative, 0 or positive; a null string (or null pointer) sorts before every
  /// other, so null against "" is -1. Case-sensitive order is by unsigned bytes and gives -1,
  /// 0 or 1; case-insensitive order is that of the full case folding (see qzbCaseFold).
  ///@{
  int compare(const char* other, bool caseSensitive) const;
  int compare(const QzbString& other, bool caseSensitive) const;
  ///@}

  /// Searching and substrings, by bytes, with character positions. find and rfind give -1
  /// for a null or empty needle, a null string or a start beyond the end (a negative start
  /// is 0); rfind counts overlapping occurrences. mid and right copy (never borrow): null
  /// for a null string, "" for a start beyond the end, a negative count means the rest.
  ///@{
  int find(const QzbString& needle, int start) const;
  int rfind(const QzbString& needle) const;
  QzbString mid(unsigned int start, int count) const;
  QzbString right(int count) const;
  ///@}
  /// A new string with at most maxCount (negative: every) occurrence of `from` at or after
  /// character `start` replaced by `to`; this string is unchanged. An empty `from` never
  /// matches; a null string gives a null string, and lack of memory a null string too.
  QzbString replace(const QzbString& from, const QzbString& to, unsigned int start, int maxCount);

  /// Rewriting in place. trim removes white space (the Unicode White_Space characters) and
  /// trimChar runs of one code point; both return the characters removed (0 when the text
  /// cannot be made private). Case mapping uses the full mappings of the root locale, so
  /// the byte length may change ("ß" uppercases to "SS"); a static string becomes owned,
  /// its borrowed text untouched. False only on lack of memory, the string then unchanged.
  ///@{
  int trim(bool leading, bool trailing);
  int trimChar(int character, bool leading, bool trailing);
  bool lowercase();
  bool uppercase();
  ///@}

  /// Numbers: parse the whole text, whatever the process locale; failure returns 0 and sets
  /// `*error` (when given) to true, success sets it to false. Accepted: optional white space
  /// (space, tab, line feed, vertical tab, form feed, carriage return), an optional "+" or
  /// "-", then decimal digits (for asDouble: digits with an optional "." and fraction, at
  /// least one digit in all, an optional exponent "e" or "E" with optional sign and digits,
  /// or "inf", "infinity", "nan" in any case), then optional white space. No grouping, no
  /// hexadecimal. Overflow fails (asInt also beyond 32 bits), never wraps; a double too
  /// small becomes 0. A null string fails.
  ///@{
  int asInt(bool* error) const;
  int64 asInt64(bool* error) const;
  double asDouble(bool* error) const;
  ///@}

  /// UCS-2: the caller gives the converter back with its release().
  QzUtf8ToUC* asUCS2() const;
  /// Assigns the UTF-8 form of a terminated UCS-2 text.
  const QzbString& fromUCS2(const unsigned short* text);

  struct InternalString;

 private:
  friend struct QzbStringAccess;

  bool prepWrite();
  bool convertStatic();
  static InternalString* newString(unsigned int bytes);
  void replaceString(InternalString* record);
  bool doAssign(const char* text, int characters, int bytes);
  bool doAppend(const char* text, int characters, int bytes);

  InternalString* record_ = nullptr;
  const char* staticText_ = nullptr;
  int staticChars_ = 0;
  int staticBytes_ = 0;
};

/// a.compare(b, true) < 0.
QZB_EXPORT bool operator<(const QzbString& a, const QzbString& b);

/// Orderings for sorted containers.
struct QZB_EXPORT QzbStringLess {
  /// Case-sensitive order, as operator<.
  bool operator()(const QzbString& a, const QzbString& b) const;
};
/// Case-insensitive order, by the full case folding.
struct QZB_EXPORT QzbStringLessInsensitive {
  /// a.compare(b, false) < 0.
  bool operator()(const QzbString& a, const QzbString& b) const;
};

/// The default full case folding of a text (the form case-insensitive comparison orders by):
/// "Straße" folds to "strasse". Null for a null text or on lack of memory.
QZB_EXPORT QzbString qzbCaseFold(const QzbString& text);

/// printf-like formatting without widths, flags or positions. Directives and the argument
/// each reads: "%%" none; "%s" const char* (null adds nothing); "%S" const QzbString* (a
/// null string adds nothing); "%d" int; "%ld", "%li" a 32-bit long, passed as int; "%lu" a
/// 32-bit unsigned long, passed as unsigned int; "%lld", "%lli" (or more "l") int64;
/// "%llu" uint64; "%I64i" int64; "%I64u" uint64; "%g" double, as assign(double). Any other
/// character after "%" consumes nothing and is copied with the "%" ("%x", "%5d"); "%l" or
/// "%ll" before another character gives "%l" and that character; "%I" not followed by
/// "64i" or "64u" gives "%" and drops the "I"; a final "%" is copied. An empty format, a
/// format of directives that add nothing, and lack of memory give a null string.
QZB_EXPORT QzbString qzbStringFormat(const char* format, ...);
