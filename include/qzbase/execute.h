/// @file
/// QzbExecute: runs one external program, waits for it and reports the outcome.
///
/// Example:
/// @code
/// QzbExecute program;
/// program.setCommand(command);       // e.g. "/usr/bin/gzip"
/// program.addOption(argument);       // passed as it stands: no shell
/// if (!program.run(false, true, 30)) std::fprintf(stderr, "%s\n", program.getErrorMessage().asCstr());
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// Runs one external program with arguments and environment entries, with a time limit.
class QZB_EXPORT QzbExecute {
 public:
  QzbExecute();
  ~QzbExecute();
  /// Copies are deep: the copy has its own command, options and environment.
  QzbExecute(const QzbExecute& other);
  /// Replaces command, options and environment by copies of the other's.
  QzbExecute& operator=(const QzbExecute& other);

  /// The program to run: a path, or a name looked up in PATH.
  void setCommand(const QzbString& command);
  /// Arguments and environment entries ("NAME=VALUE" sets a variable for the program, a bare
  /// "NAME" removes it) are only ever added, in order.
  ///@{
  void addOption(const QzbString& option);
  void addEnvironment(const QzbString& entry);
  ///@}

  /// Starts the program, directly (command and options as separate arguments) or with
  /// useShell through /bin/sh -c (a command line of the command and the options, each put
  /// between double quotes when it holds a space and does not begin with one), and waits for
  /// it for at most timeLimit seconds (0 or less: no limit); a program still running then is
  /// ended with every process it started. True when the program ended by itself, whatever
  /// its exit code; false when it could not be started, its status could not be had, or it
  /// was aborted (ended by a signal or by the time limit), with the reason in
  /// getErrorMessage() and an English text in getOutputLog(). With captureOutput the
  /// program's standard output and error, at most 8191 bytes with every white-space
  /// character turned into spaces, become the output log.
  bool run(bool useShell, bool captureOutput, int timeLimit);

  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage();
  /// The captured output, or an English description of a failure.
  QzbString getOutputLog();

 private:
  struct Impl;
  Impl* impl_;
};
