// Start-up: the registrations a program makes before qzbStartup, the start-up sequence, the
// effective-options listing and the dependency module.
#include "qzbase/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "modules/qzbdeps31/qzbdeps31.h"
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
#include "src/frame/startup_options.h"

namespace {

constexpr const char* kSource = "src/qzbstartup";
constexpr int kPathSize = 260;
constexpr int kErrorSize = 2048;

char userPath[kPathSize];
char errorText[kErrorSize];

np_dso_handle dependencyModule = nullptr;
// Each entry is called through a pointer of its own type: a call through another type is
// undefined.
using DependencyStart = decltype(&QzbDepsStartup);
using DependencyEnd = decltype(&QzbDepsShutdown);
DependencyEnd dependencyEnd = nullptr;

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

// The default library directory: the executable directory, or its parent when that is a
// "bin" directory (any letter case), joined with "lib". Only "/" separates names.
QzbString libraryPath(QzbString executablePath) {
  while (executablePath.length() > 1 &&
         executablePath.asCstr()[executablePath.cStrSize() - 2] == '/') {
    executablePath.truncate(executablePath.length() - 1);
  }
  constexpr unsigned int kShortestBinPath = 5;  // "x/bin": "/bin" alone is kept
  QzbString name;
  const QzbString parent = qzbParsePath(executablePath, &name);
  const bool inBin = executablePath.length() >= kShortestBinPath && parent.length() > 0 &&
                     name.compare(text("bin"), false) == 0;
  return join(inBin ? parent : executablePath, "lib");
}

// When the default option set is missing an option, start-up gives it a value derived from
// the home, the user path or the executable directory. Each default is filled at its stage
// of the sequence, since later stages read the earlier ones.
enum class Stage { kMacros, kTemporary, kCatalogue, kPaths, kRepositories };

// The start-up sequence proper, with the global lock held; false with errorText set.
class Startup {
 public:
  explicit Startup(qzLogger* logger) : logger_(logger) {}
  bool run();

 private:
  struct Default {
    Stage stage;
    const char* key;
    QzbString (Startup::*value)() const;  // a null value leaves the option absent
    bool logged;
  };
  static const Default kDefaults[];

  QzbString macrosPath() const { return join(etc_, "macros"); }
  QzbString temporary() const { return option(options_, qzbopt::kTempVariable); }
  // The home's catalogue, or the one installed with the library when the home has none.
  QzbString messagePath() const {
    const QzbString own = join(join(home_, "share"), "msg");
    np_fio_status status{};
    if (np_fio_stat(own.asCstr(), &status) == 0) return own;
    const QzbString installed = qzbInstalledCatalogue();
    return installed.isNull() ? own : installed;
  }
  QzbString executableDirectory() const { return text(qzbExecutableDirectoryText()); }
  QzbString library() const { return libraryPath(option(options_, qzbopt::kExePath)); }
  QzbString userRepositories() const {
    return user_.length() > 0 ? join(user_, "repositories") : QzbString();
  }
  QzbString systemRepositories() const { return join(etc_, "repositories"); }

  void fillDefaults(Stage stage);

  // Whether a failed read is worth a word: an optional file may be missing, an expected one
  // may not, and a file that is there but cannot be read always is.
  enum class Presence { kExpected, kOptional };
  // Reads a file into the working object and applies its entries to the default set.
  void apply(const QzbString& path, Presence presence);
  // A registered name relative to a directory; the name itself when the join gives nothing.
  QzbString relative(const QzbString& directory, const QzbString& name) {
    const QzbString joined = qzbConcatPath(directory, name);
    return joined.length() == 0 ? name : joined;
  }
  void readMacroDirectory(const QzbString& directory);
  bool readHome();
  void readOptionFiles();
  void exportCatalogueSettings();
  bool startCatalogue();
  bool configureLogging();

