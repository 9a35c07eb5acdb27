// System services: environment, monotonic time stamps and unique identifiers; with the
// environment as a whole and the locale's character set (environment.h), processes (proc.h) and
// modules (dso.h). The component may include the C++ standard library, POSIX threads, the types and
// constants of the system calls it makes (time.h, sys/random.h, signal.h, spawn.h, dlfcn.h,
// langinfo.h, fcntl.h), platform/os (through which every call on the environment, clocks,
// random numbers, processes and modules goes), platform/chr and platform/bb.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The value of a variable, terminated (empty when unset or too long for the buffer);
// returns its byte length, or -1 when unset. A result of `size` or more means that the
// value did not fit: the buffer then holds "", never a cut value. A null buffer or a size
// of 0 only measures.
int np_env_get(const char* name, char* buffer, int size);
// The value of a variable as a string, whatever its length; empty when unset.
std::string np_env_string(const char* name);
// Sets a variable for this process and its children (a null value removes it); 0 on
// success, -1 for an invalid name (null, empty or containing "=") or lack of memory.
int np_env_set(const char* name, const char* value);
// A copy of the process environment, "NAME=VALUE" entries in their order, taken under the
// lock that np_env_set holds.
std::vector<std::string> np_env_entries();

// A point on the monotonic clock (unaffected by changes of the wall-clock time), or a
// difference of two such points.
struct np_stamp {
  std::int64_t nanoseconds;
};
void np_stamp_current(np_stamp* stamp);
// result = later - earlier.
void np_stamp_diff(const np_stamp* earlier, const np_stamp* later, np_stamp* result);

// A unique identifier text of at most 19 characters into a 20-byte buffer: unique within
// the process and practically unique across processes. The text is 16 lowercase hex
// digits: a per-process random start (re-drawn in a forked child) plus a counter, passed
// through a 64-bit bijection.
void np_uniq_s64(char* buffer);
