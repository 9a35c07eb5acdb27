/// @file
/// QzbDatavar: the library's variant, one value of one of five types or null, with
/// conversions between all of them, a type-aware order and a raw byte form for storage and
/// exchange. Copies share one reference-counted instance (the count is atomic, so copies may
/// live in different threads) and are separated on the first change. One variant object is
/// not changed by two threads at once.
///
/// Failures are results: conversions report through an optional bool* error flag (set to
/// false first; may be null), setType through its result. Exhausted memory makes the variant
/// null. Nothing throws.
///
/// Example:
/// @code
/// QzbDatavar cell;
/// cell.assign(42);
/// bool error = false;
/// double d = cell.asDouble(&error);      // 42.0
/// QzbString s = cell.asString();         // "42"
/// cell.setType(qzbTypeString);          // now the String "42"
/// @endcode
#pragma once

#include "qzbase/date.h"
#include "qzbase/defs.h"
#include "qzbase/real.h"
#include "qzbase/string.h"

/// The value types. Their display names are those of qzbTypeToString.
enum qzbType : int {
  qzbTypeUnknown = 0,
  qzbTypeBoolean = 1,
  qzbTypeInteger = 2,
  qzbTypeReal = 3,
  qzbTypeString = 4,
  qzbTypeDate = 5,
};

/// "Unknown", "Boolean", "Integer", "Real", "String" or "Date"; "" for any other value.
QZB_EXPORT const char* qzbTypeToString(qzbType type);
/// The type whose display name equals the text ignoring case, 0 for none (or a null text).
/// Besides the names above, "Date (MDY)", "Date (DMY)" and "Date (YMD)" give Date.
QZB_EXPORT qzbType qzbTypeFromString(const char* text);
/// As above, and *order (which must not be null) receives the date order that the name
/// carries: 0 month-day-year ("Date", "Date (MDY)" and every other name), 1 day-month-year
/// ("Date (DMY)"), 2 year-month-day ("Date (YMD)").
QZB_EXPORT qzbType qzbTypeFromString(const char* text, int* order);

/// A value of one of five types, or null.
class QZB_EXPORT QzbDatavar {
 public:
  QzbDatavar() = default;
  /// Shares the other's value.
  QzbDatavar(const QzbDatavar& other);
  virtual ~QzbDatavar();
  /// Shares the other's value.
  QzbDatavar& operator=(const QzbDatavar& other);

  /// The stored type; 0 for a null variant.
  qzbType type() const;
  /// No value: never assigned, set null, or a Real holding the null value.
  bool isNull() const;
  /// Makes the variant null.
  void setNull();
  /// For a String its length in characters, otherwise -1.
  int length() const;

  /// The stored bytes: a Boolean's byte, an Integer's 64-bit value, a Date's serial number
  /// as a double, a String's UTF-8 text with its terminator, a Real's 24 value bytes. *size
  /// (when given) receives their count; a null variant gives null and 0.
  const void* getRaw(unsigned int* size) const;
  /// Sizes of the fixed-size types: 1 Boolean, 8 Integer and Date, 24 Real; 0 otherwise.
  static unsigned int getRawSizeReq(qzbType type);

  /// Boolean.
  void assign(bool value);
  /// Integer.
  void assign(int value);
  /// Integer.
  void assign(int64 value);
  /// Real, the shortest decimal that reads back as the same double.
  ///@{
  void assign(float value);
  void assign(double value);
  ///@}
  /// A null real, date or string makes the variant null.
  ///@{
  void assign(const QzbReal& value);
  void assign(const QzbDate& value);
  void assign(const QzbString& value);
  ///@}
  /// String: the whole text; a null pointer makes the variant null.
  void assign(const char* text);
  /// String: the first `count` characters (the whole text when it is shorter).
  void assign(const char* text, unsigned int count);
  /// String: whole characters while their bytes stay within maxBytes, up to the terminator
  /// or the first byte sequence that is not a valid character.
  void assignBytes(const char* text, unsigned int maxBytes);
  /// The raw form, as getRaw gives it. A null `raw` or size 0 makes the variant null. A
  /// fixed-size type given another size holds zero bytes; a Real needs exactly 24 bytes
  /// (`swap`: in the other byte order) or reads as null. A String's bytes should end with
  /// its terminator; its length is counted up to the first zero byte.
  ///@{
  void assign(qzbType type, const void* raw, unsigned int size, bool swap);
  void assign(qzbType type, const void* raw, unsigned int size);
  ///@}

  /// Converts the value in place to `type` (1 to 5) with the conversion of the as...
  /// member; false without a value, for another type, or when the conversion reported an
  /// error (the converted zero value is stored then). Conversions to String and Date report
  /// no error, so they give true even when they leave the variant null.
  bool setType(qzbType type);
  /// Shortens a String to at most `chars` characters and, unless bytes is negative, at
  /// most `bytes` bytes, never splitting a character.
  void truncate(int chars, int bytes);

  /// Conversions. String texts: "true", "false", "yes", "no" in any case and texts that
  /// begin with a digit ("0..." false) are booleans; numbers are read whole, without the
  /// process locale; dates in the process's date order. A Real's integer is rounded towards
  /// minus infinity. A Date's number is its serial number, cut towards zero for integers.
  /// Booleans, Integers and Reals give a null date; Dates are no booleans.
  ///@{
  bool asBool(bool* error) const;
  int asInt(bool* error) const;
  int64 asInt64(bool* error) const;
  double asDouble(bool* error) const;
  float asFloat(bool* error) const;
  QzbReal asReal(bool* error) const;
  QzbDate asDate() const;
  ///@}
  /// Booleans as "true" or "false"; Dates in the ISO-like form when the process-wide ISO
  /// date switch is on, otherwise in the locale's form.
  QzbString asString() const;

  /// -1, 0 or 1. Null sorts first; values of different types give -1 whichever side is
  /// asked, so the order is consistent only within one type. Strings compare by bytes.
  int compare(const QzbDatavar& other) const;

  struct Instance;

 private:
  friend struct QzbDatavarAccess;

  Instance* instance_ = nullptr;
};

/// Orders variants of one type for sorted containers: first.compare(second) < 0.
struct QZB_EXPORT QzbDatavarLess {
  /// first.compare(second) is -1.
  bool operator()(const QzbDatavar& first, const QzbDatavar& second) const;
};
