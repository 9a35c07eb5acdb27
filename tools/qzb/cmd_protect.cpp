// qzb protect, qzb unprotect and qzb key init: protected strings on the command line.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "command.h"

namespace {

// The text from the command line, or else all of standard input without its last line end.
std::string textOrInput(const std::string* given) {
  if (given != nullptr) return *given;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, got);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

void addTransform(CLI::App& app, const char* name, const char* help, bool protect) {
  CLI::App* command = app.add_subcommand(name, help);
  auto text = std::make_shared<std::string>();
  CLI::Option* option = command->add_option("TEXT", *text, "The text (default: standard input)");
  command->callback([=] {
    qzb::exitCode() = qzb::withLibrary([&] {
      QzbString reason;
      if (!qzbProtectionKeyUsable(&reason)) {
        std::fprintf(stderr, "qzb %s: %s\n", name, reason.asCstr());
        return 1;
      }
      const std::string input = textOrInput(option->count() > 0 ? text.get() : nullptr);
      const QzbString value(input.c_str(), true);
      const QzbString result = protect ? qzbEncryptString(value) : qzbDecryptString(value);
      if (result.isNull()) {
        std::fprintf(stderr,
                     protect ? "qzb %s: the text could not be protected\n"
                             : "qzb %s: the text is not a protected text of this key, or it "
                               "was altered or cut short\n",
                     name);
        return 1;
      }
      std::printf("%s\n", result.asCstr());
      return 0;
    });
  });
}

qzb::RegisterCommand protect([](CLI::App& app) {
  addTransform(app, "protect", "Print the protected form of TEXT (or of standard input)", true);
  addTransform(app, "unprotect", "Print the plain form of a protected TEXT (or of standard input)",
               false);
});

qzb::RegisterCommand key([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("key", "Manage the key of protected strings");
  command->require_subcommand(1);
  CLI::App* init = command->add_subcommand(
      "init", "Create the key file (QZB_KEY_FILE, or etc/protect.key under QZEXEC_HOME)");
  init->callback([] {
    qzb::exitCode() = qzb::withLibrary([] {
      const QzbString path = qzbProtectionKeyPath();
      QzbString reason;
      if (path.length() == 0) {
        std::fprintf(stderr,
                     "qzb key init: set QZB_KEY_FILE or QZEXEC_HOME to say where the key goes\n");
        return 1;
      }
      if (!qzbCreateProtectionKey(path, &reason)) {
        std::fprintf(stderr, "qzb key init: %s\n", reason.asCstr());
        return 1;
      }
      std::printf("%s\n", path.asCstr());
      return 0;
    });
  });
});

}  // namespace
