// QzbDate: null state, order, the serial number's normalisation, renderings under real
// locales (with the pattern table before 1900), weekdays and the present instant.
#include "qzbase/date.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "library_fixture.h"
#include "platform/date/date.h"
#include "platform/os/os.h"
#include "src/values/date_patterns.h"
#include "test_support.h"

namespace {

class DateTest : public LibraryTest {
 protected:
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    np_os_restore();
    qzbDateSetTimeBaseGmt(false);
    LibraryTest::TearDown();
  }
  static void useLocale(const char* name) {
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " is not installed";
  }
};

TEST_F(DateTest, DefaultIsNull) {
  const QzbDate date;
  EXPECT_TRUE(date.isNull());
  EXPECT_TRUE(date.asString(true).isNull());
  EXPECT_TRUE(date.asString(false).isNull());
  EXPECT_EQ(date.getWeekDay(), -1);
  EXPECT_EQ(date.asDouble(), 0.0);
  int elements[6] = {9, 9, 9, 9, 9, 9};
  date.getElements(&elements[0], &elements[1], &elements[2], &elements[3], &elements[4],
                   &elements[5]);
  for (int e : elements) EXPECT_EQ(e, 0);
}

TEST_F(DateTest, ElementsThatDoNotComposeMakeItNull) {
  QzbDate date(2009, 2, 30, 0, 0, 0);
  EXPECT_TRUE(date.isNull());
  date.assign(2009, 2, 28, 23, 59, 59);
  EXPECT_FALSE(date.isNull());
  int year = 0, day = 0, second = 0;
  date.getElements(&year, nullptr, &day, nullptr, nullptr, &second);
  EXPECT_EQ(year, 2009);
  EXPECT_EQ(day, 28);
  EXPECT_EQ(second, 59);
  date.assign(2009, 13, 1, 0, 0, 0);
  EXPECT_TRUE(date.isNull());
}

TEST_F(DateTest, CompareWithNullFirst) {
  const QzbDate null1;
  QzbDate null2(1989, 2, 3, 0, 0, 0);
  null2.setNull();
  const QzbDate early(1850, 7, 4, 8, 9, 10);
  const QzbDate late(1989, 2, 3, 19, 5, 6);
  const QzbDate lateToo(1989, 2, 3, 19, 5, 6);
  EXPECT_EQ(null1.compare(null2), 0);  // whatever their numbers
  EXPECT_EQ(null1.compare(early), -1);
  EXPECT_EQ(early.compare(null1), 1);
  EXPECT_EQ(early.compare(late), -1);
  EXPECT_EQ(late.compare(early), 1);
  EXPECT_EQ(late.compare(lateToo), 0);
  const QzbDate* dates[] = {&null1, &null2, &early, &late, &lateToo};
  for (const QzbDate* a : dates) {
    for (const QzbDate* b : dates) {
      EXPECT_EQ(*a < *b, a->compare(*b) == -1);
      EXPECT_EQ(QzbDateLess()(*a, *b), a->compare(*b) == -1);
    }
  }
  std::set<QzbDate, QzbDateLess> sorted = {late, null1, early, lateToo, null2};
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_TRUE(sorted.begin()->isNull());
  EXPECT_EQ(sorted.rbegin()->compare(late), 0);
}

TEST_F(DateTest, SetNullKeepsTheNumber) {
  QzbDate date(1989, 2, 3, 19, 5, 6);
  const double value = date.asDouble();
  date.setNull();
  EXPECT_TRUE(date.isNull());
  EXPECT_EQ(date.asDouble(), value);
  EXPECT_EQ(date.compare(QzbDate()), 0);
  EXPECT_TRUE(date.asString(true).isNull());
}

TEST_F(DateTest, SerialNumbersAreNormalisedToTheMillisecond) {
  double exact;
  ASSERT_NE(qzs_compose_date_milli(1989, 2, 3, 19, 5, 6, 250, &exact), 0);
  const QzbDate date(exact + 1e-11);  // about a microsecond more
  EXPECT_FALSE(date.isNull());
  EXPECT_EQ(date.asDouble(), exact);
  EXPECT_EQ(textOf(date.asString(true)), "1989-02-03 19:05:06");
  QzbDate copy = date;
  EXPECT_EQ(copy.compare(date), 0);
  // A number outside the years makes it null and leaves the number.
  copy.assign(std::nan(""));
  EXPECT_TRUE(copy.isNull());
  EXPECT_EQ(copy.asDouble(), exact);
  EXPECT_TRUE(QzbDate(3e6).isNull());
  EXPECT_FALSE(QzbDate(-693593.0).isNull());
  EXPECT_EQ(QzbDate(0.5).getWeekDay(), 6);  // 1899-12-30 was a Saturday
}

TEST_F(DateTest, TextIsReadInTheLocalesOrder) {
  QzbDate date("03.02.1989 19:05:06");  // the C locale reads month first
  EXPECT_EQ(textOf(date.asString(true)), "1989-03-02 19:05:06");
  useLocale("de_DE.UTF-8");
  date.assign("03.02.1989 19:05:06");
  EXPECT_EQ(textOf(date.asString(true)), "1989-02-03 19:05:06");
  date.assign("03.02.1989", qzbDateOrderMDY);
  EXPECT_EQ(textOf(date.asString(true)), "1989-03-02 00:00:00");
  EXPECT_TRUE(date.assign("1989-02-03", 7).isNull());
  EXPECT_TRUE(date.assign("30.02.1989").isNull());
  EXPECT_TRUE(date.assign(static_cast<const char*>(nullptr)).isNull());
  EXPECT_EQ(textOf(QzbDate("19:05").asString(true)), "1899-12-30 19:05:00");
  EXPECT_EQ(QzbDate("19:05").asDouble(), (19 * 60 + 5) / 1440.0);
}

