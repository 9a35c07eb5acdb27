// Reading dates and times from text: one pass over the text with a cursor, each form tried
// where its first item leaves no doubt, so no byte is read more than a few times.
#include <cstdint>

#include "platform/date/date.h"
#include "platform/date/date_calendar.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}
bool isDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10u;
}
bool isLetter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26u;
}
char lower(char c) {
  return static_cast<char>(c | 0x20);
}

// A run of digits: its value while it has at most nine digits, and its length.
struct Number {
  int value = 0;
  int digits = 0;
};

enum class WordKind { None, Month, Weekday, Am, Pm, T, Utc };

struct Word {
  WordKind kind = WordKind::None;
  int value = 0;  // month 1 to 12, weekday 0 (Sunday) to 6
};

bool sameWord(const char* word, int length, const char* name) {
  int i = 0;
  for (; i < length; ++i) {
    if (name[i] == '\0' || lower(word[i]) != name[i]) return false;
  }
  return name[i] == '\0';
}

Word classify(const char* word, int length) {
  if (length == 0 || length > 9) return {};  // "september" and "wednesday" are the longest
  static constexpr const char* kMonths[12] = {"january",   "february", "march",    "april",
                                              "may",       "june",     "july",     "august",
                                              "september", "october",  "november", "december"};
  static constexpr const char* kWeekdays[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                               "thursday", "friday", "saturday"};
  // A name in full or its first three letters ("Sept" too).
  const auto names = [&](const char* name) {
    if (sameWord(word, length, name)) return true;
    return length == 3 && lower(word[0]) == name[0] && lower(word[1]) == name[1] &&
           lower(word[2]) == name[2];
  };
  for (int i = 0; i < 12; ++i) {
    if (names(kMonths[i])) return {WordKind::Month, i + 1};
  }
  if (sameWord(word, length, "sept")) return {WordKind::Month, 9};
  for (int i = 0; i < 7; ++i) {
    if (names(kWeekdays[i])) return {WordKind::Weekday, i};
  }
  if (sameWord(word, length, "am")) return {WordKind::Am, 0};
  if (sameWord(word, length, "pm")) return {WordKind::Pm, 0};
  if (sameWord(word, length, "t")) return {WordKind::T, 0};
  if (sameWord(word, length, "z") || sameWord(word, length, "utc") ||
      sameWord(word, length, "gmt")) {
    return {WordKind::Utc, 0};
  }
  return {};
}

// Two-digit years as strptime's "%y": 69 to 99 in the 1900s, 0 to 68 in the 2000s.
int fullYear(const Number& n) {
  if (n.digits > 2) return n.value;
  return n.value + (n.value >= 69 ? 1900 : 2000);
}

struct Elements {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Reader {
 public:
  explicit Reader(const char* text) : p_(text) {}

  int read(int order, Elements* out) {
    skipBlanks();
    if (*p_ == '\0') return QZS_DATE_ERR_EMPTY;
    int weekday = -1;
    if (isLetter(*p_)) {
      const char* start = p_;
      const Word word = readWord();
      if (word.kind == WordKind::Weekday) {
        weekday = word.value;
        if (*p_ == ',') ++p_;
        skipBlanks();
      } else {
        p_ = start;
      }
    }
    bool endOfDay = false;
    int offsetMinutes = 0;
    const bool timeAlone = startsTime();
    if (timeAlone) {
      // No date: the date elements stay 0, and 24:00 has no next day to be.
      if (weekday >= 0) return QZS_DATE_ERR_SYNTAX;
      if (const int rc = readTime(out, nullptr); rc != QZS_DATE_OK) return rc;
    } else {
      bool basic = false;
      if (const int rc = readDate(order, out, &basic); rc != QZS_DATE_OK) return rc;
      if (const int rc = readTimeAfterDate(basic, out, &endOfDay, &offsetMinutes);
          rc != QZS_DATE_OK) {
        return rc;
      }
    }
    skipBlanks();
    if (*p_ != '\0') return QZS_DATE_ERR_SYNTAX;
    if (timeAlone) return QZS_DATE_OK;
    if (!qzs_valid_civil(out->year, out->month, out->day)) return QZS_DATE_ERR_RANGE;
    if (weekday >= 0 && qzs_date_weekday(out->year, out->month, out->day) != weekday)
      return QZS_DATE_ERR_RANGE;
    return shift(out, (endOfDay ? 24 * 60 : 0) - offsetMinutes);
  }

