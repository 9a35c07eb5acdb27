// File services: binary files, file status, temporary files and error descriptions.
//
// A handle is an opaque pointer, null when there is none. Every system call goes through
// the table of platform/os/os.h, is repeated on EINTR, and descriptors are opened with
// O_CLOEXEC. Error numbers are errno values, mapped in one place (np_fio_errno): the
// numbers 101 and 102, which the text layer uses for its own two errors, never come from
// a system call (those become EIO).
#pragma once

#include <cstdint>

struct np_fio_file;

// Open-flag word bits. The words the library passes: 9 read an existing file, 78 read and
// write, created and emptied, 14 read and write, created when missing, contents kept,
// 130 test whether an existing file may be written.
enum : int {
  NP_FIO_EXISTING = 1,    // never create (the default without NP_FIO_CREATE)
  NP_FIO_WRITE = 2,       // open for writing
  NP_FIO_CREATE = 4,      // create a missing file (mode 0666 less the umask)
  NP_FIO_READ = 8,        // open for reading
  NP_FIO_EXCLUSIVE = 16,  // with NP_FIO_CREATE: fail with EEXIST when the file exists
  NP_FIO_APPEND = 32,     // every write goes to the end of the file
  NP_FIO_TRUNCATE = 64,   // empty the file on opening
  NP_FIO_NONBLOCK = 128,  // do not wait on opening (a FIFO without a peer fails at once)
  // Text layer only (np_fio_text_open): write a new file that replaces the path whole when
  // it is closed (fio_replace.h), with NP_FIO_WRITE.
  NP_FIO_REPLACE = 256,
};

// Opens `path`. 0 on success with *handle set; otherwise an error number and *handle null.
// With a null handle nothing is opened: 0 when the calling process may read (or, with
// NP_FIO_WRITE, write) the existing file, an error number otherwise. A directory can be
// opened for reading only (EISDIR otherwise).
int np_fio_open(const char* path, int flags, np_fio_file** handle);
// The process's standard streams, for np_fio_standard.
enum : int { NP_FIO_STDIN = 0, NP_FIO_STDOUT = 1 };
// A handle on standard input or output: a duplicate of its descriptor, so that it shares
// the stream's position and closing it leaves the stream open. 0 or an error number.
int np_fio_standard(int stream, np_fio_file** handle);
// Closes the file (a null handle is 0). 0, or the error number of the final close; the
// handle is released in every case.
int np_fio_close(np_fio_file* file);

// Reads up to `size` bytes, repeating short reads until `size` bytes, the end of the file
// or an error. The count read (0 at the end), or -1 on error (np_fio_geterr has the
// number); bytes read before an error are returned first and the error comes next time.
std::int64_t np_fio_getb(np_fio_file* file, void* buffer, std::int64_t size);
// Reads one line like fgets: at most size - 1 bytes, up to and including a "\n", always
// terminated. The bytes stored (above 0 while lines remain), 0 at the end, -1 on error.
std::int64_t np_fio_gets(np_fio_file* file, char* buffer, std::int64_t size);
// Writes all `size` bytes (repeating short writes). The count, or -1 on error.
std::int64_t np_fio_putb(np_fio_file* file, const void* data, std::int64_t size);
// Writes the texts given, up to a null pointer, in order; no format is applied. The total
// count, or -1 on error.
std::int64_t np_fio_putm(np_fio_file* file, ...);
// Origins of np_fio_seek64.
enum : int { NP_FIO_SEEK_SET = 0, NP_FIO_SEEK_CUR = 1, NP_FIO_SEEK_END = 2 };
// Moves the position; the new absolute position, or -1 on error.
std::int64_t np_fio_seek64(np_fio_file* file, std::int64_t offset, int origin);
// Cuts the file at its current position; 0 or an error number.
int np_fio_trunc(np_fio_file* file);
// The error number of the last failed call on the handle (0 when none failed).
int np_fio_geterr(np_fio_file* file);
// The handle's descriptor, for the file services' own calls on it (fio_replace).
int np_fio_descriptor(np_fio_file* file);

// Kinds of np_fio_status.
enum : int { NP_FIO_KIND_FILE = 0, NP_FIO_KIND_DIRECTORY = 1, NP_FIO_KIND_OTHER = 2 };
// Status of a file. Sizes and times keep their full width.
struct np_fio_status {
  std::int64_t size;      // bytes
  std::int64_t modified;  // seconds since 1970-01-01 00:00 UTC
  int kind;               // NP_FIO_KIND_*
};
// The status of the file at `path` (links followed); 0 when it exists, else an error number.
int np_fio_stat64(const char* path, np_fio_status* status);
// The same record: the size is never cut to 32 bits.
inline int np_fio_stat(const char* path, np_fio_status* status) {
  return np_fio_stat64(path, status);
}
// The status of an open file.
int np_fio_hstat(np_fio_file* file, np_fio_status* status);

// Removes the file; 0 or an error number.
int np_fio_unlink(const char* path);

// Creates a new file `directory`/`prefix`XXXXXXXXXXXXXXXX (sixteen random hex digits from
// the system's random source), readable and writable by the owner only (mode 0600), opened
// for reading and writing; an existing name is never reused. 0 with the path in `name`
// (terminated) and *handle set; otherwise an error number (ENAMETOOLONG when the path does
// not fit in `nameSize` bytes), `name` then "" and *handle null.
int np_fio_tmpfile(const char* directory, const char* prefix, char* name, int nameSize,
                   np_fio_file** handle);

// Error numbers of the file services besides errno values: those of the text layer
// (fio_text.h). They are numbered here, below the text layer, so that the binary layer can
// keep a system error from being read as one of them.
enum : int {
  NP_FIO_TEXT_EBADENC = 101,  // the encoding is not supported
  NP_FIO_TEXT_EILSEQ = 102,   // a byte sequence is invalid in the file's encoding
  NP_FIO_ENOTREG = 103,       // a regular file is needed and the path names something else
  NP_FIO_TEXT_ELINE = 104,    // a line is longer than NP_FIO_TEXT_LINE_LIMIT
};
// The longest line that a text file opened with NP_FIO_TEXT_LINELIMIT may hold: 64 MiB of
// text.
constexpr int NP_FIO_TEXT_LINE_LIMIT = 64 << 20;

// A text describing an error number of the file services (including the text layer's
// NP_FIO_TEXT_E*); null for an unknown number. The text is static.
const char* np_fio_errdesc(int code);
// The error number for the errno a system call left (EIO for 0 and for the errno values
// that coincide with the numbers above).
int np_fio_errno(int systemError);
