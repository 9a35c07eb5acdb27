// System services: starting a program, waiting for it with a time limit, and ending it.
//
// A started program runs in a process group of its own, so that ending it on a time limit
// also ends every process it started. It inherits no descriptor but its standard input,
// output and error (all others are closed in the child, whatever their close-on-exec flag).
#pragma once

// Flag bits of np_proc_execute and np_proc_shellexec.
enum : int {
  // Standard output and standard error both go to the launch record's output path (the
  // file is emptied first); without it they are the caller's.
  NP_PROC_CAPTURE = 0x04,
  // The launch record's environment entries are added to the inherited environment: an
  // entry "NAME=VALUE" sets NAME (replacing an inherited value), an entry "NAME" without
  // "=" removes it. Without the flag the entries are ignored and the environment is the
  // caller's.
  NP_PROC_ENVIRONMENT = 0x20,
  // Standard input is /dev/null; without it the child reads the caller's standard input.
  NP_PROC_NO_INPUT = 0x80,
};

// Completion states of np_proc_wait and np_proc_waitfor.
enum : int {
  // The program was still running when the time limit passed (np_proc_waitfor only).
  NP_PROC_RUNNING = 1,
  // The program ended by itself; the exit code is its exit status (0 to 255).
  NP_PROC_EXITED = 2,
  // The program was aborted: ended by a signal (its own fault, or the end of the time
  // limit). The exit code is the number of the signal that ended it, or its exit status
  // when it ended by itself on the SIGTERM of the time limit.
  NP_PROC_ABORTED = 3,
};

// What ended a program that a wait reports as NP_PROC_ABORTED (np_proc_endcause).
enum : int {
  // Nothing of the wait's own: a signal from elsewhere, or its own fault.
  NP_PROC_BY_ITSELF = 0,
  // The wait's time limit.
  NP_PROC_BY_TIME_LIMIT = 1,
  // A stop signal that the supervising caller received (np_proc_supervise).
  NP_PROC_BY_SIGNAL = 2,
};

// What a program is started with. The first two fields are reserved and must be null.
struct np_proc_launch {
  const void* reserved1;
  const void* reserved2;
  // The file that receives standard output and error with NP_PROC_CAPTURE.
  const char* outputPath;
  // Null-terminated environment entries, used with NP_PROC_ENVIRONMENT.
  char* const* environment;
};

struct np_proc;

// Starts the program argv[0] (looked up in PATH when it holds no "/") with the arguments
// argv[1]... (the array ends with a null pointer). Returns 0 with the handle in *handle
// when the program was started; otherwise an errno value, with *handle set (unless memory
// ran out) so that np_proc_geterr can tell why. The handle is always given back with
// np_proc_destroy.
int np_proc_execute(const char* const* argv, int flags, const np_proc_launch* launch,
                    np_proc** handle);
// Starts /bin/sh -c commandLine; otherwise as np_proc_execute.
int np_proc_shellexec(const char* commandLine, int flags, const np_proc_launch* launch,
                      np_proc** handle);
// Waits until the program ends, for at most timeLimit seconds (0 or less: no limit). When
// the limit passes, the program's whole process group is ended (SIGTERM, then SIGKILL
// after a grace of two seconds) and the state is NP_PROC_ABORTED. Returns 0 when the wait
// ended, with the state and exit code stored; otherwise an errno value (np_proc_geterr
// tells why). A second wait on the same program gives the first one's result.
int np_proc_wait(np_proc* handle, int timeLimit, int* state, int* exitCode);
// Waits as np_proc_wait, but leaves a program that is still running when the limit passes
// alone: the state is then NP_PROC_RUNNING, and a later wait may still collect it.
int np_proc_waitfor(np_proc* handle, int timeLimit, int* state, int* exitCode);
// Why the last wait's program ended: NP_PROC_BY_TIME_LIMIT or NP_PROC_BY_SIGNAL (with the
// signal in *signal) when the wait ended it, else NP_PROC_BY_ITSELF (*signal 0).
int np_proc_endcause(const np_proc* handle, int* signal);
// For a process whose work is to run a program (a command-line runner), once: makes it a
// child subreaper, so that processes that leave a program's process group are reparented
// to it when their parent ends, and installs handlers for SIGINT, SIGTERM and SIGHUP. From
// then on a wait, with or without a time limit, also ends when one of these arrives: the
// program's group is ended as at the time limit, and the state is NP_PROC_ABORTED with
// NP_PROC_BY_SIGNAL. Whenever a wait ends a program (signal or time limit), every process
// reparented so far is ended too (SIGKILL) and collected. 0, or an errno value.
int np_proc_supervise();
// The text of the handle's last error ("" when none, never null).
const char* np_proc_geterr(const np_proc* handle);
// Releases the handle. A program that was started and not waited for is ended (its process
// group killed) and reaped first, so that nothing keeps running behind the caller.
void np_proc_destroy(np_proc* handle);
// Releases the handle, leaving a program that is still running alone: it is collected by
// a later start of a program once it has ended (or by the system when this process ends).
void np_proc_detach(np_proc* handle);