 private:
  void skipBlanks() {
    while (isBlank(*p_)) ++p_;
  }

  Number readNumber() {
    Number n;
    for (; isDigit(*p_); ++p_, ++n.digits) {
      if (n.digits < 9) n.value = n.value * 10 + (*p_ - '0');
    }
    return n;
  }

  // The length of the digit run at the cursor, up to five.
  int digitRun() const {
    int n = 0;
    while (n < 5 && isDigit(p_[n])) ++n;
    return n;
  }

  Word readWord() {
    const char* start = p_;
    while (isLetter(*p_)) ++p_;
    return classify(start, static_cast<int>(p_ - start));
  }

  // The word at the cursor, without moving it.
  Word peekWord(const char** end) const {
    const char* q = p_;
    while (isLetter(*q)) ++q;
    *end = q;
    return classify(p_, static_cast<int>(q - p_));
  }

  // A time alone starts with one or two digits followed by ":" or by an AM/PM word.
  bool startsTime() const {
    const char* q = p_;
    int digits = 0;
    while (isDigit(*q) && digits < 3) ++q, ++digits;
    if (digits == 0 || digits > 2) return false;
    if (*q == ':') return true;
    while (isBlank(*q)) ++q;
    const char* start = q;
    while (isLetter(*q)) ++q;
    const WordKind kind = classify(start, static_cast<int>(q - start)).kind;
    return kind == WordKind::Am || kind == WordKind::Pm;
  }

  int readDate(int order, Elements* out, bool* basic) {
    if (isLetter(*p_)) return readNamedDate(order, out);
    const Number first = readNumber();
    if (first.digits == 0) return QZS_DATE_ERR_SYNTAX;
    const char separator = *p_;
    if (first.digits == 8 && separator != '/' && separator != '-' && separator != '.') {
      *basic = true;
      out->year = first.value / 10000;
      out->month = first.value / 100 % 100;
      out->day = first.value % 100;
      return QZS_DATE_OK;
    }
    if (separator == '/' || separator == '-' || separator == '.') {
      const char* afterSeparator = p_ + 1;
      if (isDigit(*afterSeparator)) {
        ++p_;
        return readNumericDate(first, separator, order, out);
      }
    }
    return readNamedDate(order, out, &first);
  }

  // N sep N sep N with one separator; a year of three or four digits first means
  // year-month-day, otherwise the order code decides.
  int readNumericDate(const Number& first, char separator, int order, Elements* out) {
    const Number second = readNumber();
    if (second.digits == 0 || *p_ != separator) return QZS_DATE_ERR_SYNTAX;
    ++p_;
    const Number third = readNumber();
    if (third.digits == 0) return QZS_DATE_ERR_SYNTAX;
    const Number* year;
    const Number* month;
    const Number* day;
    if (first.digits > 2 || order == QZS_DATE_ORDER_YMD) {
      year = &first, month = &second, day = &third;
    } else if (order == QZS_DATE_ORDER_DMY) {
      day = &first, month = &second, year = &third;
    } else {
      month = &first, day = &second, year = &third;
    }
    if (year->digits > 4 || month->digits > 2 || day->digits > 2) return QZS_DATE_ERR_SYNTAX;
    out->year = fullYear(*year);
    out->month = month->value;
    out->day = day->value;
    return QZS_DATE_OK;
  }

  // Between the items of a named date: blanks, at most one of , - / . and blanks, at
  // least one of them.
  bool readItemSeparator() {
    const char* start = p_;
    skipBlanks();
    if (*p_ == ',' || *p_ == '-' || *p_ == '/' || *p_ == '.') ++p_;
    skipBlanks();
    return p_ != start;
  }

