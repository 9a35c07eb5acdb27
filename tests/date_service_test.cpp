// The platform date services: the serial number, the calendar, the clock and the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/date/date.h"
#include "platform/os/os.h"

namespace {

struct Elements {
  int year, month, day, hour, minute, second, milli;
  bool operator==(const Elements&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Elements& e) {
  return out << e.year << '-' << e.month << '-' << e.day << ' ' << e.hour << ':' << e.minute << ':'
             << e.second << '.' << e.milli;
}

Elements decompose(double value, int* rc = nullptr) {
  Elements e{-1, -1, -1, -1, -1, -1, -1};
  const int result = qzs_decompose_date_milli(value, &e.year, &e.month, &e.day, &e.hour, &e.minute,
                                              &e.second, &e.milli);
  if (rc != nullptr) *rc = result;
  return e;
}

double compose(const Elements& e) {
  double value = std::nan("");
  EXPECT_NE(
      qzs_compose_date_milli(e.year, e.month, e.day, e.hour, e.minute, e.second, e.milli, &value),
      0)
      << e;
  return value;
}

// Sets the whole process locale for one test and puts "C" back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) { ok_ = std::setlocale(LC_ALL, name) != nullptr; }
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

TEST(DateSerial, KnownNumbers) {
  struct Case {
    Elements elements;
    double serial;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 29, 18, 0, 0, 0}, -0.25},  // continuous before day 0
      {{1899, 12, 29, 6, 0, 0, 0}, -0.75},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0},  // 1900 has no 29 February
      {{1989, 2, 3, 19, 5, 6, 0}, 32542.0 + 68706.0 / 86400.0},
      {{1970, 1, 1, 12, 0, 0, 0}, 25569.5},
      {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
      {{9999, 12, 31, 23, 59, 59, 999}, 2958466.0 - 1.0 / 86400000.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(compose(c.elements), c.serial) << c.elements;
    EXPECT_EQ(decompose(c.serial), c.elements) << c.serial;
  }
  // A time without a date is the time of day alone.
  EXPECT_EQ(compose({0, 0, 0, 18, 0, 0, 0}), 0.75);
  EXPECT_EQ(decompose(0.75), (Elements{1899, 12, 30, 18, 0, 0, 0}));
}

TEST(DateSerial, InvalidElementsAreRejectedAndLeaveTheValue) {
  const Elements invalid[] = {
      {0, 1, 1, 0, 0, 0, 0},     {0, 0, 1, 0, 0, 0, 0},       {1, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 24, 0, 0, 0},    {10000, 1, 1, 0, 0, 0, 0},   {2000, 0, 1, 0, 0, 0, 0},
      {2000, 13, 1, 0, 0, 0, 0}, {2000, 1, 0, 0, 0, 0, 0},    {2000, 1, 32, 0, 0, 0, 0},
      {2009, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},   {2009, 2, 30, 0, 0, 0, 0},
      {2009, 4, 31, 0, 0, 0, 0}, {2009, 1, 1, 24, 0, 0, 0},   {2009, 1, 1, 0, 60, 0, 0},
      {2009, 1, 1, 0, 0, 60, 0}, {2009, 1, 1, 0, 0, 0, 1000}, {2009, 1, 1, -1, 0, 0, 0},
      {2009, 1, 1, 0, 0, 0, -1},
  };
  for (const Elements& e : invalid) {
    double value = 42.0;
    EXPECT_EQ(
        qzs_compose_date_milli(e.year, e.month, e.day, e.hour, e.minute, e.second, e.milli, &value),
        0)
        << e;
    EXPECT_EQ(value, 42.0);
  }
  EXPECT_EQ(qzs_compose_date(2000, 2, 29, 0, 0, 0, nullptr), 0);  // no place for the value
}

TEST(DateSerial, NumbersOutsideTheYearsFail) {
  const double rejected[] = {std::nan(""), INFINITY, -INFINITY, -693593.0 - 1.0 / 86400000.0,
                             2958466.0,    1e300,    -1e300};
  for (double value : rejected) {
    int year = -7;
    EXPECT_EQ(qzs_decompose_date(value, &year, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << value;
    EXPECT_EQ(year, -7);
  }
  // Within half a millisecond of the ends the number still rounds inside.
  int rc = 0;
  EXPECT_EQ(decompose(-693593.0 - 0.4 / 86400000.0, &rc), (Elements{1, 1, 1, 0, 0, 0, 0}));
  EXPECT_NE(rc, 0);
}

TEST(DateSerial, MillisecondsAreRoundedNeverCutIntoThePreviousSecond) {
  const double exact = compose({1989, 2, 3, 19, 5, 6, 0});
  const double tick = 1.0 / 86400000.0;  // one millisecond
  EXPECT_EQ(decompose(exact - tick / 1000.0), (Elements{1989, 2, 3, 19, 5, 6, 0}));
  EXPECT_EQ(decompose(exact - 0.4 * tick), (Elements{1989, 2, 3, 19, 5, 6, 0}));
  EXPECT_EQ(decompose(exact - 0.6 * tick), (Elements{1989, 2, 3, 19, 5, 5, 999}));
  // Computed sums land on the expected millisecond too.
  EXPECT_EQ(decompose(exact + 0.001 / 86400.0 * 3), (Elements{1989, 2, 3, 19, 5, 6, 3}));
  // Without milliseconds the second is the one in which the instant lies.
  int second = -1;
  qzs_decompose_date(exact + 999 * tick, nullptr, nullptr, nullptr, nullptr, nullptr, &second);
  EXPECT_EQ(second, 6);
  qzs_decompose_date(exact + 999.6 * tick, nullptr, nullptr, nullptr, nullptr, nullptr, &second);
  EXPECT_EQ(second, 7);
  // The day boundary: a hair before midnight of day 1 is midnight.
  EXPECT_EQ(decompose(1.0 - 1e-12), (Elements{1899, 12, 31, 0, 0, 0, 0}));
}

TEST(DateSerial, EveryDayOfChosenYearsRoundTrips) {
  const Elements times[] = {{0, 0, 0, 0, 0, 0, 0},
                            {0, 0, 0, 12, 34, 56, 789},
                            {0, 0, 0, 23, 59, 59, 999},
                            {0, 0, 0, 0, 0, 0, 1}};
  for (int year : {1, 1582, 1899, 1900, 2000, 9999}) {
    double previousMidnight = std::nan("");
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        double value;
        if (qzs_compose_date(year, month, day, 0, 0, 0, &value) == 0) {
          ASSERT_GE(day, 29) << year << '-' << month;  // only the ends of months fail
          continue;
        }
        if (!std::isnan(previousMidnight)) {
          ASSERT_EQ(value, previousMidnight + 1.0);
        }
        previousMidnight = value;
        for (Elements e : times) {
          e.year = year, e.month = month, e.day = day;
          ASSERT_EQ(decompose(compose(e)), e);
        }
      }
    }
  }
}

TEST(DateSerial, RandomInstantsRoundTrip) {
  std::mt19937_64 random(19890203);
  for (int i = 0; i < 1000000; ++i) {
    Elements e;
    e.year = static_cast<int>(random() % 9999) + 1;
    e.month = static_cast<int>(random() % 12) + 1;
    e.day = static_cast<int>(random() % 28) + 1;
    e.hour = static_cast<int>(random() % 24);
    e.minute = static_cast<int>(random() % 60);
    e.second = static_cast<int>(random() % 60);
    e.milli = static_cast<int>(random() % 1000);
    double value;
    ASSERT_NE(
        qzs_compose_date_milli(e.year, e.month, e.day, e.hour, e.minute, e.second, e.milli, &value),
        0);
    ASSERT_EQ(decompose(value), e);
  }
}

// tests/data/date/weekdays.txt comes from Python's datetime (tests/date/gen_weekday_table.py).
TEST(DateCalendar, MatchesPythonsDatetimeForEveryYear) {
  std::ifstream in(QZB_TEST_DATA_DIR "/date/weekdays.txt");
  ASSERT_TRUE(in) << "missing weekday table";
  std::string line;
  int years = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int year;
    long serial;
    std::string weekdays;
    ASSERT_TRUE(fields >> year >> serial >> weekdays) << line;
    double value;
    ASSERT_NE(qzs_compose_date(year, 1, 1, 0, 0, 0, &value), 0);
    ASSERT_EQ(value, static_cast<double>(serial)) << year;
    for (int month = 1; month <= 12; ++month) {
      ASSERT_EQ(qzs_date_weekday(year, month, 1), weekdays[month - 1] - '0')
          << year << '-' << month;
    }
    ++years;
  }
  EXPECT_EQ(years, 9999);
  EXPECT_EQ(qzs_date_weekday(2009, 2, 29), -1);
  EXPECT_EQ(qzs_date_weekday(0, 1, 1), -1);
}

