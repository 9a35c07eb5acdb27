// qzs_string_to_date on arbitrary text in each date order. Checks that whatever it accepts
// is a valid date-time (or a time alone), and that the ISO text of those elements reads
// back the same in every order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/date/date.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

struct Elements {
  int year, month, day, hour, minute, second;
  bool operator==(const Elements&) const = default;
};

int parse(const char* text, int order, Elements* e) {
  return qzs_string_to_date(text, &e->year, &e->month, &e->day, &e->hour, &e->minute, &e->second,
                            order);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int order = QZS_DATE_ORDER_MDY; order <= QZS_DATE_ORDER_YMD; ++order) {
    Elements e{};
    const int rc = parse(text.c_str(), order, &e);
    check(rc >= QZS_DATE_OK && rc <= QZS_DATE_ERR_RANGE);
    if (rc != QZS_DATE_OK) continue;
    double value;
    check(qzs_compose_date(e.year, e.month, e.day, e.hour, e.minute, e.second, &value) != 0);
    char iso[32];
    if (e.year == 0) {
      check(e.month == 0 && e.day == 0);  // a time alone
      std::snprintf(iso, sizeof iso, "%02d:%02d:%02d", e.hour, e.minute, e.second);
    } else {
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", e.year, e.month, e.day,
                    e.hour, e.minute, e.second);
    }
    for (int other = QZS_DATE_ORDER_MDY; other <= QZS_DATE_ORDER_YMD; ++other) {
      Elements again{};
      check(parse(iso, other, &again) == QZS_DATE_OK);
      check(again == e);
    }
  }
  return 0;
}
