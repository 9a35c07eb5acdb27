// determineType: boolean words, then plain numbers, then dates, then a scan of the
// characters for signed numbers with exponents.
#include "qzbase/type_detection.h"

#include "platform/chr/uchar.h"
#include "platform/date/date.h"

namespace {

bool isBooleanWord(const QzbString& text) {
  // Case folding never makes a text shorter in characters, so longer texts need no look.
  if (text.length() > 5) return false;
  static const char* const words[] = {"yes", "no", "true", "false", "y", "n"};
  for (const char* word : words)
    if (text.compare(word, false) == 0) return true;
  return false;
}

// Skips characters of one class; returns the first character that is not of it.
const char* skip(const char* p, int (*inClass)(const char*, int*)) {
  int length = 0;
  while (inClass(p, &length) != 0) p += length;
  return p;
}

// White space, digits, optionally "." and digits, white space, and the end: true also for
// the empty text, blanks alone and a lone ".".
bool isPlainNumber(const char* p) {
  p = skip(p, np_uchar_isspace);
  p = skip(p, np_uchar_isdigit);
  if (*p == '.') p = skip(p + 1, np_uchar_isdigit);
  p = skip(p, np_uchar_isspace);
  return *p == '\0';
}

// A complete date part, or a time with non-zero hour, minute and second.
bool isDate(const char* text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (qzs_string_to_date(text, &year, &month, &day, &hour, &minute, &second, 0) != 0) return false;
  return (year != 0 && month != 0 && day != 0) || (hour != 0 && minute != 0 && second != 0);
}

determinedType scan(const char* p) {
  int letters = 0, invalid = 0, exponents = 0, signs = 0, digits = 0, points = 0;
  bool first = true;
  bool previousDigit = false;
  bool previousExponentLetter = false;
  while (*p != '\0') {
    int length = 0;
    const char c = *p;
    const bool digit = np_uchar_isdigit(p, &length) != 0;
    if (c == 'E' || c == 'e') {
      if (previousDigit)
        ++exponents;
      else
        ++invalid;
    } else if (np_uchar_isalpha(p, &length) != 0) {
      ++letters;
    } else if (digit) {
      ++digits;
    } else if (c == '-' || c == '+') {
      if (first || previousExponentLetter)
        ++signs;
      else
        ++invalid;
    } else if (c == '.') {
      ++points;
    } else if (c != ' ') {
      ++invalid;
    }
    previousDigit = digit;
    previousExponentLetter = c == 'E' || c == 'e';
    first = false;
    p += length;
  }
  if (letters > 0 || invalid > 0 || exponents > 1 || signs > 2 || digits == 0 || points > 1)
    return determinedText;
  return points == 0 ? determinedInteger : determinedReal;
}

}  // namespace

determinedType determineType(QzbString text) {
  if (isBooleanWord(text)) return determinedBoolean;
  const char* p = text.asCstr();
  if (!isPlainNumber(p) && isDate(p)) return determinedDate;
  return scan(p);
}
