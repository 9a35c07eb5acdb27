// Replacing a file whole: the new content goes to a temporary file beside the target, which
// is flushed to disk and then renamed over the target, so that the target holds either its
// old content or the new one, never a part.
#pragma once

#include <string>

// Creates an empty temporary file in the target's directory (".NAME." and sixteen random hex
// digits), readable and writable by its owner only, and returns its path in `temporary`.
// Returns 0 or an errno value.
int np_fio_replace_begin(const char* target, std::string& temporary);
// Flushes the temporary file to disk, gives it the mode of an existing target (a new target
// keeps the owner-only mode), renames it over the target and flushes the directory. On failure the
// temporary file is removed and the target is untouched. Returns 0 or an errno value.
int np_fio_replace_commit(const std::string& temporary, const char* target);
// Removes the temporary file of a replacement that is given up.
void np_fio_replace_abandon(const std::string& temporary);
