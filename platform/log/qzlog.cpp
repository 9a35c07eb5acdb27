#include "platform/log/qzlog.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/file.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/propertyconfigurator.h>
#include <log4cxx/spi/loggerrepository.h>
#include <log4cxx/writerappender.h>
#include <log4cxx/xml/domconfigurator.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/msg/qzmsg13.h"
#include "platform/os/os.h"

struct qzLogger {
  log4cxx::LoggerPtr logger;  // null only for the fallback logger, which writes nothing
};

namespace {

using log4cxx::Level;
using log4cxx::LevelPtr;
using log4cxx::spi::LoggerRepositoryPtr;

// The library's text is UTF-8 whatever the process's locale (log4cxx would encode by the C
// locale, and so turn every non-ASCII byte into "?" in a program that never called
// setlocale): every appender that writes text and was given no encoding of its own gets
// UTF-8.
void writeUtf8(const log4cxx::LoggerPtr& logger) {
  for (const log4cxx::AppenderPtr& appender : logger->getAllAppenders()) {
    const auto writer = log4cxx::cast<log4cxx::WriterAppender>(appender);
    if (writer == nullptr || !writer->getEncoding().empty()) continue;
    writer->setEncoding(LOG4CXX_STR("UTF-8"));
    log4cxx::helpers::Pool pool;
    writer->activateOptions(pool);
  }
}

void writeUtf8(const LoggerRepositoryPtr& repository) {
  writeUtf8(repository->getRootLogger());
  for (const log4cxx::LoggerPtr& logger : repository->getCurrentLoggers()) writeUtf8(logger);
}

// Warnings and errors to standard error, whatever the loggers' thresholds.
void applyQuietDefault(const LoggerRepositoryPtr& repository) {
  const log4cxx::LoggerPtr root = repository->getRootLogger();
  auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d %-5p %c - %m%n"));
  auto appender =
      std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr());
  appender->setThreshold(Level::getWarn());
  root->addAppender(appender);
  root->setLevel(Level::getWarn());
  writeUtf8(root);
}

// The logger hierarchy, configured with the quiet default before its first use so that
// log4cxx never looks for a configuration of its own (working directory, environment).
LoggerRepositoryPtr repository() {
  LoggerRepositoryPtr repository = log4cxx::LogManager::getLoggerRepository();
  repository->ensureIsConfigured([&repository] { applyQuietDefault(repository); });
  return repository;
}

// Owns one wrapper per name. The wrappers sit behind `unique_ptr`, so a rehash of the map does not
// move the objects that callers point to.
struct Registry {
  // Sets log4cxx up first, so that its state outlives the loggers kept here.
  Registry() { repository(); }

  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<qzLogger>> loggers;
};

// Built on the first call, by one thread only; if the constructor throws, the next call tries
// again.
Registry& registry() {
  static Registry instance;
  return instance;
}

// Allocates nothing, so it can be returned when memory has run out.
qzLogger* fallbackLogger() {
  static qzLogger instance;
  return &instance;
}

// Levels outside 1 to 5 are clamped: 0 gives TRACE, 3 gives index 2 and so INFO, 9 gives ERROR.
const LevelPtr& toLog4cxx(int level) {
  static const LevelPtr levels[] = {Level::getTrace(), Level::getDebug(), Level::getInfo(),
                                    Level::getWarn(), Level::getError()};
  return levels[level <= 1 ? 0 : level >= 5 ? 4 : level - 1];
}

// Our threshold for a log4cxx level: the smallest of our levels that it lets through, or 6
// when it lets none through.
int fromLog4cxx(const LevelPtr& level) {
  // A level between two of log4cxx's own rounds up: 15000 is above DEBUG (10000) but not above
  // INFO (20000), so the result is 3, since a debug message would be held back.
  const int value = level->toInt();
  if (value <= Level::TRACE_INT) return 1;
  if (value <= Level::DEBUG_INT) return 2;
  if (value <= Level::INFO_INT) return 3;
  if (value <= Level::WARN_INT) return 4;
  if (value <= Level::ERROR_INT) return 5;
  return 6;
}

bool endsWithXml(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view end = path.substr(path.size() - 4);
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "log.XML" matches too.
  return end[0] == '.' && (end[1] | 0x20) == 'x' && (end[2] | 0x20) == 'm' &&
         (end[3] | 0x20) == 'l';
}

bool isReadableFile(const char* path) {
  struct stat status {};
  return np_os().stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
         np_os().access(path, R_OK) == 0;
}

void emit(qzLogger* logger, const LevelPtr& level, const char* sourceFile, int line,
          const std::string& message) {
  const char* file = sourceFile != nullptr ? sourceFile : "";
  const char* slash = std::strrchr(file, '/');
  // Decoded as UTF-8, not by the locale as forcedLog(std::string) would.
  log4cxx::LogString text;
  log4cxx::helpers::Transcoder::decodeUTF8(message, text);
  logger->logger->forcedLogLS(
      level, text, log4cxx::spi::LocationInfo(file, slash != nullptr ? slash + 1 : file, "", line));
}

