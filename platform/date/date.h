// Date services of the string services: the serial date-time number, the present instant,
// the process's date order and reading dates from text.
//
// The serial number is a double: the whole days since 1899-12-30 00:00 plus the time of
// day as a fraction of a day (06:00 is .25), counted on continuously before that day too
// (-0.75 is 1899-12-29 06:00). This is the convention of spreadsheets and database
// drivers. The calendar is the proleptic Gregorian one, years 1 to 9999, so the numbers
// run from -693593.0 (0001-01-01 00:00:00.000) to just under 2958466.0 (9999-12-31
// 23:59:59.999). Time zones and leap seconds are not part of the number; a larger number is
// a later instant.
//
// Composing stores exactly days + milliseconds / 86400000. Decomposing first rounds the
// number to the nearest millisecond, so a value a hair below a whole second (from
// arithmetic on doubles) never lands in the previous second; qzs_decompose_date then gives
// the second in which that millisecond lies (the milliseconds are dropped, never rounded
// into the next second), so both decompositions agree on the six elements.
//
// Elements are passed as year (in full, 1 to 9999), month (1 to 12), day (1 to the
// month's length), hour (0 to 23), minute (0 to 59), second (0 to 59) and milliseconds
// (0 to 999).
#pragma once

// Date order codes: how the numbers of a numeric date are read.
enum : int {
  QZS_DATE_ORDER_MDY = 0,  // month-day-year, "2/3/1989" is 3 February
  QZS_DATE_ORDER_DMY = 1,  // day-month-year, "3.2.1989" is 3 February
  QZS_DATE_ORDER_YMD = 2,  // year-month-day, "89/02/03" is 3 February
};

// Results of qzs_string_to_date.
enum : int {
  QZS_DATE_OK = 0,
  QZS_DATE_ERR_EMPTY = 1,   // null text, or nothing but white space
  QZS_DATE_ERR_SYNTAX = 2,  // not a form this reader knows, or text after the date
  QZS_DATE_ERR_RANGE = 3,   // a well-formed date or time that does not exist
  QZS_DATE_ERR_ORDER = 4,   // a date order code other than the three above
};

// Non-zero when the elements form a valid date-time, with the serial number stored; 0
// otherwise, the value untouched. A null value pointer fails.
int qzs_compose_date(int year, int month, int day, int hour, int minute, int second, double* value);
int qzs_compose_date_milli(int year, int month, int day, int hour, int minute, int second,
                           int milliseconds, double* value);

// Non-zero when the number (rounded to the millisecond) lies in years 1 to 9999, with the
// elements stored; 0 for anything else (NaN and infinities too), nothing stored. Any
// element pointer may be null and is then skipped.
int qzs_decompose_date(double value, int* year, int* month, int* day, int* hour, int* minute,
                       int* second);
int qzs_decompose_date_milli(double value, int* year, int* month, int* day, int* hour, int* minute,
                             int* second, int* milliseconds);

// The day of the week of a calendar date, 0 (Sunday) to 6 (Saturday); -1 for an invalid
// date.
int qzs_date_weekday(int year, int month, int day);

// The present instant to the millisecond, in the process's local time (the time zone of
// the TZ setting) and in UTC. 0.0 when the clock cannot be read.
double qzs_timetoday();
double qzs_gmtimetoday();

// The date order of the process's current locale (its date format, LC_TIME): which of
// day, month and year comes first. Month-day-year for the C locale and whenever the
// locale's format does not tell.
int qzs_get_date_format();

// Reads a date, a date and time, or a time alone, into the six elements; QZS_DATE_OK (0)
// on success, otherwise one of the QZS_DATE_ERR_ codes with nothing stored. Each element
// pointer may be null and is then skipped. The whole text must be one of these forms,
// with white space allowed before and after it; letters in any case:
//  - ISO 8601: "1989-02-03", "19890203", and a date-time with "T" or spaces (after an
//    optional comma) between date and time: "1989-02-03T19:05:06", "1989-02-03 19:05",
//    "19890203T190506" (the compact time only after the compact date). A year of three or
//    four digits first always means year-month-day, whatever the order code.
//  - Numeric dates with "/", "-" or "." (the same one twice), read in the given order:
//    "2/3/1989", "03.02.89", "89-02-03".
//  - English month names or their three-letter abbreviations ("Sept" too), with spaces,
//    "-", "/", "." or a comma around them: "Feb 3, 1989", "3-Feb-1989", "February 3 1989",
//    "1989-Feb-03". A number of three or four digits is the year; otherwise the first
//    number after a leading name is the day, and a number before the name is the day,
//    or the year in year-month-day order.
//  - Any date may begin with an English weekday name, in full or in three letters, and
//    an optional comma ("Fri, 3 Feb 1989"); it must be the weekday of that date.
//  - Times "H:MM", "H:MM:SS" and "H:MM:SS.fff" (the fraction after "." or ",", any number
//    of digits) after a date or alone, with an optional "AM" or "PM" (hour 1 to 12; also
//    "7 PM"). "24:00" and "24:00:00" are the end of the day, that is 00:00 of the next.
//    A time alone gives the date 1899-12-30, the day of serial number 0, so that its
//    serial number is the time of day alone.
//  - After a time that follows a date, perhaps after blanks, "Z" (or "UTC", "GMT") or an
//    offset "+HH:MM", "+HHMM" or "+HH" (or "-"): the elements are then converted to UTC by
//    subtracting the offset (the date may change; a result outside years 1 to 9999 is
//    rejected). Without one, the elements are taken as they stand, in no particular zone.
// Two-digit (and one-digit) years are read as POSIX strptime's "%y" reads them: 69 to 99
// are 1969 to 1999, 0 to 68 are 2000 to 2068. Years of three or four digits are taken as
// they stand (0089 is the year 89). The fraction of a second is checked and dropped: the
// elements name the second in which the instant lies. Leap seconds (":60") do not exist
// here. The work is linear in the length of the text.
int qzs_string_to_date(const char* text, int* year, int* month, int* day, int* hour, int* minute,
                       int* second, int order);

// The runtime's time formatting in the process's current locale, for the given elements
// (month 1 to 12, year in full; the day of the week and of the year are filled in when
// the date is valid). The pattern is an ASCII strftime pattern.
// qzs_date_strftime gives strftime's bytes, which are in the locale's character set;
// qzs_date_wcsftime formats wide characters through wcsftime and gives them as UTF-8,
// whatever the locale's character set. Both write a terminated text into the buffer and
// return its byte count; 0 when the result is empty or strftime's does not fit, while a
// wide result too long for the buffer is cut at a character boundary.
int qzs_date_strftime(char* buffer, int size, const char* pattern, int year, int month, int day,
                      int hour, int minute, int second);
int qzs_date_wcsftime(char* buffer, int size, const char* pattern, int year, int month, int day,
                      int hour, int minute, int second);
