// qzb options: runs the start-up sequence and prints the effective options, secrets masked
// as in the log.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "input.h"
#include "json.h"

namespace {

qzb::RegisterCommand options([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "options", "Run the start-up sequence and print the effective options (secrets masked)");
  auto sources = std::make_shared<qzb::StartupSources>();
  auto pairs = std::make_shared<std::vector<std::string>>();
  auto json = std::make_shared<bool>(false);
  command->add_option("--home", sources->home, "The product home (default: QZEXEC_HOME)");
  command->add_option("--user-path", sources->userPath, "The user's configuration directory");
  command->add_option("--config", sources->files, "A further option file (repeatable)");
  command->add_option("--option", *pairs, "A command option KEY=VALUE (repeatable)");
  qzb::addJsonFlag(command, json.get());
  command->callback([sources, pairs, json] {
    for (const std::string& pair : *pairs) {
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos) {
        std::fprintf(stderr, "qzb options: '%s' is not KEY=VALUE\n", pair.c_str());
        qzb::exitCode() = qzb::kExitUsage;
        return;
      }
      sources->options.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    // A file named on the command line must be there to be read; start-up itself would
    // only log that it was not (or block on a FIFO).
    for (const std::string& file : sources->files) {
      if (!qzb::checkInput("options", file)) {
        qzb::exitCode() = qzb::kExitFailure;
        return;
      }
    }
    qzb::exitCode() = qzb::withStartup(*sources, [&] {
      QzbConfigOptions* options = qzbGetConfigOptions(QzbString());
      QzbString key;
      QzbString value;
      // JSON: one member a key, in the order of the options.
      qzb::JsonWriter document;
      document.beginObject();
      for (int i = 0; options->getOptionAt(i, &key, &value); ++i) {
        const QzbString shown = qzbMaskOptionValue(key, value);
        if (*json)
          document.member(key.asCstr(), shown);
        else
          std::printf("%s=%s\n", key.asCstr(), shown.asCstr());
      }
      if (*json) document.endObject().print();
      return 0;
    });
  });
});

}  // namespace
