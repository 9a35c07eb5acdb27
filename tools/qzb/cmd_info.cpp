// qzb info: initialises the library, prints what it runs with, and shuts down.
#include <qzbase/qzbase.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "command.h"
#include "json.h"

namespace {

// The pool's statistics with a colon after every class name ("Small" has none in the
// library's text).
std::string poolStatistics() {
  std::string text = QzbMemPool::getStats();
  const std::string bare = "Small ";
  if (const std::size_t at = text.find(bare); at != std::string::npos)
    text.replace(at, bare.size(), "Small: ");
  return text;
}

// The statistics as JSON members: "Tiny: 1 Small: 1 ..." gives "tiny": 1, "small": 1, ...
void poolMembers(const std::string& statistics, qzb::JsonWriter& json) {
  std::istringstream words(statistics);
  std::string name;
  long long count = 0;
  while (words >> name >> count) {
    if (!name.empty() && name.back() == ':') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    json.member(name, count);
  }
}

qzb::RegisterCommand info([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "info", "Print the library version, message catalogue and memory-pool statistics");
  auto json = std::make_shared<bool>(false);
  qzb::addJsonFlag(command, json.get());
  command->callback([json] {
    qzb::exitCode() = qzb::withLibrary([&] {
      const QzbString catalogue = qzbMessageCatalogueInUse();
      const char* location = std::getenv("ZORVANTE_ERROR_LOCATION");
      if (*json) {
        qzb::JsonWriter document;
        document.beginObject().member("version", qzbVersion()).key("message_catalogue");
        if (catalogue.length() > 0)
          document.text(catalogue);
        else
          document.null();
        document.key("error_location");
        if (location != nullptr)
          document.text(location);
        else
          document.null();
        document.key("memory_pool").beginObject();
        poolMembers(poolStatistics(), document);
        document.endObject().endObject().print();
        return 0;
      }
      std::printf("qzbase %s\n", qzbVersion());
      std::printf("message catalogue: %s (ZORVANTE_ERROR_LOCATION: %s)\n",
                  catalogue.length() > 0 ? catalogue.asCstr() : "built-in English texts",
                  location != nullptr ? location : "not set");
      std::printf("memory pool: %s\n", poolStatistics().c_str());
      return 0;
    });
  });
});

}  // namespace
