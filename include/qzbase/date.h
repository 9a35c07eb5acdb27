/// @file
/// QzbDate: a calendar date with a time of day, or null.
///
/// The value is the serial date-time number of the platform's date service: the days since
/// 1899-12-30 00:00 with the time of day as the fraction, proleptic Gregorian calendar,
/// years 1 to 9999 (a larger number is a later instant). Elements are always given as year
/// (in full), month (1 to 12), day (from 1), hour (0 to 23), minute, second. Every failed
/// construction or assignment leaves the date null; nothing here throws or logs.
///
/// Example:
/// @code
/// QzbDate date(1989, 2, 3, 19, 5, 6);
/// QzbString iso = date.asString(true);   // "1989-02-03 19:05:06"
/// int weekday = date.getWeekDay();       // 5, a Friday
/// QzbDate parsed("03/02/1989");          // read in the locale's date order
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// Date order codes for reading numeric dates such as "2/3/1989".
enum : int {
  qzbDateOrderMDY = 0,  ///< month-day-year (the C locale's order)
  qzbDateOrderDMY = 1,  ///< day-month-year
  qzbDateOrderYMD = 2,  ///< year-month-day
};

/// A date and time as a serial number of days since 1899-12-30 (the fraction is the time of day),
/// or null.
class QZB_EXPORT QzbDate {
 public:
  /// Null, value 0.0.
  QzbDate() = default;
  /// The date-time of the six elements; null when they do not form a valid date-time.
  QzbDate(int year, int month, int day, int hour, int minute, int second);
  /// Copies value and null state.
  QzbDate(const QzbDate& other) = default;
  /// Copies value and null state.
  QzbDate& operator=(const QzbDate& other) = default;
  /// A serial number, normalised to the millisecond (see assign(double)).
  QzbDate(double serial);
  /// Text read in the date order of the process's locale (see assign(const char*)).
  QzbDate(const char* text);

  /// Decomposes the number and composes it again from its elements and milliseconds; null
  /// (the value left as it was) when it is outside years 1 to 9999 or not a number.
  QzbDate& assign(double serial);
  /// ISO 8601 dates and date-times, numeric dates in the date order of the process's
  /// locale, English month names, times alone (the time of day alone, on 1899-12-30); null
  /// when the text is none of these or names a date that does not exist.
  QzbDate& assign(const char* text);
  /// The same with a given date order (qzbDateOrderMDY, ...); an unknown code makes it null.
  QzbDate& assign(const char* text, int dateOrder);
  /// Null exactly when the elements do not form a valid date-time.
  QzbDate& assign(int year, int month, int day, int hour, int minute, int second);

  /// The six elements; all 0 for a null date. Each pointer may be null and is then skipped.
  void getElements(int* year, int* month, int* day, int* hour, int* minute, int* second) const;

  /// -1, 0 or 1 by the serial number; a null date sorts before every date, and two null
  /// dates are equal whatever their values.
  int compare(const QzbDate& other) const;

  /// iso true: "1989-02-03 19:05:06". iso false: the locale's date and time ("%x %X" of the
  /// process's current locale), for years before 1900 by a table of known locale forms,
  /// else the ISO-like form. A null string for a null date. At most 127 bytes.
  QzbString asString(bool iso) const;
  /// The stored number, also for a null date.
  double asDouble() const { return value_; }
  /// True for a null date (its number is kept).
  bool isNull() const { return null_; }
  /// Makes the date null and keeps the number.
  void setNull() { null_ = true; }
  /// 0 (Sunday) to 6 (Saturday) of the proleptic Gregorian calendar; -1 for a null date.
  int getWeekDay() const;

  /// The present instant, in local time or in UTC as the process-wide time base says.
  static QzbDate currentDate();

 private:
  QzbString asStringHard(int year, int month, int day, int hour, int minute, int second) const;

  bool null_ = true;
  double value_ = 0.0;
};

/// a.compare(b) is -1.
QZB_EXPORT bool operator<(const QzbDate& a, const QzbDate& b);

/// The date order of the process's current locale (qzbDateOrderMDY for the C locale), the
/// order in which assign(const char*) reads numeric dates.
QZB_EXPORT int qzbDateLocaleOrder();

/// Why a text does not read as a date in the given order: null when it does, otherwise a
/// short English phrase ("no such date or time", "not a date or time form", "empty text",
/// "unknown date order"), for messages.
QZB_EXPORT const char* qzbDateTextProblem(const char* text, int dateOrder);

/// Orders dates in sorted containers as operator< does.
struct QZB_EXPORT QzbDateLess {
  /// a.compare(b) is -1.
  bool operator()(const QzbDate& a, const QzbDate& b) const;
};

/// Process-wide date settings, set during start-up.
/// The time base of QzbDate::currentDate: true for UTC ("GMT"), false (the default) for
/// local time.
QZB_EXPORT void qzbDateSetTimeBaseGmt(bool gmt);
/// The time base set by qzbDateSetTimeBaseGmt.
QZB_EXPORT bool qzbDateTimeBaseGmt();
/// The ISO date switch: true makes the variant render its dates in the ISO-like form.
/// False by default.
QZB_EXPORT void qzbDateSetIsoFormat(bool iso);
/// The ISO date switch set by qzbDateSetIsoFormat.
QZB_EXPORT bool qzbDateIsoFormat();
