// Start-up: the registrations a program makes before qzbStartup, the start-up sequence, the
// effective-options listing and the dependency module.
#include "qzbase/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/bb/lock_hold.h"
#include "platform/fio/fio_file.h"
#include "platform/log/qzlog.h"
#include "platform/msg/qzmsg13.h"
#include "platform/sys/dso.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "qzbase/date.h"
#include "qzbase/directory.h"
#include "src/core/message_ids.h"
#include "src/core/no_throw.h"
#include "src/frame/install_location.h"
#include "src/frame/lifecycle_internal.h"
#include "src/frame/startup_internal.h"

namespace {

constexpr const char* kSource = "src/qzbstartup";
constexpr int kPathSize = 260;
constexpr int kErrorSize = 2048;

char userPath[kPathSize];
char errorText[kErrorSize];

np_dso_handle dependencyModule = nullptr;
using DependencyEntry = int (*)(void*);
DependencyEntry dependencyEnd = nullptr;

qzLogger* baseLogger() {
  return qzlogGetLogger("QZ.Base");
}

void setError(const char* text) {
  qzmsg13_util_printf(errorText, kErrorSize, "%s", text);
}

QzbString text(const char* value) {
  return QzbString(value, false);
}

QzbString option(QzbConfigOptions* options, const char* key) {
  QzbString value;
  options->getOption(text(key), &value);
  return value;
}

bool hasOption(QzbConfigOptions* options, const char* key) {
  QzbString value;
  return options->getOption(text(key), &value);
}

void setOption(QzbConfigOptions* options, const char* key, const QzbString& value) {
  options->setOption(text(key), value);
}

QzbString join(const QzbString& directory, const char* name) {
  return qzbConcatPath(directory, text(name));
}

bool endsWithBin(const QzbString& path) {
  const unsigned int length = path.length();
  if (length <= 4) return false;
  const QzbString tail = path.right(4);
  const char separator = tail.asCstr()[0];
  return (separator == '/' || separator == '\\') &&
         tail.mid(1, -1).compare(text("bin"), false) == 0;
}

// The default library directory: the executable directory, or its parent when that is a
// "bin" directory, joined with "lib".
QzbString libraryPath(QzbString executablePath) {
  const unsigned int length = executablePath.length();
  if (length > 0) {
    const char last = executablePath.asCstr()[executablePath.cStrSize() - 2];
    if (last == '/' || last == '\\') executablePath.truncate(length - 1);
  }
  if (endsWithBin(executablePath)) executablePath = qzbParsePath(executablePath, nullptr);
  return join(executablePath, "lib");
}

// The default catalogue: the home's "share/msg", or the catalogue installed with the library
// when the home has none.
QzbString defaultMessagePath(const QzbString& home) {
  const QzbString own = join(join(home, "share"), "msg");
  np_fio_status status{};
  if (np_fio_stat(own.asCstr(), &status) == 0) return own;
  const QzbString installed = qzbInstalledCatalogue();
  return installed.isNull() ? own : installed;
}

// The start-up sequence proper, with the global lock held; false with errorText set.
class Startup {
 public:
  explicit Startup(qzLogger* logger) : logger_(logger) {}
  bool run();

 private:
  // Reads a file into the working object and applies its entries to the default set.
  bool apply(const QzbString& path) {
    if (!work_.read(path)) return false;
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Reading configuration file '%s'",
               path.asCstr());
    options_->readConfigFile(work_);
    work_.clear();
    return true;
  }
  void applyExpected(const QzbString& path) {
    if (!apply(path)) {
      qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__, "Expected file '%s' does not exist",
                 path.asCstr());
    }
  }
  // A registered name relative to a directory; the name itself when the join gives nothing.
  QzbString relative(const QzbString& directory, const QzbString& name) {
    const QzbString joined = qzbConcatPath(directory, name);
    return joined.length() == 0 ? name : joined;
  }
  void readMacroDirectory(const QzbString& directory) {
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Reading configuration file directory '%s'",
               directory.asCstr());
    options_->readConfigDirectory(directory, text("CFG"));
  }
  void readOptionFiles();
  void exportCatalogueSettings();
  bool configureLogging();

  qzLogger* logger_;
  QzbConfigOptions* options_ = nullptr;
  QzbConfigFile work_;
  QzbString home_;
  QzbString etc_;
  QzbString user_;
};