  qzLogger* logger_;
  QzbConfigOptions* options_ = nullptr;
  QzbConfigFile work_;
  QzbString home_;
  QzbString etc_;
  QzbString user_;
};

const Startup::Default Startup::kDefaults[] = {
    {Stage::kMacros, qzbopt::kMacrosPath, &Startup::macrosPath, false},
    {Stage::kTemporary, qzbopt::kTemp, &Startup::temporary, false},
    {Stage::kCatalogue, qzbopt::kMessagePath, &Startup::messagePath, false},
    {Stage::kPaths, qzbopt::kPluginPath, &Startup::executableDirectory, false},
    {Stage::kPaths, qzbopt::kExePath, &Startup::executableDirectory, false},
    {Stage::kPaths, qzbopt::kLibraryPath, &Startup::library, false},
    {Stage::kRepositories, qzbopt::kReposUserPath, &Startup::userRepositories, true},
    {Stage::kRepositories, qzbopt::kReposSysPath, &Startup::systemRepositories, true},
};

void Startup::fillDefaults(Stage stage) {
  for (const Default& entry : kDefaults) {
    if (entry.stage != stage || hasOption(options_, entry.key)) continue;
    const QzbString value = (this->*entry.value)();
    // A null temporary directory is still stored: "TEMP" is set from it either way.
    if (value.isNull() && stage != Stage::kTemporary) continue;
    setOption(options_, entry.key, value);
    if (entry.logged) {
      qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "%s=%s", entry.key, value.asCstr());
    }
  }
}

void Startup::apply(const QzbString& path, Presence presence) {
  if (work_.read(path)) {
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Reading configuration file '%s'",
               path.asCstr());
    options_->readConfigFile(work_);
    work_.clear();
    return;
  }
  np_fio_status status{};
  if (np_fio_stat(path.asCstr(), &status) != 0) {
    if (presence == Presence::kExpected) {
      qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__, "Expected file '%s' does not exist",
                 path.asCstr());
    }
    return;
  }
  qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__, "Configuration file '%s' was not read: %s",
             path.asCstr(), work_.getErrorMessage().asCstr());
}

void Startup::readMacroDirectory(const QzbString& directory) {
  qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Reading configuration file directory '%s'",
             directory.asCstr());
  if (options_->readConfigDirectory(directory, text("CFG"))) return;
  // The directories are optional: only one that is there and not read in full is reported.
  np_fio_status status{};
  if (np_fio_stat(directory.asCstr(), &status) != 0) return;
  qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__,
             "Configuration file directory '%s' was not read in full: %s", directory.asCstr(),
             options_->getErrorMessage().asCstr());
}

void Startup::readOptionFiles() {
  const bool haveUser = user_.length() > 0;
  apply(join(etc_, "app.cfg"), Presence::kExpected);
  if (haveUser) apply(join(user_, "app.cfg"), Presence::kOptional);

  QzbConfigOptions* files = qzbGetConfigOptions(text(qzbopt::kPendingFilesSet));
  const int count = files != nullptr ? files->getOptionCount() : 0;
  for (int position = 1; position < count; ++position) {
    QzbString name;
    if (!files->getOptionAt(position, nullptr, &name)) continue;
    apply(relative(etc_, name), Presence::kExpected);
    if (haveUser) apply(relative(user_, name), Presence::kOptional);
  }

  fillDefaults(Stage::kMacros);
  readMacroDirectory(option(options_, qzbopt::kMacrosPath));
  if (haveUser) readMacroDirectory(join(user_, "macros"));

  apply(join(etc_, "macros.cfg"), Presence::kOptional);
  if (haveUser) apply(join(user_, "macros.cfg"), Presence::kOptional);

  qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Applying environment variables");
  options_->readEnvironment();

  QzbConfigOptions* arguments = qzbGetConfigOptions(text(qzbopt::kPendingArgumentsSet));
  const int argumentCount = arguments != nullptr ? arguments->getOptionCount() : 0;
  for (int position = 0; position < argumentCount; ++position) {
    QzbString key;
    QzbString value;
    if (arguments->getOptionAt(position, &key, &value)) options_->setOption(key, value);
  }
}

void Startup::exportCatalogueSettings() {
  if (!qzbErrorLocationSetByInitialize() && hasOption(options_, qzbopt::kErrorLocation)) {
    setOption(options_, qzbopt::kMessagePath, option(options_, qzbopt::kErrorLocation));
  } else {
    fillDefaults(Stage::kCatalogue);
    np_env_set(qzbopt::kErrorLocation, option(options_, qzbopt::kMessagePath).asCstr());
  }
  const char* pairs[][2] = {{qzbopt::kErrorLocale, qzbopt::kMessageLocale},
                            {qzbopt::kErrorLevel, qzbopt::kMessageLevel}};
  for (const auto& [variable, key] : pairs) {
    if (!hasOption(options_, variable) && hasOption(options_, key)) {
      np_env_set(variable, option(options_, key).asCstr());
    }
  }
}

