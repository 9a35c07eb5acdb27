// QzbDate: the serial number of the platform's date service with a null flag, and its
// renderings. All calendar arithmetic is the platform's.
#include "qzbase/date.h"

#include <atomic>

#include "platform/date/date.h"
#include "platform/msg/qzmsg13.h"
#include "src/values/date_patterns.h"

namespace {

std::atomic<bool> timeBaseGmt{false};
std::atomic<bool> isoFormat{false};

// Renderings use buffers of this size, so a rendering never exceeds 127 bytes.
constexpr int kBufferSize = 128;

// "YYYY-MM-DD HH:MM:SS" with the year padded to four digits, whatever the locale. This is
// what strftime's "%Y-%m-%d %H:%M:%S" gives for years from 1000, without a call into the
// locale machinery; for earlier years the padding keeps the text readable as a date again.
int isoText(char* out, int year, int month, int day, int hour, int minute, int second) {
  const auto two = [](char* p, int value) {
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
  };
  two(out, year / 100);
  two(out + 2, year % 100);
  out[4] = '-';
  two(out + 5, month);
  out[7] = '-';
  two(out + 8, day);
  out[10] = ' ';
  two(out + 11, hour);
  out[13] = ':';
  two(out + 14, minute);
  out[16] = ':';
  two(out + 17, second);
  out[19] = '\0';
  return 19;
}

}  // namespace

QzbDate::QzbDate(int year, int month, int day, int hour, int minute, int second) {
  assign(year, month, day, hour, minute, second);
}

QzbDate::QzbDate(double serial) {
  assign(serial);
}

QzbDate::QzbDate(const char* text) {
  assign(text);
}

QzbDate& QzbDate::assign(double serial) {
  int year, month, day, hour, minute, second, milliseconds;
  if (qzs_decompose_date_milli(serial, &year, &month, &day, &hour, &minute, &second,
                               &milliseconds) == 0) {
    null_ = true;
    return *this;
  }
  null_ = false;
  qzs_compose_date_milli(year, month, day, hour, minute, second, milliseconds, &value_);
  return *this;
}

QzbDate& QzbDate::assign(const char* text) {
  return assign(text, qzs_get_date_format());
}

QzbDate& QzbDate::assign(const char* text, int dateOrder) {
  int year, month, day, hour, minute, second;
  if (qzs_string_to_date(text, &year, &month, &day, &hour, &minute, &second, dateOrder) !=
      QZS_DATE_OK) {
    null_ = true;
    return *this;
  }
  return assign(year, month, day, hour, minute, second);
}

QzbDate& QzbDate::assign(int year, int month, int day, int hour, int minute, int second) {
  null_ = qzs_compose_date(year, month, day, hour, minute, second, &value_) == 0;
  return *this;
}

void QzbDate::getElements(int* year, int* month, int* day, int* hour, int* minute,
                          int* second) const {
  int elements[6] = {};
  if (!null_) {
    qzs_decompose_date(value_, &elements[0], &elements[1], &elements[2], &elements[3], &elements[4],
                       &elements[5]);
  }
  int* targets[6] = {year, month, day, hour, minute, second};
  for (int i = 0; i < 6; ++i) {
    if (targets[i] != nullptr) *targets[i] = elements[i];
  }
}

int QzbDate::compare(const QzbDate& other) const {
  if (null_) return other.null_ ? 0 : -1;
  if (other.null_) return 1;
  if (value_ < other.value_) return -1;
  return value_ == other.value_ ? 0 : 1;
}

QzbString QzbDate::asString(bool iso) const {
  int year, month, day, hour, minute, second;
  if (null_ || qzs_decompose_date(value_, &year, &month, &day, &hour, &minute, &second) == 0) {
    return QzbString();
  }
  char text[kBufferSize];
  if (!iso && year < 1900) {
    QzbString hard = asStringHard(year, month, day, hour, minute, second);
    if (hard.length() != 0) return hard;
    // A locale without a known pattern falls back to the ISO-like form.
    iso = true;
  }
  if (iso) {
    isoText(text, year, month, day, hour, minute, second);
  } else {
    qzs_date_wcsftime(text, kBufferSize, "%x %X", year, month, day, hour, minute, second);
  }
  return QzbString(text, false);
}

QzbString QzbDate::asStringHard(int year, int month, int day, int hour, int minute,
                                int second) const {
  const QzbDate reference(1989, 2, 3, 19, 5, 6);
  const QzbString rendering = reference.asString(false);
  const char* pattern = qzb_date_pattern_for(rendering.asCstr());
  if (pattern == nullptr) return QzbString();
  char text[kBufferSize];
  int used = qzmsg13_util_printf(text, kBufferSize, pattern, month, day, year, "", "");
  // The time alone: a record of hour, minute and second with every other member 0.
  used +=
      qzs_date_wcsftime(text + used, kBufferSize - used, "%X", 1900, 1, 0, hour, minute, second);
  return QzbString(text, false);
}

int QzbDate::getWeekDay() const {
  int year, month, day;
  if (null_ || qzs_decompose_date(value_, &year, &month, &day, nullptr, nullptr, nullptr) == 0)
    return -1;
  return qzs_date_weekday(year, month, day);
}

QzbDate QzbDate::currentDate() {
  return QzbDate(timeBaseGmt.load(std::memory_order_relaxed) ? qzs_gmtimetoday() : qzs_timetoday());
}

int qzbDateLocaleOrder() {
  return qzs_get_date_format();
}

const char* qzbDateTextProblem(const char* text, int dateOrder) {
  switch (
      qzs_string_to_date(text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, dateOrder)) {
    case QZS_DATE_OK:
      return nullptr;
    case QZS_DATE_ERR_EMPTY:
      return "empty text";
    case QZS_DATE_ERR_RANGE:
      return "no such date or time";
    case QZS_DATE_ERR_ORDER:
      return "unknown date order";
    default:
      return "not a date or time form";
  }
}

bool operator<(const QzbDate& a, const QzbDate& b) {
  return a.compare(b) == -1;
}

bool QzbDateLess::operator()(const QzbDate& a, const QzbDate& b) const {
  return a.compare(b) == -1;
}

void qzbDateSetTimeBaseGmt(bool gmt) {
  timeBaseGmt.store(gmt, std::memory_order_relaxed);
}

bool qzbDateTimeBaseGmt() {
  return timeBaseGmt.load(std::memory_order_relaxed);
}

void qzbDateSetIsoFormat(bool iso) {
  isoFormat.store(iso, std::memory_order_relaxed);
}

bool qzbDateIsoFormat() {
  return isoFormat.load(std::memory_order_relaxed);
}
