/// @file
/// Library frame: initialisation, shutdown and shutdown handlers (the catalogue texts are
/// in messages.h, included here for the callers that expect them).
#pragma once

#include "qzbase/defs.h"
#include "qzbase/messages.h"
#include "qzbase/string.h"

extern "C" {
/// 0 on success; 1 on failure with *errorText set to the reason. Calls nest.
QZB_EXPORT int qzbInitialize(const char* executablePath, const char** errorText);
/// Undoes the outermost qzbInitialize; inner calls only count down.
QZB_EXPORT void qzbShutdown();
/// Handlers run at the final shutdown, newest first.
///@{
QZB_EXPORT void qzbRegisterShutdownHandler(void (*handler)(void*), void* argument);
}
///@}

/// The library's version text.
QZB_EXPORT const char* qzbVersion();
