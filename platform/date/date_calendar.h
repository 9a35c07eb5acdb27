// Proleptic Gregorian calendar arithmetic on day numbers counted from 1899-12-30 (day 0),
// shared by the date services. Valid for years 1 to 9999 (and well beyond).
#pragma once

#include <cstdint>

struct QzsCivil {
  int year;
  int month;
  int day;
};

constexpr bool qzs_leap_year(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int qzs_month_length(int year, int month) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && qzs_leap_year(year) ? 29 : kLengths[month - 1];
}

constexpr bool qzs_valid_civil(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= qzs_month_length(year, month);
}

// Days from 1970-01-01 to 1899-12-30.
constexpr std::int64_t kQzsUnixEpochDay = 25569;

// The day number of a date, by eras of 400 years counted from 1 March (so that the leap
// day falls at the end of a year of the count).
constexpr std::int64_t qzs_days_from_civil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468 + kQzsUnixEpochDay;
}

constexpr QzsCivil qzs_civil_from_days(std::int64_t dayNumber) {
  const std::int64_t z = dayNumber - kQzsUnixEpochDay + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

// 0 (Sunday) to 6 (Saturday); day 0, 1899-12-30, was a Saturday.
constexpr int qzs_weekday_from_days(std::int64_t dayNumber) {
  const std::int64_t w = (dayNumber + 6) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

static_assert(qzs_days_from_civil(1899, 12, 30) == 0);
static_assert(qzs_days_from_civil(1989, 2, 3) == 32542);
static_assert(qzs_civil_from_days(32542).year == 1989);
