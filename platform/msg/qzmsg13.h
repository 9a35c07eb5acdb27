// Message catalogue: numbered texts of the catalogues "Base Services" and "Event Plugin",
// and numbered fragments. English texts are built in; catalogue files under
// ZORVANTE_ERROR_LOCATION/<locale> (ZORVANTE_ERROR_LOCALE, falling back to "en") may
// translate them. ZORVANTE_ERROR_LEVEL chooses how much a message carries: 0 the plain
// text, 1 "[Base Services 1353] " before it, 2 also " (src/qzbtxtfile:123)" after it.
// The file format and the search order are described in qzmsg13_catalog.h and
// qzmsg13_load.h. Every function may be called from any thread; the texts work before
// qzmsg13_initialize too (built-in English, level 0).
//
// The message component may include the C++ standard library, platform/chr (the UTF-8
// decoder), platform/fio (reading catalogue files), platform/sys (the environment),
// platform/os and platform/bb; no system or third-party header.
#pragma once

#include <cstdarg>

inline constexpr int QZMSG13_BUFFER_SIZE = 2048;

// Reads the settings from the environment and loads the catalogue files. 0 on success;
// otherwise non-zero with *reason set (valid until the next call) and the previous state
// kept. Calls nest: each successful one reloads, and the texts stay until the matching
// number of qzmsg13_terminate calls.
int qzmsg13_initialize(const char** reason);
void qzmsg13_terminate();
// Fill a buffer of QZMSG13_BUFFER_SIZE bytes with the finished, terminated text (cut at a
// character boundary when longer). 0 when the number exists; otherwise non-zero with a
// text naming the number and catalogue, and no argument read.
int qzmsg13_get_vmessage(const char* sourceFile, int line, const char* catalogue, int messageNumber,
                         char* buffer, va_list arguments);
int qzmsg13_get_vfragment(int fragmentNumber, char* buffer, va_list arguments);
// 0 when the fragment exists (its text in the buffer; a fragment that reads arguments is
// given unformatted); non-zero with a description.
int qzmsg13_get_fragment(int fragmentNumber, char* buffer);
// printf into a buffer of `size` bytes, terminated and cut at a character boundary when
// longer; returns the byte count of the text stored.
int qzmsg13_util_printf(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The catalogue directory and locale in use, or "" when only built-in texts are used.
// Valid until the next qzmsg13_initialize or qzmsg13_terminate.
const char* qzmsg13_location();
