// File services: text files in any encoding of platform/chr/encoding.h.
//
// The caller's side of a text file is always UTF-8. Reading decodes the file's encoding,
// with line ends LF, CRLF and CR all read as one line end; writing encodes UTF-8 and
// writes line ends as LF. UTF-8 files pass through without conversion but are checked:
// a byte sequence that is invalid in the file's encoding is never dropped or replaced,
// the read fails with NP_FIO_TEXT_EILSEQ instead (after the text before it was delivered).
// Reading and writing are buffered; counts are bytes of UTF-8 text.
#pragma once

#include <cstdint>

#include "platform/fio/fio_file.h"  // the error numbers NP_FIO_TEXT_E*

struct np_fio_text;

// Option bits.
enum : int {
  // Reading: a byte-order mark of the given encoding at the start is skipped. (With
  // encoding -1 a mark is always skipped, since it chose the encoding.)
  NP_FIO_TEXT_SKIPMARK = 1,
  // Writing: a file that is empty when opened starts with the encoding's byte-order mark
  // (UTF-8, UTF-16 and UTF-32 forms; other encodings have none).
  NP_FIO_TEXT_WRITEMARK = 2,
  // Opening: a path that is not a regular file (a device, a FIFO) fails with NP_FIO_ENOTREG.
  NP_FIO_TEXT_REGULAR = 4,
  // Reading lines: a line longer than NP_FIO_TEXT_LINE_LIMIT fails with NP_FIO_TEXT_ELINE
  // (for readers that keep whole lines, so that a file without line ends cannot take all
  // memory).
  NP_FIO_TEXT_LINELIMIT = 8,
  // Replacing (NP_FIO_REPLACE): a file that does not exist yet is made readable and
  // writable by its owner only, not as the umask allows.
  NP_FIO_TEXT_PRIVATE = 16,
};

// Opens a text file with an open-flag word of platform/fio/fio_file.h (9 read, 78 write
// from empty, 14 read and write, contents kept). Encoding -1: a byte-order mark (UTF-8,
// UTF-16 LE/BE, UTF-32 LE/BE) decides, otherwise UTF-8 (also for an empty or new file).
// 0 with *handle set; otherwise an error number (101 for an unknown encoding) and *handle
// null. A pipe or terminal opened for writing is not read (encoding -1 is then UTF-8).
// With NP_FIO_REPLACE | NP_FIO_WRITE the text goes to a new file that replaces the
// path whole when it is closed (fio_replace.h; a new file gets mode 0666, or 0600 with
// NP_FIO_TEXT_PRIVATE, less the umask).
int np_fio_text_open(const char* path, int flags, int encoding, int options, np_fio_text** handle);
// Opens standard input (NP_FIO_STDIN) for reading or standard output (NP_FIO_STDOUT) for
// writing at its end, as np_fio_text_open would; closing leaves the stream open.
int np_fio_text_open_standard(int stream, int encoding, int options, np_fio_text** handle);
// Writes what is buffered and closes; a replacement is then put in place, unless a write
// failed, which gives it up. 0, or the error number of the last write, close or
// replacement; the handle is released in every case (a null handle is 0).
int np_fio_text_close(np_fio_text* file);
// Closes without writing what is buffered; a replacement is given up, the path untouched.
void np_fio_text_discard(np_fio_text* file);
// The temporary file of a replacement (null for another file).
const char* np_fio_text_temporary(np_fio_text* file);
// The length in bytes of the byte-order mark at the start of the file that was skipped on
// reading or written on opening (0 when none).
int np_fio_text_marklen(np_fio_text* file);
// The bytes of the file that reading has taken in so far, mark included (the conversion
// reads a little ahead of the text delivered); for showing progress against the size.
std::int64_t np_fio_text_offset(np_fio_text* file);
// The file's encoding number.
int np_fio_text_getenc(np_fio_text* file);
// The error number of the last failure on the handle (0 when none).
int np_fio_text_geterr(np_fio_text* file);
// The byte offset in the file of the invalid sequence that made the last read fail with
// NP_FIO_TEXT_EILSEQ; -1 when the last failure was another.
std::int64_t np_fio_text_errpos(np_fio_text* file);

// Reads up to `size` bytes of text (whole characters; at most `characters` characters
// when that is not negative), not terminated. The count, 0 at the end, -1 on error.
int np_fio_text_read(np_fio_text* file, int characters, char* buffer, int size);
// Reads one line, or the part of it that fits in size - 1 bytes (ending at a character
// boundary unless not one character fits), terminated; the line end is not stored.
// *complete is set non-zero when the line end was consumed, zero when the buffer filled
// first or the file ended. The count stored (0 with *complete zero: the end), -1 on error.
int np_fio_text_readline(np_fio_text* file, char* buffer, int size, int* complete);
// Skips `count` characters (line ends count as one each); the bytes of text skipped, -1
// on error.
int np_fio_text_skip(np_fio_text* file, int count);
// Skips the rest of the line and its line end; the bytes skipped, -1 on error.
int np_fio_text_skipline(np_fio_text* file);
// Returns to the first character of the text (after a skipped mark); 0 or -1.
int np_fio_text_rewind(np_fio_text* file);
// Positions at the end of the file for appending (a pipe or terminal is at its end); 0 or
// -1.
int np_fio_text_unwind(np_fio_text* file);

// Writes `length` bytes of UTF-8 text (-1: a terminated text). The count, or -1 on error:
// NP_FIO_TEXT_EILSEQ for invalid UTF-8, EILSEQ for a character that the file's encoding
// cannot represent (nothing of the call is written then). Once buffered text could not be
// written, the file lacks it: every later write and the close fail with that error.
int np_fio_text_write(np_fio_text* file, const char* text, int length);
// Bytes of UTF-8 text encoded per conversion call when writing in an encoding other than
// UTF-8 (at most, and by default, 16384); a test may set a smaller piece.
extern int np_fio_text_write_piece;

// Writes a terminated text and a line end; the count (line end included), or -1.
int np_fio_text_writeline(np_fio_text* file, const char* text);
