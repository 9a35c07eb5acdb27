// File services: listing a directory.
#pragma once

#include <cstdint>

struct np_dir;

// Size in bytes of a path buffer; entries' paths are read into buffers one byte shorter.
extern const int np_dir_pathlen;

// Selection bits of np_dir_open. The words the library passes: 5 files and hidden
// entries, 7 also directories, 21 and 23 the same in name order.
enum : int {
  NP_DIR_FILES = 1,    // everything that is not a directory
  NP_DIR_DIRS = 2,     // directories ("." and ".." are never listed)
  NP_DIR_HIDDEN = 4,   // also names beginning with "."
  NP_DIR_SORTED = 16,  // in byte order of the names (read whole at np_dir_open)
};

// Codes of np_dir_open besides errno values (which never take these three).
enum : int {
  NP_DIR_ENOENT = 2,   // the directory does not exist
  NP_DIR_ENOTDIR = 3,  // the path is not a directory
  NP_DIR_EACCES = 4,   // access is denied
};

// An entry's record. Sizes and times keep their full width.
struct np_dir_entry {
  std::int64_t modified;  // seconds since 1970-01-01 00:00 UTC
  std::int64_t size;      // bytes
  int kind;               // NP_FIO_KIND_* of platform/fio/fio_file.h (1 = directory)
};

// Opens `directory` for listing; 0 with *handle set, otherwise a code above.
int np_dir_open(const char* directory, int selection, np_dir** handle);
// The next selected entry: its path (directory joined with the name) into `path`
// (`size` bytes, terminated) and its record (links followed; a link to nothing is of kind
// other). 0 while an entry was delivered; non-zero at the end (-1) or on an error (an
// error number; ENAMETOOLONG when the path does not fit). An entry removed meanwhile is
// passed over; one whose status cannot be read has the kind the directory gives it and
// size and time 0.
int np_dir_next_stat(np_dir* directory, char* path, int size, np_dir_entry* entry);
// Closes the listing (a null handle is accepted).
void np_dir_close(np_dir* directory);

// A modification time as local calendar elements (year in full, month from 1); 0 on
// success, -1 when the time cannot be converted.
int np_dir_localtime(std::int64_t seconds, int* year, int* month, int* day, int* hour, int* minute,
                     int* second);
