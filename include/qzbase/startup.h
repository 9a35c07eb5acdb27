/// @file
/// Start-up: what a program registers before qzbStartup, and qzbStartup itself, which
/// configures the process from the product's option files, the environment and the
/// registered options, sets up the message catalogue and logging, and starts the product's
/// dependency module.
///
/// Example:
/// @code
/// const char* error = nullptr;
/// qzbInitialize(argv[0], &error);
/// int status = 0;
/// qzbStartupAddOption("APP/MODE", "batch", &status);   // overrides every option file
/// if (qzbStartup(&error, 0) != 0) std::fprintf(stderr, "%s\n", error);
/// // ... use the library ...
/// qzbShutdown();
/// @endcode
#pragma once

#include "qzbase/defs.h"

extern "C" {
/// 0 on success; 1 on failure with *errorText set to the reason (valid until the next failed
/// start-up). `flags` is reserved.
QZB_EXPORT int qzbStartup(const char** errorText, unsigned int flags);
/// The directory of the user's own option files (at most 259 bytes are kept).
QZB_EXPORT void qzbStartupSetUserPath(const char* path);
/// The directory set by qzbStartupSetUserPath; "" when none was set.
QZB_EXPORT const char* qzbStartupGetUserPath();
/// Registers an option file, read relative to the system configuration directory and to the
/// user path. Sets *status to 0 and returns 0.
QZB_EXPORT int qzbStartupAddConfigFile(const char* fileName, int* status);
/// Registers a command option, which overrides every other source. Sets *status to 0 and
/// returns 0.
QZB_EXPORT int qzbStartupAddOption(const char* key, const char* value, int* status);
}
