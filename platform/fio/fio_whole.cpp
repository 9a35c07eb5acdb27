#include "platform/fio/fio_whole.h"

#include <fcntl.h>

#include "platform/os/os.h"

int np_fio_read_whole(const char* path, std::string& data, std::size_t limit) {
  data.clear();
  if (path == nullptr) return EINVAL;
  const np_os_descriptor file{
      np_os_retry([&] { return np_os().open(path, O_RDONLY | O_CLOEXEC, 0); })};
  if (file.fd < 0) return errno;
  struct stat status {};
  if (np_os().fstat(file.fd, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  if (static_cast<std::size_t>(status.st_size) > limit) return EFBIG;
  char buffer[65536];
  for (;;) {
    const ssize_t got = np_os_retry([&] { return np_os().read(file.fd, buffer, sizeof buffer); });
    if (got < 0) {
      const int error = errno;
      data.clear();
      return error;
    }
    if (got == 0) return 0;
    if (data.size() + static_cast<std::size_t>(got) > limit) {
      data.clear();
      return EFBIG;
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
}