TEST_F(DateTest, IsoRendering) {
  EXPECT_EQ(textOf(QzbDate(1989, 2, 3, 19, 5, 6).asString(true)), "1989-02-03 19:05:06");
  EXPECT_EQ(textOf(QzbDate(1, 1, 1, 0, 0, 0).asString(true)), "0001-01-01 00:00:00");
  EXPECT_EQ(textOf(QzbDate(9999, 12, 31, 23, 59, 59).asString(true)), "9999-12-31 23:59:59");
  // The same in any locale, and it reads back as the same date.
  useLocale("ja_JP.UTF-8");
  const QzbDate early(89, 7, 4, 8, 9, 10);
  EXPECT_EQ(textOf(early.asString(true)), "0089-07-04 08:09:10");
  EXPECT_EQ(QzbDate(early.asString(true).asCstr()).compare(early), 0);
}

// The locale's rendering from 1900 on, and the pattern table (or the ISO-like form) before.
TEST_F(DateTest, LocaleRenderings) {
  const struct {
    const char* locale;
    const char* modern;  // 1989-02-03 19:05:06
    const char* early;   // 1850-07-04 08:09:10
  } cases[] = {
      {"C", "02/03/89 19:05:06", "07/04/1850 08:09:10"},  // row 5, the year in full
      {"de_DE.UTF-8", "03.02.1989 19:05:06", "04.07.1850 08:09:10"},
      {"en_GB.UTF-8", "03/02/89 19:05:06", "04/07/1850 08:09:10"},
      {"nl_NL.UTF-8", "03-02-89 19:05:06", "04-07-1850 08:09:10"},
      {"sv_SE.UTF-8", "1989-02-03 19:05:06", "1850-07-04 08:09:10"},
      // Renderings that no row knows: the ISO-like form.
      {"en_US.UTF-8", "02/03/1989 07:05:06 PM", "1850-07-04 08:09:10"},
      {"ja_JP.UTF-8", "1989年02月03日 19時05分06秒", "1850-07-04 08:09:10"},
      {"fi_FI.UTF-8", "03.02.1989 19.05.06", "1850-07-04 08:09:10"},
  };
  const QzbDate modern(1989, 2, 3, 19, 5, 6);
  const QzbDate early(1850, 7, 4, 8, 9, 10);
  for (const auto& c : cases) {
    useLocale(c.locale);
    EXPECT_EQ(textOf(modern.asString(false)), c.modern) << c.locale;
    EXPECT_EQ(textOf(early.asString(false)), c.early) << c.locale;
  }
  useLocale("C");
  EXPECT_EQ(textOf(QzbDate(1899, 12, 31, 23, 59, 59).asString(false)), "12/31/1899 23:59:59");
  EXPECT_EQ(textOf(QzbDate(1900, 1, 1, 0, 0, 0).asString(false)), "01/01/00 00:00:00");
}

TEST_F(DateTest, PatternTableIsSortedAndEveryRowIsFound) {
  for (int row = 0; row < 24; ++row) {
    if (row > 0) {
      EXPECT_LT(std::string(qzbDatePatterns[row - 1].reference),
                std::string(qzbDatePatterns[row].reference));
    }
    EXPECT_EQ(qzb_date_pattern_for(qzbDatePatterns[row].reference), qzbDatePatterns[row].pattern);
  }
  EXPECT_EQ(qzb_date_pattern_for(""), nullptr);
  EXPECT_EQ(qzb_date_pattern_for("02/03/89 19:05:07"), nullptr);
  EXPECT_EQ(qzb_date_pattern_for("\xff"), nullptr);
}

// tests/data/date/weekdays.txt comes from Python's datetime (tests/date/gen_weekday_table.py).
TEST_F(DateTest, WeekdayOfEveryYear) {
  std::ifstream in(QZB_TEST_DATA_DIR "/date/weekdays.txt");
  ASSERT_TRUE(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line[0] == '#') continue;
    std::istringstream fields(line);
    int year;
    long serial;
    std::string weekdays;
    ASSERT_TRUE(fields >> year >> serial >> weekdays);
    for (int month = 1; month <= 12; ++month) {
      ASSERT_EQ(QzbDate(year, month, 1, 12, 0, 0).getWeekDay(), weekdays[month - 1] - '0')
          << year << '-' << month;
    }
  }
}

TEST_F(DateTest, CurrentDateFollowsTheTimeBase) {
  np_os().clock_gettime = [](clockid_t, timespec* now) {
    *now = {602535906, 500000000};  // 1989-02-03 19:05:06.5 UTC
    return 0;
  };
  qzbDateSetTimeBaseGmt(true);
  EXPECT_TRUE(qzbDateTimeBaseGmt());
  const QzbDate utc = QzbDate::currentDate();
  EXPECT_EQ(textOf(utc.asString(true)), "1989-02-03 19:05:06");
  double expected;
  qzs_compose_date_milli(1989, 2, 3, 19, 5, 6, 500, &expected);
  EXPECT_EQ(utc.asDouble(), expected);
  qzbDateSetTimeBaseGmt(false);
  const QzbDate local = QzbDate::currentDate();
  EXPECT_EQ(local.asDouble(), qzs_timetoday());
}

TEST_F(DateTest, IsoSwitch) {
  EXPECT_FALSE(qzbDateIsoFormat());
  qzbDateSetIsoFormat(true);
  EXPECT_TRUE(qzbDateIsoFormat());
  qzbDateSetIsoFormat(false);
  EXPECT_FALSE(qzbDateIsoFormat());
}

}  // namespace
