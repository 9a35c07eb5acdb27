// Reads a whole (small) file into memory.
#pragma once

#include <cstddef>
#include <string>

// Reads the regular file at `path` into `data`. Returns 0, or an errno value: the open or
// read failure, EISDIR or EINVAL for what is not a regular file, EFBIG when the file holds
// more than `limit` bytes (`data` is then empty).
int np_fio_read_whole(const char* path, std::string& data, std::size_t limit);
