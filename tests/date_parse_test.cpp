// Reading dates from text: accepted forms with their elements in each date order, and
// rejected texts with the reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/date/date.h"

namespace {

// The elements, or an error code in `error` (then the elements are not looked at).
struct Outcome {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int error = QZS_DATE_OK;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (o.error != QZS_DATE_OK) return out << "error " << o.error;
  return out << o.year << '-' << o.month << '-' << o.day << ' ' << o.hour << ':' << o.minute << ':'
             << o.second;
}

Outcome D(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return {year, month, day, hour, minute, second, QZS_DATE_OK};
}
// A time alone has no date elements.
Outcome T(int hour, int minute, int second = 0) {
  return D(0, 0, 0, hour, minute, second);
}
const Outcome kRange{.error = QZS_DATE_ERR_RANGE};
const Outcome kSyntax{.error = QZS_DATE_ERR_SYNTAX};
const Outcome kEmpty{.error = QZS_DATE_ERR_EMPTY};

Outcome parse(const char* text, int order) {
  Outcome o{-1, -1, -1, -1, -1, -1, QZS_DATE_OK};
  o.error =
      qzs_string_to_date(text, &o.year, &o.month, &o.day, &o.hour, &o.minute, &o.second, order);
  if (o.error != QZS_DATE_OK) return Outcome{.error = o.error};
  return o;
}

struct Case {
  const char* text;
  Outcome mdy, dmy, ymd;
};

// Forms read the same in every order.
Case same(const char* text, Outcome o) {
  return {text, o, o, o};
}

void check(const Case& c) {
  EXPECT_EQ(parse(c.text, QZS_DATE_ORDER_MDY), c.mdy) << '"' << c.text << "\" month-day-year";
  EXPECT_EQ(parse(c.text, QZS_DATE_ORDER_DMY), c.dmy) << '"' << c.text << "\" day-month-year";
  EXPECT_EQ(parse(c.text, QZS_DATE_ORDER_YMD), c.ymd) << '"' << c.text << "\" year-month-day";
}

TEST(DateParse, IsoForms) {
  const Case cases[] = {
      same("1989-02-03", D(1989, 2, 3)),
      same("1989-02-03T19:05:06", D(1989, 2, 3, 19, 5, 6)),
      same("1989-02-03 19:05", D(1989, 2, 3, 19, 5)),
      same("1989-02-03   19:05:06", D(1989, 2, 3, 19, 5, 6)),
      same("1989-02-03t19:05:06.999999999", D(1989, 2, 3, 19, 5, 6)),  // fraction dropped
      same("1989-02-03T19:05:06,5", D(1989, 2, 3, 19, 5, 6)),
      same("1989-02-03T19:05:06Z", D(1989, 2, 3, 19, 5, 6)),
      same("1989-02-03 19:05:06 UTC", D(1989, 2, 3, 19, 5, 6)),
      // An offset converts to UTC, across days and years.
      same("1989-02-03T19:05:06+02:00", D(1989, 2, 3, 17, 5, 6)),
      same("1989-02-03T23:30:00-05:00", D(1989, 2, 4, 4, 30, 0)),
      same("1989-01-01T00:30+0100", D(1988, 12, 31, 23, 30, 0)),
      same("1989-02-03 19:05:06 +02", D(1989, 2, 3, 17, 5, 6)),
      same("19890203", D(1989, 2, 3)),
      same("19890203T190506", D(1989, 2, 3, 19, 5, 6)),
      same("19890203T1905Z", D(1989, 2, 3, 19, 5, 0)),
      same("19890203T190506.25-0130", D(1989, 2, 3, 20, 35, 6)),
      same("  \t1989-02-03\r\n", D(1989, 2, 3)),
      same("1989/02/03", D(1989, 2, 3)),
      same("1989.2.3", D(1989, 2, 3)),
      same("0089-02-03", D(89, 2, 3)),  // four digits are taken as they stand
      same("0001-01-01", D(1, 1, 1)),
      same("9999-12-31T23:59:59", D(9999, 12, 31, 23, 59, 59)),
      // 24:00 is the end of the day.
      same("1989-02-03 24:00", D(1989, 2, 4)),
      same("2000-02-28T24:00:00", D(2000, 2, 29)),
      same("2000-02-29", D(2000, 2, 29)),
  };
  for (const Case& c : cases) check(c);
}

TEST(DateParse, MonthNamesAndWeekdays) {
  const Case cases[] = {
      same("Feb 3, 1989", D(1989, 2, 3)),
      same("3-Feb-1989", D(1989, 2, 3)),
      same("February 3 1989", D(1989, 2, 3)),
      same("FEBRUARY 3 1989", D(1989, 2, 3)),
      same("feb. 3, 1989", D(1989, 2, 3)),
      same("3 Feb 1989", D(1989, 2, 3)),
      same("3.Feb.1989", D(1989, 2, 3)),
      same("1989-Feb-03", D(1989, 2, 3)),
      same("1989 february 3", D(1989, 2, 3)),
      same("Sept 9, 1989", D(1989, 9, 9)),
      same("sep/9/1989", D(1989, 9, 9)),
      same("Feb 3 68", D(2068, 2, 3)),  // the two-digit pivot
      same("Feb 3 69", D(1969, 2, 3)),
      same("Feb 3, 1989 7:05 PM", D(1989, 2, 3, 19, 5)),
      same("Feb 3, 1989, 19:05:06", D(1989, 2, 3, 19, 5, 6)),
      same("Fri, 03 Feb 1989 19:05:06 +0000", D(1989, 2, 3, 19, 5, 6)),
      same("Friday February 3 1989", D(1989, 2, 3)),
      same("fri 1989-02-03", D(1989, 2, 3)),
      // Two small numbers beside a name: the one before it is the year only in
      // year-month-day order.
      {"3 Feb 89", D(1989, 2, 3), D(1989, 2, 3), kRange},
      {"89 Feb 3", kRange, kRange, D(1989, 2, 3)},
  };
  for (const Case& c : cases) check(c);
}

TEST(DateParse, NumericDatesFollowTheOrder) {
  const Case cases[] = {
      {"2/3/1989", D(1989, 2, 3), D(1989, 3, 2), kSyntax},
      {"03.02.89", D(1989, 3, 2), D(1989, 2, 3), kRange},
      {"89-02-03", kRange, kRange, D(1989, 2, 3)},
      {"12/31/99 23:59", D(1999, 12, 31, 23, 59), kRange, kRange},
      {"1/2/3", D(2003, 1, 2), D(2003, 2, 1), D(2001, 2, 3)},
      {"31.12.00 7:05:06 pm", kRange, D(2000, 12, 31, 19, 5, 6), kRange},
  };
  for (const Case& c : cases) check(c);
}

TEST(DateParse, TimesAlone) {
  const Case cases[] = {
      same("19:05:06", T(19, 5, 6)), same("7:05 PM", T(19, 5)), same("7:05:06 am", T(7, 5, 6)),
      same("7:05pm", T(19, 5)),      same("12:00 AM", T(0, 0)), same("12:30 PM", T(12, 30)),
      same("7 PM", T(19, 0)),        same("00:00", T(0, 0)),    same("23:59:59.999", T(23, 59, 59)),
  };
  for (const Case& c : cases) check(c);
}

TEST(DateParse, RejectedTexts) {
  const Case cases[] = {
      same("", kEmpty),
      same(" \t\n", kEmpty),
      // Well-formed but nonexistent.
      same("1989-02-30", kRange),
      same("2009-02-29", kRange),
      same("1900-02-29", kRange),
      same("1989-13-01", kRange),
      same("1989-00-10", kRange),
      same("1989-01-00", kRange),
      same("0000-01-01", kRange),
      same("Feb 30, 1989", kRange),
      same("1989-02-03 24:00:01", kRange),
      same("1989-02-03 24:00:00.5", kRange),
      same("24:00:01", kRange),
      same("24:00", kRange),  // no day for its end
      same("25:00", kRange),
      same("19:60", kRange),
      same("19:05:60", kRange),  // no leap seconds
      same("13:00 PM", kRange),
      same("0:30 AM", kRange),
      same("1989-02-03 19:05:06 PM", kRange),
      same("Thu, 03 Feb 1989", kRange),  // 3 February 1989 was a Friday
      same("1989-02-03T19:05:06+25:00", kRange),
      same("9999-12-31T23:30-01:00", kRange),  // UTC would be in the year 10000
      same("0001-01-01T00:30+01:00", kRange),
      same("9999-12-31 24:00", kRange),
      // Not a form, or text after one.
      same("1989-02-03x", kSyntax),
      same("1989-02-03 19:05:06 garbage", kSyntax),
      same("1989-02-03T", kSyntax),
      same("1989-02-03 7", kSyntax),
      same("1989-02", kSyntax),
      same("1989/02-03", kSyntax),
      same("1989--03", kSyntax),
      same("10000-01-01", kSyntax),
      same("1989-002-03", kSyntax),
      same("1989-02-03T19:05:06.", kSyntax),
      same("1989-02-03T190506", kSyntax),  // basic time after an extended date
      same("19890203T19", kSyntax),
      same("890203", kSyntax),
      same("Foo 3, 1989", kSyntax),
      same("Feb 3", kSyntax),
      same("Feb 1989 3 4", kSyntax),
      same("Friday", kSyntax),
      same("Friday 19:05", kSyntax),
      same("PM", kSyntax),
      same("19:05 +01:00", kSyntax),  // an offset needs a date
      same("19:5", kSyntax),
      same("123:00", kSyntax),
      same("1989-02-03 19:05:06 +1", kSyntax),
      same("\xd9\xa1\xd9\xa9\xd9\xa8\xd9\xa9-02-03", kSyntax),  // Arabic-Indic digits
      same("1989\xc2\xa0-02-03", kSyntax),
  };
  for (const Case& c : cases) check(c);
}

TEST(DateParse, ArgumentsAndPartialResults) {
  int year = -1;
  int second = -1;
  EXPECT_EQ(qzs_string_to_date("1989-02-03 19:05:06", &year, nullptr, nullptr, nullptr, nullptr,
                               &second, QZS_DATE_ORDER_MDY),
            QZS_DATE_OK);
  EXPECT_EQ(year, 1989);
  EXPECT_EQ(second, 6);
  year = -1;
  EXPECT_EQ(qzs_string_to_date("1989-02-30", &year, nullptr, nullptr, nullptr, nullptr, nullptr,
                               QZS_DATE_ORDER_MDY),
            QZS_DATE_ERR_RANGE);
  EXPECT_EQ(year, -1);  // nothing stored on failure
  EXPECT_EQ(qzs_string_to_date(nullptr, &year, nullptr, nullptr, nullptr, nullptr, nullptr,
                               QZS_DATE_ORDER_MDY),
            QZS_DATE_ERR_EMPTY);
  for (int order : {-1, 3}) {
    EXPECT_EQ(
        qzs_string_to_date("1989-02-03", &year, nullptr, nullptr, nullptr, nullptr, nullptr, order),
        QZS_DATE_ERR_ORDER);
  }
}

TEST(DateParse, LongInputs) {
  // Arbitrarily long runs are read once and judged, never overflowing a number.
  const std::string blanks(100000, ' ');
  EXPECT_EQ(parse((blanks + "1989-02-03" + blanks).c_str(), 0), D(1989, 2, 3));
  EXPECT_EQ(parse(("1989-02-03T19:05:06." + std::string(100000, '9')).c_str(), 0),
            D(1989, 2, 3, 19, 5, 6));
  EXPECT_EQ(parse((std::string(100000, '9') + "-02-03").c_str(), 0), kSyntax);
  EXPECT_EQ(parse(("Feb 3 " + std::string(20, '0') + "1989").c_str(), 0), kSyntax);
  EXPECT_EQ(parse((std::string(100000, 'x')).c_str(), 0), kSyntax);
  EXPECT_EQ(parse(("19" + blanks + "PM").c_str(), 0), kRange);
}

}  // namespace
