// File services: path splitting and joining (POSIX paths, "/" only); with binary files
// (fio_file.h), directories (fio_dir.h), the text-file layer (fio_text.h), replacing a
// file whole (fio_replace.h) and reading whole files (fio_whole.h). The component may
// include the C++ standard library, ICU (the text layer's charset conversion), the types
// and constants of the system calls it makes (fcntl.h, limits.h, time.h), platform/os
// (through which every file and directory call goes), platform/chr and platform/bb.
#pragma once

// Splits a path at its last "/" into directory and file name: "/usr/bin/qzb" gives "/usr/bin"
// and "qzb", "/qzb" gives "/" and "qzb", "qzb" gives "" and "qzb", "dir/" gives "dir" and "".
// The separators before the name belong to neither part ("a//b" gives "a"), except that the
// root keeps its one "/". A null buffer with size 0 asks for the other part only.
// Returns 0 on success; otherwise non-zero: bit 0 when the directory, bit 1 when the name
// does not fit its buffer (that part is then ""), -1 for a null path or a buffer that
// cannot hold a terminator. Buffers given are always left terminated.
int np_fio_pparse(const char* path, char* directory, int directorySize, char* name, int nameSize);
// Joins directory and name with exactly one "/" (separators at the end of the directory are
// dropped: "a/" and "b" give "a/b", "/" and "b" give "/b"); an empty directory or an absolute
// name ("a" and "/b" give "/b") gives the name alone. 0 on success, non-zero when it does not fit
// (the buffer then holds "") or for a null argument. The buffer must not overlap the texts.
int np_fio_pcat(const char* directory, const char* name, char* buffer, int size);
