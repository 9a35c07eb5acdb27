// Logging over log4cxx: dotted logger names rooted at "QZ" are log4cxx loggers.
// Levels: 1 trace (profiler), 2 debug, 3 info, 4 warn, 5 error (log4cxx TRACE to ERROR). A
// message is written when its level is at least the logger's threshold; a threshold of 0
// inherits the parent's. Loggers may be used from any thread.
//
// The logging component may include the C++ standard library, log4cxx, platform/os (its
// environment and file checks), platform/msg (its messages) and platform/bb.
#pragma once

#include <cstdarg>

struct qzLogger;

// The levels of messages and thresholds. 0 as a threshold inherits the parent's.
enum : int {
  QZLOG_INHERIT = 0,
  QZLOG_TRACE = 1,  // profiler output
  QZLOG_DEBUG = 2,  // detailed tracing
  QZLOG_INFO = 3,
  QZLOG_WARN = 4,
  QZLOG_ERROR = 5,
};

// Puts the quiet default (below) in force unless a configuration already is; 0 on success.
int qzlogInitialize();
// Reads a log4cxx configuration: ".xml" files as XML, anything else as properties.
// A null path sets the quiet default (warnings and errors to standard error); the working
// directory is never searched. A file replaces the whole previous configuration. 0 on
// success; non-zero when the file cannot be read (nothing changes) or log4cxx rejects it
// (the quiet default is then in force).
int qzlogConfigure(const char* path);
// Never null; the same object for the same name. An empty or null name is the root.
qzLogger* qzlogGetLogger(const char* name);
// The effective threshold (inherited when the logger's own is 0); 6 when the log4cxx
// configuration lets none of our levels through (FATAL, OFF).
int qzlogGetLevel(qzLogger* logger);
// 0 inherits (ignored for the root), 1 to 5 as above, above 5 writes nothing; negative
// values are ignored.
void qzlogSetLevel(qzLogger* logger, int level);
// The source path and line become the log4cxx location (%F, %L). Nothing is formatted
// when the level is below the threshold.
void qzlogWrite(qzLogger* logger, int level, const char* sourceFile, int line, const char* format,
                ...) __attribute__((format(printf, 5, 6)));
void qzlogVWrite(qzLogger* logger, int level, const char* sourceFile, int line, const char* format,
                 va_list arguments);
// Logs a "Base Services" catalogue message with its arguments.
void qzlogMessage(qzLogger* logger, int level, const char* sourceFile, int line, int messageNumber,
                  ...);