void Startup::readOptionFiles() {
  const bool haveUser = user_.length() > 0;
  applyExpected(join(etc_, "app.cfg"));
  if (haveUser) apply(join(user_, "app.cfg"));

  QzbConfigOptions* files = qzbGetConfigOptions(text(".@=Files=@."));
  const int count = files != nullptr ? files->getOptionCount() : 0;
  for (int position = 1; position < count; ++position) {
    QzbString name;
    if (!files->getOptionAt(position, nullptr, &name)) continue;
    applyExpected(relative(etc_, name));
    if (haveUser) apply(relative(user_, name));
  }

  if (!hasOption(options_, "BASE/MACROS_PATH")) {
    setOption(options_, "BASE/MACROS_PATH", join(etc_, "macros"));
  }
  readMacroDirectory(option(options_, "BASE/MACROS_PATH"));
  if (haveUser) readMacroDirectory(join(user_, "macros"));

  apply(join(etc_, "macros.cfg"));
  if (haveUser) apply(join(user_, "macros.cfg"));

  qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Applying environment variables");
  options_->readEnvironment();

  QzbConfigOptions* arguments = qzbGetConfigOptions(text(".@=CommandArgs=@."));
  const int argumentCount = arguments != nullptr ? arguments->getOptionCount() : 0;
  for (int position = 0; position < argumentCount; ++position) {
    QzbString key;
    QzbString value;
    if (arguments->getOptionAt(position, &key, &value)) options_->setOption(key, value);
  }
}

void Startup::exportCatalogueSettings() {
  if (!qzbErrorLocationSetByInitialize() && hasOption(options_, "ZORVANTE_ERROR_LOCATION")) {
    setOption(options_, "BASE/MESSAGE_PATH", option(options_, "ZORVANTE_ERROR_LOCATION"));
  } else {
    if (!hasOption(options_, "BASE/MESSAGE_PATH")) {
      setOption(options_, "BASE/MESSAGE_PATH", defaultMessagePath(home_));
    }
    np_env_set("ZORVANTE_ERROR_LOCATION", option(options_, "BASE/MESSAGE_PATH").asCstr());
  }
  const char* pairs[][2] = {{"ZORVANTE_ERROR_LOCALE", "BASE/MESSAGE_LOCALE"},
                            {"ZORVANTE_ERROR_LEVEL", "BASE/MESSAGE_LEVEL"}};
  for (const auto& [variable, key] : pairs) {
    if (!hasOption(options_, variable) && hasOption(options_, key)) {
      np_env_set(variable, option(options_, key).asCstr());
    }
  }
}

bool Startup::configureLogging() {
  if (!hasOption(options_, "BASE/LOGCONFIG_PATH")) {
    qzlogConfigure(nullptr);
    return true;
  }
  const QzbString path = option(options_, "BASE/LOGCONFIG_PATH");
  np_fio_status status{};
  if (np_fio_stat(path.asCstr(), &status) != 0 || status.size == 0) {
    setError("Specified logging configuration file does not exist.");
    return false;
  }
  if (qzlogConfigure(path.asCstr()) != 0) {
    setError("Failed to configure logging.");
    return false;
  }
  return true;
}

