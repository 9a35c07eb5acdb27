/// @file
/// Library frame: initialisation, shutdown and shutdown handlers (the catalogue texts are
/// in messages.h, included here for the callers that expect them).
///
/// Example:
/// @code
/// int main(int argc, char** argv) {
///   const char* error = nullptr;
///   if (qzbInitialize(argv[0], &error) != 0) return 1;
///   // ... strings, decimals, files ...
///   qzbShutdown();
/// }
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/messages.h"
#include "qzbase/string.h"

extern "C" {
/// 0 on success; 1 on failure with *errorText set to the reason. Calls nest.
QZB_EXPORT int qzbInitialize(const char* executablePath, const char** errorText);
/// Undoes the outermost qzbInitialize; inner calls only count down.
QZB_EXPORT void qzbShutdown();
/// Registers a handler that runs at the final shutdown, newest first.
QZB_EXPORT void qzbRegisterShutdownHandler(void (*handler)(void*), void* argument);
}

/// The library's version text.
QZB_EXPORT const char* qzbVersion();
