/// @file
/// RTProfiler: a nesting run-time profiler. enter() opens a section and exit(name) closes
/// the most recent one, booking under `name` the section's own time (elapsed time less the
/// time of the sections nested in it) and one exit. dump writes the totals to the logger
/// "QZ.RTProfiler" at level 1, one "name,milliseconds,exits" line per name in byte order of
/// the names. Each object is independent and meant for one thread; a copy gets a state of
/// its own.
///
/// Example:
/// @code
/// RTProfiler profiler;
/// profiler.enter();
/// load();                    // booked under "load"
/// profiler.exit("load");
/// profiler.dump("import");   // to the logger "QZ.RTProfiler" at level 1
/// @endcode
#pragma once

#include "qzbase/defs.h"

/// A run-time profiler of nested sections, booking own time and exits per name.
class QZB_EXPORT RTProfiler {
 public:
  RTProfiler();
  /// A profiler with a copy of the other's open sections and totals.
  RTProfiler(const RTProfiler& other);
  ~RTProfiler();
  /// Replaces the open sections and totals by copies of the other's.
  RTProfiler& operator=(const RTProfiler& other);

  /// Opens a section, nested in the one open before.
  void enter();
  /// An exit without an open section is logged at level 5 and otherwise ignored. Names are
  /// kept to their first 255 bytes.
  void exit(const char* name);
  /// Clears the open sections and all totals.
  void reset(const char* label);
  /// Writes "Profiler dump LABEL" and the totals when the logger's level is 1; the totals
  /// stay.
  void dump(const char* label);

  struct State;

 private:
  State* state_;
};
