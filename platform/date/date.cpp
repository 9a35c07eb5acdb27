// The serial date-time number: proleptic Gregorian days counted from 1899-12-30, with the
// time of day kept as whole milliseconds before it becomes a fraction.
#include "platform/date/date.h"

#include <cmath>
#include <cstdint>

#include "platform/date/date_calendar.h"

namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// The milliseconds since 1899-12-30 00:00 of the first and one past the last instant.
constexpr std::int64_t kFirstMillis = qzs_days_from_civil(1, 1, 1) * kMillisPerDay;
constexpr std::int64_t kEndMillis = qzs_days_from_civil(10000, 1, 1) * kMillisPerDay;

bool validTime(int hour, int minute, int second, int milliseconds) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         milliseconds >= 0 && milliseconds < 1000;
}

template <typename T>
void store(T* target, T value) {
  if (target != nullptr) *target = value;
}

}  // namespace

int qzs_compose_date(int year, int month, int day, int hour, int minute, int second,
                     double* value) {
  return qzs_compose_date_milli(year, month, day, hour, minute, second, 0, value);
}

int qzs_compose_date_milli(int year, int month, int day, int hour, int minute, int second,
                           int milliseconds, double* value) {
  const bool timeAlone = year == 0 && month == 0 && day == 0;
  if (value == nullptr || !(timeAlone || qzs_valid_civil(year, month, day)) ||
      !validTime(hour, minute, second, milliseconds)) {
    return 0;
  }
  const std::int64_t days = timeAlone ? 0 : qzs_days_from_civil(year, month, day);
  const std::int64_t millis =
      days * kMillisPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + milliseconds;
  // Both operands are exact, so the one rounding of the division is the only one, and
  // decomposing recovers the very millisecond.
  *value = static_cast<double>(millis) / static_cast<double>(kMillisPerDay);
  return 1;
}

int qzs_decompose_date(double value, int* year, int* month, int* day, int* hour, int* minute,
                       int* second) {
  return qzs_decompose_date_milli(value, year, month, day, hour, minute, second, nullptr);
}

int qzs_decompose_date_milli(double value, int* year, int* month, int* day, int* hour, int* minute,
                             int* second, int* milliseconds) {
  if (!std::isfinite(value)) return 0;
  const double rounded = std::nearbyint(value * static_cast<double>(kMillisPerDay));
  if (!(rounded >= static_cast<double>(kFirstMillis) && rounded < static_cast<double>(kEndMillis)))
    return 0;
  const auto millis = static_cast<std::int64_t>(rounded);
  std::int64_t days = millis / kMillisPerDay;
  std::int64_t rest = millis % kMillisPerDay;
  if (rest < 0) {
    rest += kMillisPerDay;
    --days;
  }
  const QzsCivil civil = qzs_civil_from_days(days);
  const int ofDay = static_cast<int>(rest);
  store(year, civil.year);
  store(month, civil.month);
  store(day, civil.day);
  store(hour, ofDay / 3600000);
  store(minute, ofDay / 60000 % 60);
  store(second, ofDay / 1000 % 60);
  store(milliseconds, ofDay % 1000);
  return 1;
}

int qzs_date_weekday(int year, int month, int day) {
  if (!qzs_valid_civil(year, month, day)) return -1;
  return qzs_weekday_from_days(qzs_days_from_civil(year, month, day));
}