bool Startup::startCatalogue() {
  const char* reason = nullptr;
  if (qzmsg13_initialize(&reason) != 0) {
    setError(reason != nullptr ? reason : "The message catalogue could not be initialised.");
    return false;
  }
  char fragment[QZMSG13_BUFFER_SIZE];
  if (qzmsg13_get_fragment(qzbmsg::fragment::kOutOfMemory.number, fragment) != 0) {
    qzmsg13_util_printf(errorText, kErrorSize,
                        "Error message database or one of its components is not found: %s",
                        fragment);
    return false;
  }
  return true;
}

bool Startup::configureLogging() {
  if (!hasOption(options_, qzbopt::kLogConfigPath)) {
    qzlogConfigure(nullptr);
    return true;
  }
  const QzbString path = option(options_, qzbopt::kLogConfigPath);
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

bool Startup::readHome() {
  char home[kPathSize];
  const int length = np_env_get(qzbopt::kHome, home, sizeof home);
  if (length >= kPathSize) {
    qzmsg13_util_printf(errorText, kErrorSize,
                        "The 'QZEXEC_HOME' environment variable is longer than %d bytes",
                        kPathSize - 1);
    return false;
  }
  if (length <= 0) {
    setError("The 'QZEXEC_HOME' environment variable is not set");
    return false;
  }
  home_ = text(home);
  etc_ = join(home_, "etc");
  return true;
}

bool Startup::run() {
  if (!readHome()) return false;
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

  fillDefaults(Stage::kTemporary);
  setOption(options_, qzbopt::kTempVariable, option(options_, qzbopt::kTemp));

  exportCatalogueSettings();
  if (!startCatalogue()) return false;

  fillDefaults(Stage::kPaths);
  qzlogSetLevel(logger_, QZLOG_INHERIT);
  if (!configureLogging()) return false;

  qzbDateSetTimeBaseGmt(option(options_, qzbopt::kTimeBase).compare(text("GMT"), false) == 0);
  logEffectiveOptions();

  fillDefaults(Stage::kRepositories);
  if (option(options_, qzbopt::kDateFormat).compare(text("ISO8601"), false) == 0) {
    qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "ISO8601 date format will be used");
    qzbDateSetIsoFormat(true);
  }
  setOption(options_, qzbopt::kHome, home_);
  qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__, "QZEXEC_HOME=%s", home_.asCstr());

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
      options != nullptr ? option(options, qzbopt::kPluginPath) : QzbString();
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
  auto start = reinterpret_cast<DependencyStart>(np_dso_getsym(module, "QzbDepsStartup"));
  auto end = reinterpret_cast<DependencyEnd>(np_dso_getsym(module, "QzbDepsShutdown"));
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
  // Every failing step sets its own reason; running out of memory is the one left.
  enum class Outcome { kStarted, kFailed, kOutOfMemory };
  const Outcome outcome = qzbNoThrow(Outcome::kOutOfMemory, [&] {
    Startup startup(logger);
    return startup.run() ? Outcome::kStarted : Outcome::kFailed;
  });
  if (outcome == Outcome::kStarted) return 0;
  if (outcome == Outcome::kOutOfMemory) setError("Out of memory.");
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
  QzbConfigOptions* files = qzbGetConfigOptions(text(qzbopt::kPendingFilesSet));
  if (files == nullptr) return 0;
  QzbString count;
  int n = 1;
  if (files->getOption(text(qzbopt::kFileCount), &count)) n = count.asInt(nullptr) + 1;
  QzbString number;
  number.assign(n);
  files->setOption(text(qzbopt::kFileCount), number);
  char key[32];
  std::snprintf(key, sizeof key, "FilePrefix_%4.4d", n);
  files->setOption(text(key), text(fileName != nullptr ? fileName : ""));
  return 0;
}

extern "C" int qzbStartupAddOption(const char* key, const char* value, int* status) {
  if (status != nullptr) *status = 0;
  const QzLockHold hold(qzbGlobalLock());
  QzbConfigOptions* arguments = qzbGetConfigOptions(text(qzbopt::kPendingArgumentsSet));
  if (arguments != nullptr) {
    arguments->setOption(text(key != nullptr ? key : ""), text(value != nullptr ? value : ""));
  }
  return 0;
}