bool Startup::run() {
  char home[kPathSize];
  np_env_get("QZEXEC_HOME", home, sizeof home);
  if (home[0] == '\0') {
    setError("The 'QZEXEC_HOME' environment variable is not set");
    return false;
  }
  home_ = text(home);
  etc_ = join(home_, "etc");
  if (userPath[0] != '\0') {
    user_ = text(userPath);
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "UserPath '%s'", userPath);
  }
  options_ = qzbGetConfigOptions(QzbString());
  if (options_ == nullptr) {
    setError("Failed to create config options");
    return false;
  }
  readOptionFiles();

  if (!hasOption(options_, "BASE/TEMP")) setOption(options_, "BASE/TEMP", option(options_, "TEMP"));
  setOption(options_, "TEMP", option(options_, "BASE/TEMP"));

  exportCatalogueSettings();
  const char* reason = nullptr;
  if (qzmsg13_initialize(&reason) != 0) {
    setError(reason != nullptr ? reason : "");
    return false;
  }
  char fragment[QZMSG13_BUFFER_SIZE];
  if (qzmsg13_get_fragment(qzbmsg::fragment::kOutOfMemory.number, fragment) != 0) {
    qzmsg13_util_printf(errorText, kErrorSize,
                        "Error message database or one of its components is not found: %s",
                        fragment);
    return false;
  }

  const QzbString executableDirectory = text(qzbExecutableDirectoryText());
  if (!hasOption(options_, "BASE/PLUGIN_PATH")) {
    setOption(options_, "BASE/PLUGIN_PATH", executableDirectory);
  }
  if (!hasOption(options_, "BASE/EXE_PATH"))
    setOption(options_, "BASE/EXE_PATH", executableDirectory);
  if (!hasOption(options_, "BASE/LIBRARY_PATH")) {
    setOption(options_, "BASE/LIBRARY_PATH", libraryPath(option(options_, "BASE/EXE_PATH")));
  }
  qzlogSetLevel(logger_, QZLOG_INHERIT);
  if (!configureLogging()) return false;

  qzbDateSetTimeBaseGmt(option(options_, "BASE/TIME_BASE").compare(text("GMT"), false) == 0);
  logEffectiveOptions();

  if (user_.length() > 0 && !hasOption(options_, "BASE/REPOS_USER_PATH")) {
    setOption(options_, "BASE/REPOS_USER_PATH", join(user_, "repositories"));
    qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "BASE/REPOS_USER_PATH=%s",
               option(options_, "BASE/REPOS_USER_PATH").asCstr());
  }
  if (!hasOption(options_, "BASE/REPOS_SYS_PATH")) {
    setOption(options_, "BASE/REPOS_SYS_PATH", join(etc_, "repositories"));
    qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "BASE/REPOS_SYS_PATH=%s",
               option(options_, "BASE/REPOS_SYS_PATH").asCstr());
  }
  if (option(options_, "BASE/DATE_FORMAT").compare(text("ISO8601"), false) == 0) {
    qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "ISO8601 date format will be used");
    qzbDateSetIsoFormat(true);
  }
  setOption(options_, "QZEXEC_HOME", home_);
  qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "QZEXEC_HOME=%s", home);

  qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Extension specific startup");
  return loadDependencyModule();
}

}  // namespace

void logEffectiveOptions() {
  qzbNoThrow([] {
    qzLogger* logger = baseLogger();
    QzbConfigOptions* options = qzbGetConfigOptions(QzbString());
    if (options == nullptr) return;
    qzlogWrite(logger, QZLOG_INFO, kSource, __LINE__, "Effective options:");
    QzbString key;
    QzbString value;
    for (int position = 0; options->getOptionAt(position, &key, &value); ++position) {
      qzlogWrite(logger, QZLOG_INFO, kSource, __LINE__, "%s=%s", key.asCstr(),
                 qzbMaskOptionValue(key, value).asCstr());
    }
  });
}

