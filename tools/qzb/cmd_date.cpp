// qzb date: reads each text as a date and prints its serial number, its ISO-like and
// locale renderings and its weekday.
#include <qzbase/qzbase.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "json.h"

namespace {

const char* const weekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

struct DateArguments {
  std::vector<std::string> texts;
  std::string order;  // empty: the locale's order
  bool json = false;
};

// The order named on the command line, or the locale's.
int orderCode(const std::string& name) {
  if (name == "mdy") return qzbDateOrderMDY;
  if (name == "dmy") return qzbDateOrderDMY;
  if (name == "ymd") return qzbDateOrderYMD;
  return qzbDateLocaleOrder();
}

// One block per text (or one object of `json`); false (with a message naming the text)
// when it is no date.
bool describe(const std::string& text, int order, qzb::JsonWriter* json) {
  QzbDate date;
  date.assign(text.c_str(), order);
  if (date.isNull()) {
    const char* problem = qzbDateTextProblem(text.c_str(), order);
    std::fprintf(stderr, "qzb date: \"%s\": %s\n", text.c_str(),
                 problem != nullptr ? problem : "not a date or time");
    return false;
  }
  QzbString serial;
  serial.assign(date.asDouble());  // "." as the decimal point in every locale
  if (json != nullptr) {
    json->beginObject()
        .member("text", text)
        .key("serial")
        .number(std::string_view(serial.asCstr()))
        .member("iso", date.asString(true))
        .member("locale", date.asString(false))
        .member("weekday", weekdays[date.getWeekDay()])
        .endObject();
    return true;
  }
  std::printf("%s\n  serial:  %s\n  ISO:     %s\n  locale:  %s\n  weekday: %s\n", text.c_str(),
              serial.asCstr(), date.asString(true).asCstr(), date.asString(false).asCstr(),
              weekdays[date.getWeekDay()]);
  return true;
}

qzb::RegisterCommand command([](CLI::App& app) {
  CLI::App* date =
      app.add_subcommand("date", "Read dates: serial number, ISO and locale renderings, weekday");
  auto arguments = std::make_shared<DateArguments>();
  date->add_option("TEXT", arguments->texts, "Dates, date-times or times")->required();
  date->add_option("--order", arguments->order, "Order of numeric dates (default: the locale's)")
      ->check(CLI::IsMember({"mdy", "dmy", "ymd"}));
  qzb::addJsonFlag(date, &arguments->json);
  date->callback([arguments] {
    // The renderings and the default order follow the user's locale settings.
    std::setlocale(LC_ALL, "");
    qzb::exitCode() = qzb::withLibrary([&] {
      int code = 0;
      qzb::JsonWriter json;
      json.beginArray();
      for (const std::string& text : arguments->texts) {
        if (!describe(text, orderCode(arguments->order), arguments->json ? &json : nullptr))
          code = 1;
      }
      if (arguments->json) json.endArray().print();
      return code;
    });
  });
});

}  // namespace