  // One month name and two numbers: "Feb 3, 1989", "3-Feb-1989", "1989 Feb 3". `first`
  // is a number already read before the name.
  int readNamedDate(int order, Elements* out, const Number* first = nullptr) {
    Number a;
    Number b;
    bool nameFirst = first == nullptr;
    if (!nameFirst) {
      a = *first;
      if (!readItemSeparator()) return QZS_DATE_ERR_SYNTAX;
    }
    const Word word = readWord();
    if (word.kind != WordKind::Month) return QZS_DATE_ERR_SYNTAX;
    if (!readItemSeparator()) return QZS_DATE_ERR_SYNTAX;
    if (nameFirst) {
      a = readNumber();
      if (a.digits == 0 || !readItemSeparator()) return QZS_DATE_ERR_SYNTAX;
    }
    b = readNumber();
    if (b.digits == 0) return QZS_DATE_ERR_SYNTAX;
    // The year is the number of three or four digits; failing one, the order decides.
    const bool aIsYear =
        a.digits > 2 || (b.digits <= 2 && !nameFirst && order == QZS_DATE_ORDER_YMD);
    const Number& year = aIsYear ? a : b;
    const Number& day = aIsYear ? b : a;
    if (year.digits > 4 || day.digits > 2) return QZS_DATE_ERR_SYNTAX;
    out->year = fullYear(year);
    out->month = word.value;
    out->day = day.value;
    return QZS_DATE_OK;
  }

  // After a date: nothing, or "T" or blanks (after an optional comma) and a time with an
  // optional zone.
  int readTimeAfterDate(bool basicDate, Elements* out, bool* endOfDay, int* offsetMinutes) {
    const char* start = p_;
    if (lower(*p_) == 't' && isDigit(p_[1])) {
      ++p_;
      if (basicDate && digitRun() >= 4) {
        if (const int rc = readBasicTime(out, endOfDay); rc != QZS_DATE_OK) return rc;
      } else if (const int rc = readTime(out, endOfDay); rc != QZS_DATE_OK) {
        return rc;
      }
      return readZone(offsetMinutes);
    }
    if (*p_ == ',') ++p_;
    skipBlanks();
    if (*p_ == '\0' || p_ == start || !startsTime()) {
      p_ = start;
      return QZS_DATE_OK;
    }
    if (const int rc = readTime(out, endOfDay); rc != QZS_DATE_OK) return rc;
    return readZone(offsetMinutes);
  }

  // "HHMM" or "HHMMSS" with an optional fraction.
  int readBasicTime(Elements* out, bool* endOfDay) {
    const Number n = readNumber();
    if (n.digits == 4) {
      return setTime(out, n.value / 100, n.value % 100, 0, false, endOfDay);
    }
    if (n.digits != 6) return QZS_DATE_ERR_SYNTAX;
    bool zeroFraction = true;
    if (!readFraction(&zeroFraction)) return QZS_DATE_ERR_SYNTAX;
    return setTime(out, n.value / 10000, n.value / 100 % 100, n.value % 100, zeroFraction,
                   endOfDay);
  }

  // An optional fraction of a second after "." or ","; false when the mark has no digits.
  bool readFraction(bool* zero) {
    if (*p_ != '.' && *p_ != ',') return true;
    if (!isDigit(p_[1])) return false;
    ++p_;
    while (*p_ == '0') ++p_;
    if (isDigit(*p_)) *zero = false;
    while (isDigit(*p_)) ++p_;
    return true;
  }

  // "H:MM", "H:MM:SS" and "H:MM:SS.fff", or an hour alone before AM/PM; then AM/PM.
  int readTime(Elements* out, bool* endOfDay) {
    const Number hour = readNumber();
    if (hour.digits == 0 || hour.digits > 2) return QZS_DATE_ERR_SYNTAX;
    Number minute;
    Number second;
    bool zeroFraction = true;
    bool hasMinutes = false;
    if (*p_ == ':') {
      ++p_;
      minute = readNumber();
      if (minute.digits != 2) return QZS_DATE_ERR_SYNTAX;
      hasMinutes = true;
      if (*p_ == ':') {
        ++p_;
        second = readNumber();
        if (second.digits != 2) return QZS_DATE_ERR_SYNTAX;
        if (!readFraction(&zeroFraction)) return QZS_DATE_ERR_SYNTAX;
      }
    }
    const char* beforeWord = p_;
    skipBlanks();
    const char* end;
    const Word word = peekWord(&end);
    if (word.kind == WordKind::Am || word.kind == WordKind::Pm) {
      p_ = end;
      if (hour.value < 1 || hour.value > 12) return QZS_DATE_ERR_RANGE;
      const int hour24 = hour.value % 12 + (word.kind == WordKind::Pm ? 12 : 0);
      return setTime(out, hour24, minute.value, second.value, true, nullptr);
    }
    p_ = beforeWord;
    if (!hasMinutes) return QZS_DATE_ERR_SYNTAX;
    return setTime(out, hour.value, minute.value, second.value, zeroFraction, endOfDay);
  }