bool loadDependencyModule() {
  qzLogger* logger = baseLogger();
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString());
  const QzbString directory =
      options != nullptr ? option(options, "BASE/PLUGIN_PATH") : QzbString();
  char name[255];
  np_dso_mkfname("qzbdeps31", name, sizeof name);
  QzbString path = qzbConcatPath(directory.isNull() ? text("") : directory, text(name));
  np_fio_status status{};
  if (np_fio_stat(path.asCstr(), &status) != 0) {
    // Not in the plug-in directory: the module installed with the library, if there is one.
    const QzbString installed = qzbInstalledModule(text(name));
    if (!installed.isNull()) path = installed;
  }
  qzlogWrite(logger, QZLOG_DEBUG, kSource, __LINE__, "Load %s", path.asCstr());
  np_dso_handle module = nullptr;
  const int loaded = np_dso_load(path.asCstr(), NP_DSO_LOAD_NOW, &module);
  if (loaded != NP_DSO_OK) {
    const char* description = loaded == NP_DSO_ELOADERR ? np_dso_loaderr(module) : nullptr;
    setError(description != nullptr ? description : "Error loading dependency library");
    np_dso_unload(module);
    return false;
  }
  auto start = reinterpret_cast<DependencyEntry>(np_dso_getsym(module, "QzbDepsStartup"));
  auto end = reinterpret_cast<DependencyEntry>(np_dso_getsym(module, "QzbDepsShutdown"));
  if (start == nullptr || end == nullptr) {
    setError("Failed to find dependency startup/shutdown functions");
    np_dso_unload(module);
    return false;
  }
  // A second start-up ends the module of the first before it starts the new one.
  unloadDependencyModule();
  dependencyModule = module;
  dependencyEnd = end;
  qzlogWrite(logger, QZLOG_DEBUG, kSource, __LINE__, "Run dep startup");
  if (start(nullptr) != 0) {
    setError("Dependency startup failed");
    return false;
  }
  return true;
}

void unloadDependencyModule() {
  if (dependencyModule == nullptr) return;
  dependencyEnd(nullptr);
  np_dso_unload(dependencyModule);
  dependencyModule = nullptr;
  dependencyEnd = nullptr;
}

void qzbStartupClearUserPath() {
  userPath[0] = '\0';
}

extern "C" int qzbStartup(const char** errorOut, unsigned int) {
  if (!qzbGlobalLockExists()) {
    if (errorOut != nullptr) *errorOut = errorText;
    return 1;
  }
  qzLogger* logger = baseLogger();
  qzlogSetLevel(logger, QZLOG_DEBUG);
  const QzLockHold hold(qzbGlobalLock());
  const bool started = qzbNoThrow(false, [&] {
    Startup startup(logger);
    return startup.run();
  });
  if (started) return 0;
  if (errorText[0] == '\0') setError("Out of memory.");
  if (errorOut != nullptr) *errorOut = errorText;
  return 1;
}

extern "C" void qzbStartupSetUserPath(const char* path) {
  if (path == nullptr) return;
  const std::size_t length = strnlen(path, kPathSize - 1);
  const QzLockHold hold(qzbGlobalLock());
  std::memcpy(userPath, path, length);
  userPath[length] = '\0';
}

extern "C" const char* qzbStartupGetUserPath() {
  return userPath;
}

extern "C" int qzbStartupAddConfigFile(const char* fileName, int* status) {
  if (status != nullptr) *status = 0;
  const QzLockHold hold(qzbGlobalLock());
  QzbConfigOptions* files = qzbGetConfigOptions(text(".@=Files=@."));
  if (files == nullptr) return 0;
  QzbString count;
  int n = 1;
  if (files->getOption(text("FileCount"), &count)) n = count.asInt(nullptr) + 1;
  QzbString number;
  number.assign(n);
  files->setOption(text("FileCount"), number);
  char key[32];
  std::snprintf(key, sizeof key, "FilePrefix_%4.4d", n);
  files->setOption(text(key), text(fileName != nullptr ? fileName : ""));
  return 0;
}

extern "C" int qzbStartupAddOption(const char* key, const char* value, int* status) {
  if (status != nullptr) *status = 0;
  const QzLockHold hold(qzbGlobalLock());
  QzbConfigOptions* arguments = qzbGetConfigOptions(text(".@=CommandArgs=@."));
  if (arguments != nullptr) {
    arguments->setOption(text(key != nullptr ? key : ""), text(value != nullptr ? value : ""));
  }
  return 0;
}
