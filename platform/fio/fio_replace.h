// Replacing a file whole, the one way every writer of the library puts a file in place.
//
// The new content goes to a temporary file beside the target, created new (never an
// existing name, never through a link) with mode 0600 and kept open, so that nobody can
// read or swap it while it is written. Committing gives the open file the target's mode,
// owner and group, flushes it to disk, renames it over the target and flushes the
// directory: the target holds either its old content or the new one, never a part, and a
// process killed on the way leaves at most an unreadable temporary file.
//
// A target that is a symbolic link (or a chain of them) is followed: the file it names is
// replaced, in that file's directory, and the link stays a link. The target must be a
// regular file or missing; one that the process may not write is refused (EACCES), and so is
// one whose mode bits give nobody write permission, even to root.
#pragma once

#include "platform/fio/fio_file.h"

struct np_fio_replacement;

// Begins replacing `target`. `newMode` is the mode a target that does not exist yet gets,
// less the process's umask (an existing target keeps its own). 0 with *replacement set, or
// an error number: that of the directory or the link chain (ENOENT, ELOOP, ...), EISDIR or
// NP_FIO_ENOTREG for what is not a regular file, EACCES for a target that may not be written.
int np_fio_replace_begin(const char* target, int newMode, np_fio_replacement** replacement);
// The temporary file, open for reading and writing; it belongs to the replacement.
np_fio_file* np_fio_replace_file(np_fio_replacement* replacement);
// The temporary file's path (to remove it from a signal handler, say).
const char* np_fio_replace_temporary(const np_fio_replacement* replacement);
// Puts the temporary file in place of the target as described above. The replacement is
// released in every case; on failure the temporary file is removed and the target is as it
// was. 0 or an error number.
int np_fio_replace_commit(np_fio_replacement* replacement);
// Like np_fio_replace_commit, but only where no file exists yet: the temporary file is
// linked in under the target's name (EEXIST when there is one) and then removed, so the
// target appears only complete.
int np_fio_replace_create(np_fio_replacement* replacement);
// Gives the replacement up: the temporary file is removed, the target untouched. A null
// replacement is ignored.
void np_fio_replace_abandon(np_fio_replacement* replacement);