bool enabled(qzLogger* logger, const LevelPtr& level) {
  return logger != nullptr && logger->logger && logger->logger->isEnabledFor(level);
}

}  // namespace

int qzlogInitialize() {
  try {
    registry();
    return 0;
  } catch (...) {
    return 1;
  }
}

int qzlogConfigure(const char* path) {
  try {
    const LoggerRepositoryPtr hierarchy = repository();
    if (path == nullptr) {
      hierarchy->resetConfiguration();
      applyQuietDefault(hierarchy);
      return 0;
    }
    if (!isReadableFile(path)) return 1;
    hierarchy->resetConfiguration();
    const log4cxx::spi::ConfigurationStatus status =
        endsWithXml(path) ? log4cxx::xml::DOMConfigurator::configure(std::string(path))
                          : log4cxx::PropertyConfigurator::configure(log4cxx::File(path));
    if (status == log4cxx::spi::ConfigurationStatus::Configured) {
      writeUtf8(hierarchy);
      return 0;
    }
    hierarchy->resetConfiguration();
    applyQuietDefault(hierarchy);
    return 2;
  } catch (...) {
    return 3;
  }
}

qzLogger* qzlogGetLogger(const char* name) {
  try {
    const std::string key = name != nullptr ? name : "";
    Registry& loggers = registry();
    // Held over both the search and the insertion, so that two threads asking for a new name get
    // the same object.
    std::lock_guard lock(loggers.mutex);
    auto found = loggers.loggers.find(key);
    if (found == loggers.loggers.end()) {
      const LoggerRepositoryPtr hierarchy = repository();
      auto logger = std::make_unique<qzLogger>();
      logger->logger = key.empty() ? hierarchy->getRootLogger() : hierarchy->getLogger(key);
      found = loggers.loggers.emplace(key, std::move(logger)).first;
    }
    return found->second.get();
  } catch (...) {
    // The failed name is not stored, so a later call for it tries again.
    return fallbackLogger();
  }
}

int qzlogGetLevel(qzLogger* logger) {
  if (logger == nullptr || !logger->logger) return 6;
  return fromLog4cxx(logger->logger->getEffectiveLevel());
}

void qzlogSetLevel(qzLogger* logger, int level) {
  if (logger == nullptr || !logger->logger || level < 0) return;
  if (level == 0) {
    // A null level makes a logger inherit. The root has no parent to inherit from and must keep a
    // level of its own.
    if (logger->logger->getParent()) logger->logger->setLevel(nullptr);
  } else if (level > 5) {
    logger->logger->setLevel(Level::getOff());
  } else {
    logger->logger->setLevel(toLog4cxx(level));
  }
}

void qzlogWrite(qzLogger* logger, int level, const char* sourceFile, int line, const char* format,
                ...) {
  va_list arguments;
  va_start(arguments, format);
  qzlogVWrite(logger, level, sourceFile, line, format, arguments);
  va_end(arguments);
}

void qzlogVWrite(qzLogger* logger, int level, const char* sourceFile, int line, const char* format,
                 va_list arguments) {
  const LevelPtr& log4cxxLevel = toLog4cxx(level);
  if (format == nullptr || !enabled(logger, log4cxxLevel)) return;
  try {
    char small[512];
    va_list copy;
    // `vsnprintf` uses up the list it is given, so the first pass gets a copy and `arguments`
    // stays fresh for a second. A text of 511 bytes fits the small buffer with its terminator; one
    // of 512 needs the second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::string message;
    if (static_cast<std::size_t>(length) < sizeof small) {
      message.assign(small, static_cast<std::size_t>(length));
    } else {
      message.resize(static_cast<std::size_t>(length));
      // The extra byte is the string's own terminator, which is overwritten with another zero.
      std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    }
    emit(logger, log4cxxLevel, sourceFile, line, message);
  } catch (...) {
    // A message that cannot be written is dropped: logging has nowhere to report it.
  }
}

void qzlogMessage(qzLogger* logger, int level, const char* sourceFile, int line, int messageNumber,
                  ...) {
  const LevelPtr& log4cxxLevel = toLog4cxx(level);
  if (!enabled(logger, log4cxxLevel)) return;
  try {
    char text[QZMSG13_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, messageNumber);
    // The result is ignored on purpose: for an unknown number the buffer holds a text naming it,
    // and that text is logged.
    qzmsg13_get_vmessage(sourceFile, line, "Base Services", messageNumber, text, arguments);
    va_end(arguments);
    emit(logger, log4cxxLevel, sourceFile, line, text);
  } catch (...) {
    // Dropped, as in qzlogVWrite.
  }
}
