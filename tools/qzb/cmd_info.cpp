// qzb info: initialises the library, prints what it runs with, and shuts down.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"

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

qzb::RegisterCommand info([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "info", "Print the library version, message catalogue and memory-pool statistics");
  command->callback([] {
    qzb::exitCode() = qzb::withLibrary([] {
      const QzbString catalogue = qzbMessageCatalogueInUse();
      std::printf("qzbase %s\n", qzbVersion());
      const char* location = std::getenv("ZORVANTE_ERROR_LOCATION");
      std::printf("message catalogue: %s (ZORVANTE_ERROR_LOCATION: %s)\n",
                  catalogue.length() > 0 ? catalogue.asCstr() : "built-in English texts",
                  location != nullptr ? location : "not set");
      std::printf("memory pool: %s\n", poolStatistics().c_str());
      return 0;
    });
  });
});

}  // namespace
