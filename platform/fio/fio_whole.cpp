/*
 * Copies a regular file into a string, in chunks of up to 65536 bytes, and refuses one that passes
 * the limit. The size reported at the start only rejects early; the bytes actually read decide.
 */
#include "platform/fio/fio_whole.h"

#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/fio/fio_file.h"

int np_fio_read_whole(const char* path, std::string& data, std::size_t limit) {
  data.clear();
  if (path == nullptr) return EINVAL;
  np_fio_file* handle = nullptr;
  if (const int error = np_fio_open(path, NP_FIO_READ | NP_FIO_EXISTING, &handle)) return error;
  const std::unique_ptr<np_fio_file, int (*)(np_fio_file*)> file(handle, np_fio_close);
  np_fio_status status{};
  if (const int error = np_fio_hstat(handle, &status)) return error;
  if (status.kind == NP_FIO_KIND_DIRECTORY) return EISDIR;
  if (status.kind != NP_FIO_KIND_FILE) return EINVAL;
  if (static_cast<std::uint64_t>(status.size) > limit) return EFBIG;
  char buffer[65536];
  for (;;) {
    const std::int64_t got = np_fio_getb(handle, buffer, sizeof buffer);
    if (got < 0) {
      data.clear();
      // The error is fetched before `file` closes the handle on return.
      return np_fio_geterr(handle);
    }
    if (got == 0) return 0;
    // Catches a file that grew after the size check.
    if (data.size() + static_cast<std::size_t>(got) > limit) {
      data.clear();
      return EFBIG;
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
}
