// The date services that ask the system: the clock, the local time zone and the locale's
// date format and time formatting.
#include <langinfo.h>
#include <time.h>

#include <cstdint>
#include <cwchar>

#include "platform/date/date.h"
#include "platform/date/date_calendar.h"
#include "platform/os/os.h"

namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// The serial number of the clock's instant, in UTC or moved into the local time zone; the
// milliseconds are those already begun.
double serialOfClock(bool local) {
  struct timespec now {};
  if (np_os().clock_gettime(CLOCK_REALTIME, &now) != 0) return 0.0;
  std::int64_t seconds = now.tv_sec;
  if (local) {
    struct tm parts {};
    const time_t clock = now.tv_sec;
    tzset();  // localtime_r alone need not notice a changed TZ
    if (localtime_r(&clock, &parts) == nullptr) return 0.0;
    seconds += parts.tm_gmtoff;
  }
  const std::int64_t millis = (seconds + kQzsUnixEpochDay * 86400) * 1000 + now.tv_nsec / 1000000;
  return static_cast<double>(millis) / static_cast<double>(kMillisPerDay);
}

// A tm record of the elements; weekday and day of the year only for a valid date.
struct tm recordOf(int year, int month, int day, int hour, int minute, int second) {
  struct tm record {};
  record.tm_sec = second;
  record.tm_min = minute;
  record.tm_hour = hour;
  record.tm_mday = day;
  record.tm_mon = month - 1;
  record.tm_year = year - 1900;
  if (qzs_valid_civil(year, month, day)) {
    const std::int64_t dayNumber = qzs_days_from_civil(year, month, day);
    record.tm_wday = qzs_weekday_from_days(dayNumber);
    record.tm_yday = static_cast<int>(dayNumber - qzs_days_from_civil(year, 1, 1));
  }
  return record;
}

// Writes the UTF-8 bytes of one code point (U+FFFD for one that is none) when they fit in
// `room`; returns their count, 0 when they do not fit.
int putUtf8(char32_t c, char* out, int room) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  const int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  if (bytes > room) return 0;
  if (bytes == 1) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  static constexpr unsigned char kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = bytes - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<char>(kLead[bytes] | c);
  return bytes;
}

}  // namespace

double qzs_timetoday() {
  return serialOfClock(true);
}

double qzs_gmtimetoday() {
  return serialOfClock(false);
}

int qzs_get_date_format() {
  // The first of the day, month and year conversions in the locale's date format decides.
  const char* format = nl_langinfo(D_FMT);
  if (format == nullptr) return QZS_DATE_ORDER_MDY;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    // Flags, a width and the E and O modifiers come before the conversion letter.
    while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' ||
           (*p >= '1' && *p <= '9') || *p == 'E' || *p == 'O') {
      ++p;
    }
    switch (*p) {
      case 'd':
      case 'e':
        return QZS_DATE_ORDER_DMY;
      case 'm':
      case 'b':
      case 'B':
      case 'h':
      case 'D':
        return QZS_DATE_ORDER_MDY;
      case 'y':
      case 'Y':
      case 'C':
      case 'G':
      case 'g':
      case 'F':
        return QZS_DATE_ORDER_YMD;
      case '\0':
        return QZS_DATE_ORDER_MDY;
      default:
        break;
    }
  }
  return QZS_DATE_ORDER_MDY;
}

int qzs_date_strftime(char* buffer, int size, const char* pattern, int year, int month, int day,
                      int hour, int minute, int second) {
  if (buffer == nullptr || size <= 0) return 0;
  const struct tm record = recordOf(year, month, day, hour, minute, second);
  const size_t written = strftime(buffer, static_cast<size_t>(size), pattern, &record);
  if (written == 0) buffer[0] = '\0';
  return static_cast<int>(written);
}

int qzs_date_wcsftime(char* buffer, int size, const char* pattern, int year, int month, int day,
                      int hour, int minute, int second) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  constexpr int kWide = 128;
  wchar_t widePattern[kWide];
  int length = 0;
  for (; pattern[length] != '\0'; ++length) {
    if (length == kWide - 1) return 0;
    widePattern[length] = static_cast<unsigned char>(pattern[length]);
  }
  widePattern[length] = L'\0';
  const struct tm record = recordOf(year, month, day, hour, minute, second);
  wchar_t wide[kWide];
  const size_t count = wcsftime(wide, kWide, widePattern, &record);
  int used = 0;
  for (size_t i = 0; i < count; ++i) {
    const int bytes = putUtf8(static_cast<char32_t>(wide[i]), buffer + used, size - 1 - used);
    if (bytes == 0) break;
    used += bytes;
  }
  buffer[used] = '\0';
  return used;
}
