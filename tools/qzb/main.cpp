// qzb: the qzbase library's capabilities on the command line.
#include <qzbase/qzbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "command.h"
#include "generate.h"

namespace qzb {

std::vector<CommandSetup>& commandRegistry() {
  static std::vector<CommandSetup> registry;
  return registry;
}

bool standardErrorIsTerminal() {
  std::error_code ec;
  const std::string target = std::filesystem::read_symlink("/proc/self/fd/2", ec).string();
  return !ec && (target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0);
}

int& exitCode() {
  static int code = 0;
  return code;
}

namespace {

// Brackets the library's initialisation and shutdown.
class Library {
 public:
  Library() {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const char* error = nullptr;
    ready_ = qzbInitialize(self.c_str(), &error) == 0;
    if (!ready_) std::fprintf(stderr, "qzb: library initialisation failed: %s\n", error);
  }
  ~Library() {
    if (ready_) qzbShutdown();
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace

int withLibrary(const std::function<int()>& body) {
  Library library;
  if (!library.ready()) return 1;
  // With a product home, the verbs run configured, with the home's message catalogue; a
  // start-up that fails leaves the built-in texts in use.
  const char* home = std::getenv("QZEXEC_HOME");
  const char* error = nullptr;
  if (home != nullptr && home[0] != '\0' && qzbStartup(&error, 0) != 0) {
    std::fprintf(stderr, "qzb: start-up failed, the built-in messages are used: %s\n", error);
  }
  return body();
}

int withStartup(const StartupSources& sources, const std::function<int()>& body) {
  if (!sources.home.empty()) setenv("QZEXEC_HOME", sources.home.c_str(), 1);
  Library library;
  if (!library.ready()) return 1;
  int status = 0;
  if (!sources.userPath.empty()) qzbStartupSetUserPath(sources.userPath.c_str());
  for (const std::string& file : sources.files) qzbStartupAddConfigFile(file.c_str(), &status);
  for (const auto& [key, value] : sources.options) {
    qzbStartupAddOption(key.c_str(), value.c_str(), &status);
  }
  const char* error = nullptr;
  if (qzbStartup(&error, 0) != 0) {
    std::fprintf(stderr, "qzb: start-up failed: %s\n", error);
    return 1;
  }
  return body();
}

}  // namespace qzb

namespace {

const char* const exitCodes =
    "Exit status, the same for every verb: 0 when the work succeeded, 1 when it failed, 2 for\n"
    "a usage error (an unknown verb or option, a missing or malformed value).";

// The verbs that `app` offers, as "a, b, c"; hidden ones are left out.
std::string verbList(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* verb :
       app.get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); })) {
    names.push_back(verb->get_name());
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

std::string unknownVerb(const CLI::App& at, const std::string& word) {
  const std::string verbs = verbList(at);
  return "unknown verb '" + word + "'" + (verbs.empty() ? "" : " (the verbs: " + verbs + ")");
}

// Prints "NAME: MESSAGE" with where to find help; the usage exit code.
int reportUsage(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nRun '%s --help' for more information.\n", name.c_str(),
               message.c_str(), name.c_str());
  return qzb::kExitUsage;
}

// Says what is wrong with the command line, naming the verb it got to (and an unknown
// word where a verb was expected); the usage exit code.
int usageError(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* at = &app;
  std::string name = "qzb";
  while (!at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    name += " " + at->get_name();
  }
  std::string message = error.what();
  const std::string verbs = verbList(*at);
  const std::vector<std::string> left = at->remaining();
  // A word left over where a verb or an option was expected is what went wrong.
  const bool missing = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  const bool extra = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  const std::string word = left.empty() || left.front() == "--" ? "" : left.front();
  if ((missing || extra) && word.size() > 1 && word[0] == '-') {
    message = "unknown option '" + word + "'";
  } else if ((missing || extra) && !verbs.empty() && !word.empty()) {
    message = unknownVerb(*at, word);
  } else if (missing && !verbs.empty()) {
    message = "a verb is needed: " + verbs;
  }
  return reportUsage(name, message);
}

// Each option takes one value (repeated for more), so that an option before "--" does not
// swallow the "--" and everything after it stays the program's own words.
void oneValuePerOption(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) {
    if (!option->get_positional()) option->allow_extra_args(false);
  }
  for (CLI::App* verb : app.get_subcommands([](const CLI::App*) { return true; })) {
    oneValuePerOption(*verb);
  }
}

// qzb help [VERB...]: the help that VERB --help prints.
void addHelpVerb(CLI::App& app) {
  CLI::App* help = app.add_subcommand("help", "Print the help of VERB, as 'qzb VERB --help' does");
  auto words = std::make_shared<std::vector<std::string>>();
  help->add_option("VERB", *words, "A verb, and a verb of that (as in: help template render)");
  help->callback([&app, words] {
    const CLI::App* at = &app;
    std::string name = app.get_name();
    for (const std::string& word : *words) {
      const std::vector<const CLI::App*> found = at->get_subcommands([&](const CLI::App* verb) {
        return verb->get_name() == word && verb->get_name() != "help";
      });
      if (found.empty()) {
        qzb::exitCode() = reportUsage(name, unknownVerb(*at, word));
        return;
      }
      at = found.front();
      name += " " + at->get_name();
    }
    // The formatter itself: help() would show the help verb, the one selected.
    std::fputs(at->get_formatter()->make_help(at, name, CLI::AppFormatMode::Normal).c_str(),
               stdout);
  });
}

int run(int argc, char** argv) {
  CLI::App app{"qzb: the qzbase library on the command line", "qzb"};
  app.set_version_flag("--version", std::string("qzb ") + qzbVersion());
  app.require_subcommand(1);
  app.footer(exitCodes);
  for (const auto& setup : qzb::commandRegistry()) setup(app);
  addHelpVerb(app);
  // Hidden: what the build installs beside the tool, made from the verbs registered above.
  app.add_flag_callback("--bash-completion",
                        [&app] {
                          std::fputs(qzb::bashCompletion(app).c_str(), stdout);
                          throw CLI::Success();
                        })
      ->group("");
  app.add_flag_callback(
         "--manual-page",
         [&app] {
           std::fputs(qzb::manualPage(app, std::string("qzb ") + qzbVersion(), exitCodes).c_str(),
                      stdout);
           throw CLI::Success();
         })
      ->group("");
  oneValuePerOption(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    return usageError(app, error);
  }
  return qzb::exitCode();
}

}  // namespace

int main(int argc, char** argv) {
  // The last resort: no verb ends by an exception, whatever went wrong.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qzb: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "qzb: an unexpected failure\n");
  }
  return qzb::kExitFailure;
}