  // Checks and stores a time; 24:00:00 (with no fraction) is the end of the day.
  static int setTime(Elements* out, int hour, int minute, int second, bool zeroFraction,
                     bool* endOfDay) {
    if (hour == 24 && minute == 0 && second == 0 && zeroFraction && endOfDay != nullptr) {
      *endOfDay = true;
      hour = 0;
    }
    if (hour > 23 || minute > 59 || second > 59) return QZS_DATE_ERR_RANGE;
    out->hour = hour;
    out->minute = minute;
    out->second = second;
    return QZS_DATE_OK;
  }

  // "Z", "UTC", "GMT" or "+HH", "+HHMM", "+HH:MM" (or "-"), perhaps after blanks; none.
  int readZone(int* offsetMinutes) {
    const char* start = p_;
    skipBlanks();
    if (*p_ == '+' || *p_ == '-') {
      const int sign = *p_ == '-' ? -1 : 1;
      ++p_;
      const Number hours = readNumber();
      Number minutes;
      if (hours.digits == 4) {
        minutes.value = hours.value % 100;
        minutes.digits = 2;
      } else if (hours.digits != 2) {
        return QZS_DATE_ERR_SYNTAX;
      } else if (*p_ == ':') {
        ++p_;
        minutes = readNumber();
        if (minutes.digits != 2) return QZS_DATE_ERR_SYNTAX;
      }
      const int h = hours.digits == 4 ? hours.value / 100 : hours.value;
      if (h > 23 || minutes.value > 59) return QZS_DATE_ERR_RANGE;
      *offsetMinutes = sign * (h * 60 + minutes.value);
      return QZS_DATE_OK;
    }
    const char* end;
    if (peekWord(&end).kind == WordKind::Utc) {
      p_ = end;
      return QZS_DATE_OK;
    }
    p_ = start;
    return QZS_DATE_OK;
  }

  // Moves a valid date-time by whole minutes (the end of a day, an offset to UTC).
  static int shift(Elements* out, int minutes) {
    if (minutes == 0) return QZS_DATE_OK;
    std::int64_t total = qzs_days_from_civil(out->year, out->month, out->day) * 1440 +
                         out->hour * 60 + out->minute + minutes;
    std::int64_t days = total / 1440;
    std::int64_t ofDay = total % 1440;
    if (ofDay < 0) ofDay += 1440, --days;
    const QzsCivil civil = qzs_civil_from_days(days);
    if (!qzs_valid_civil(civil.year, civil.month, civil.day)) return QZS_DATE_ERR_RANGE;
    out->year = civil.year;
    out->month = civil.month;
    out->day = civil.day;
    out->hour = static_cast<int>(ofDay / 60);
    out->minute = static_cast<int>(ofDay % 60);
    return QZS_DATE_OK;
  }

  const char* p_;
};

}  // namespace

int qzs_string_to_date(const char* text, int* year, int* month, int* day, int* hour, int* minute,
                       int* second, int order) {
  if (order < QZS_DATE_ORDER_MDY || order > QZS_DATE_ORDER_YMD) return QZS_DATE_ERR_ORDER;
  if (text == nullptr) return QZS_DATE_ERR_EMPTY;
  Elements elements;
  const int rc = Reader(text).read(order, &elements);
  if (rc != QZS_DATE_OK) return rc;
  int* targets[6] = {year, month, day, hour, minute, second};
  const int values[6] = {elements.year, elements.month,  elements.day,
                         elements.hour, elements.minute, elements.second};
  for (int i = 0; i < 6; ++i) {
    if (targets[i] != nullptr) *targets[i] = values[i];
  }
  return QZS_DATE_OK;
}