// Replaces the clock for one test with a fixed instant.
class FixedClock {
 public:
  explicit FixedClock(const timespec& now) {
    instant() = now;
    np_os().clock_gettime = [](clockid_t, timespec* time) {
      *time = instant();
      return 0;
    };
  }
  ~FixedClock() { np_os_restore(); }
  static timespec& instant() {
    static timespec value;
    return value;
  }
};

// 1989-02-03 19:05:06.789 UTC.
constexpr timespec kInstant = {602535906, 789999999};

TEST(DateClock, UtcAndLocalTimeFromTheClock) {
  FixedClock clock(kInstant);
  EXPECT_EQ(decompose(qzs_gmtimetoday()), (Elements{1989, 2, 3, 19, 5, 6, 789}));
  const char* saved = std::getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TZ", "EST5EDT", 1);
  EXPECT_EQ(decompose(qzs_timetoday()), (Elements{1989, 2, 3, 14, 5, 6, 789}));
  setenv("TZ", "JST-9", 1);
  EXPECT_EQ(decompose(qzs_timetoday()), (Elements{1989, 2, 4, 4, 5, 6, 789}));
  if (saved != nullptr) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(DateClock, AFailingClockGivesZero) {
  np_os().clock_gettime = [](clockid_t, timespec*) {
    errno = EINVAL;
    return -1;
  };
  EXPECT_EQ(qzs_gmtimetoday(), 0.0);
  EXPECT_EQ(qzs_timetoday(), 0.0);
  np_os_restore();
  EXPECT_GT(qzs_gmtimetoday(), 40000.0);  // after 2009
}

TEST(DateLocale, OrderFollowsTheLocalesDateFormat) {
  const struct {
    const char* locale;
    int order;
  } cases[] = {
      {"C", QZS_DATE_ORDER_MDY},           {"en_US.UTF-8", QZS_DATE_ORDER_MDY},
      {"de_DE.UTF-8", QZS_DATE_ORDER_DMY}, {"en_GB.UTF-8", QZS_DATE_ORDER_DMY},
      {"ja_JP.UTF-8", QZS_DATE_ORDER_YMD}, {"sv_SE.UTF-8", QZS_DATE_ORDER_YMD},
      {"bn_IN.UTF-8", QZS_DATE_ORDER_DMY},  // "%-d/%-m/%y": flags before the letter
  };
  for (const auto& c : cases) {
    LocaleScope scope(c.locale);
    ASSERT_TRUE(scope.ok()) << c.locale << " is not installed";
    EXPECT_EQ(qzs_get_date_format(), c.order) << c.locale;
  }
}

TEST(DateLocale, WideRenderingIsUtf8WhateverTheCharacterSet) {
  char narrow[64];
  char wide[64];
  {
    LocaleScope scope("de_DE");  // ISO-8859-1
    ASSERT_TRUE(scope.ok());
    ASSERT_GT(qzs_date_strftime(narrow, sizeof narrow, "%B", 1989, 3, 3, 0, 0, 0), 0);
    EXPECT_STREQ(narrow, "M\xe4rz");
    ASSERT_GT(qzs_date_wcsftime(wide, sizeof wide, "%B", 1989, 3, 3, 0, 0, 0), 0);
    EXPECT_STREQ(wide, "März");
  }
  LocaleScope scope("ja_JP.UTF-8");
  ASSERT_TRUE(scope.ok());
  EXPECT_EQ(qzs_date_wcsftime(wide, sizeof wide, "%x", 1989, 2, 3, 0, 0, 0),
            static_cast<int>(std::string("1989年02月03日").size()));
  EXPECT_STREQ(wide, "1989年02月03日");
  // A result too long for the buffer is cut before the character that does not fit.
  EXPECT_EQ(qzs_date_wcsftime(wide, 7, "%x", 1989, 2, 3, 0, 0, 0), 4);
  EXPECT_STREQ(wide, "1989");
  EXPECT_EQ(qzs_date_strftime(narrow, 4, "%Y-%m", 1989, 2, 3, 0, 0, 0), 0);
  EXPECT_STREQ(narrow, "");
  // The weekday comes from the calendar, for any year.
  EXPECT_EQ(qzs_date_wcsftime(wide, sizeof wide, "%a", 1850, 7, 4, 0, 0, 0),
            static_cast<int>(std::string("木").size()));
  EXPECT_STREQ(wide, "木");
}

}  // namespace
