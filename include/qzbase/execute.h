/// @file
/// QzbExecute: runs one external program, waits for it and reports the outcome.
///
/// Example:
/// @code
/// QzbExecute program;
/// program.setCommand(command);       // e.g. "/usr/bin/gzip"
/// program.addOption(argument);       // passed as it stands: no shell
/// if (!program.run(false, true, 30)) std::fprintf(stderr, "%s\n",
/// program.getErrorMessage().asCstr());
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
  /// between double quotes when it holds a space and does not begin with one). With the
  /// shell the command line is the shell's: $(...), `...`, variables, ";", "|" and the like
  /// in the command or an option act as shell text. The direct form passes every word to
  /// the program unchanged and is the safe one for words from elsewhere. Waits for
  /// it for at most timeLimit seconds (0 or less: no limit); a program still running then is
  /// ended with every process it started. True when the program ended by itself, whatever
  /// its exit code; false when it could not be started, its status could not be had, or it
  /// was aborted (ended by a signal or by the time limit), with the reason in
  /// getErrorMessage() and an English text in getOutputLog(). With captureOutput the
  /// program's standard output and error, at most 8191 bytes with every white-space
  /// character turned into spaces, become the output log.
  bool run(bool useShell, bool captureOutput, int timeLimit);

  /// For a program whose work is to run one other, such as a command-line runner; call it
  /// once, before run. Makes the calling process a child subreaper, so that processes
  /// which leave the program's process group (setsid) are handed to it when their parent
  /// ends, and makes SIGINT, SIGTERM and SIGHUP end a running run: the program's group is
  /// ended as at the time limit, every process handed over is ended (SIGKILL), and run
  /// returns false with getExitCode() 128 + the signal's number. Whenever the time limit
  /// ends a program, the processes handed over are ended too. The handlers stay for the
  /// process's life (a signal outside run ends the next run at once). False when the
  /// system refuses.
  static bool superviseRuns();

  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage();
  /// The captured output, or an English description of a failure.
  QzbString getOutputLog();
  /// True when the last run captured output of the program, so that the output log holds
  /// it; false when the log holds an English failure text or a value from before.
  bool isOutputCaptured();
  /// The exit status of the program of the last run, as a shell gives it: the program's own
  /// status (0 to 255) when it ended by itself, 124 when the time limit ended it (as the
  /// timeout tool gives it), 128 + N when signal N ended it. -1 before a run and when the
  /// last run could not start the program or have its status.
  int getExitCode();

 private:
  struct Impl;
  Impl* impl_;
};
