// System services: reading a secret line, without echo when it comes from a terminal.
#pragma once

#include <cstddef>

// True when the descriptor is a terminal.
bool np_term_is_terminal(int fd);
// Reads one line from `fd` into `buffer` (`capacity` bytes with the terminator) without its
// line end ("\n" or "\r\n"); a last line without one counts too. When `fd` is a terminal,
// `prompt` goes to standard error first and echo is off while the line is typed. The line
// is read byte by byte, so nothing after it is taken from the input. Returns 0, ENODATA at
// the end of input before any byte, EMSGSIZE for a longer line, or the errno of a failed
// read; on failure the buffer holds "". Every byte held on the way is wiped.
// At a terminal, SIGINT, SIGTERM, SIGHUP and SIGQUIT end the prompt: the terminal is put
// back as it was, the previous actions of the signals are restored, and the result is
// EINTR with the signal in *endingSignal (when given; 0 otherwise). The signal is not
// delivered again: the caller decides how to end. Only a signal that reaches the reading
// thread ends the prompt.
int np_term_read_secret(int fd, const char* prompt, char* buffer, std::size_t capacity,
                        int* endingSignal = nullptr);
