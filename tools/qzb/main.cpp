// qzb: the qzbase library's capabilities on the command line.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "command.h"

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

int run(int argc, char** argv) {
  CLI::App app{"qzb: the qzbase library on the command line"};
  app.set_version_flag("--version", std::string("qzb ") + qzbVersion());
  app.require_subcommand(1);
  for (const auto& setup : qzb::commandRegistry()) setup(app);
  CLI11_PARSE(app, argc, argv);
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
  return 1;
}
