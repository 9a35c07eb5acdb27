// Dates and variants: a date from its elements and from text, its weekday and ISO form,
// and QzbDatavar values of each type converted and compared.
#include <qzbase/qzbase.h>

#include <cstdio>

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  static const char* const kWeekDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  const QzbDate launch(1989, 2, 3, 19, 5, 6);
  std::printf("%s is a %s, serial %.6f\n", launch.asString(true).asCstr(),
              kWeekDays[launch.getWeekDay()], launch.asDouble());
  QzbDate parsed;
  parsed.assign("03/02/1989 19:05:06", qzbDateOrderDMY);
  std::printf("day-month-year text gives the same date: %s\n",
              parsed.compare(launch) == 0 ? "yes" : "no");
  QzbDate impossible;
  impossible.assign("2023-02-29");
  std::printf("2023-02-29 is null: %s\n", impossible.isNull() ? "yes" : "no");

  qzbDateSetIsoFormat(true);  // variants render dates in the ISO form
  QzbDatavar values[4];
  values[0].assign(42);
  QzbReal price;
  price.assign("19.99");
  values[1].assign(price);
  values[2].assign(launch);
  QzbString text;
  text.assign("yes");
  values[3].assign(text);
  for (const QzbDatavar& value : values) {
    bool failed = false;
    const bool flag = value.asBool(&failed);
    std::printf("%-8s %-20s as boolean: %s\n", qzbTypeToString(value.type()),
                value.asString().asCstr(), failed ? "(none)" : flag ? "true" : "false");
  }
  QzbDatavar more;
  more.assign(43);
  std::printf("42 < 43: %s\n", values[0].compare(more) < 0 ? "yes" : "no");
  qzbShutdown();
  return 0;
}
