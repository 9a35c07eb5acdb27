/*
 * Keeps no state between calls: the path that begin hands out is all that links it to commit or
 * abandon. Begin closes the file it creates, so the caller fills it through that path before
 * calling commit. Commit opens it again to flush it, and calls abandon itself when a step up to
 * the rename fails.
 */
#include "platform/fio/fio_replace.h"

#include <fcntl.h>

#include <cstring>

#include "platform/fio/fio_file.h"
#include "platform/os/os.h"

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string directoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<std::size_t>(slash - path));
}

int syncPath(const char* path, int flags) {
  const np_os_descriptor file{
      np_os_retry([&] { return np_os().open(path, flags | O_CLOEXEC, 0); })};
  if (file.fd < 0) return errno;
  return np_os_retry([&] { return np_os().fsync(file.fd); }) == 0 ? 0 : errno;
}

}  // namespace

int np_fio_replace_begin(const char* target, std::string& temporary) {
  temporary.clear();
  if (target == nullptr || target[0] == '\0') return EINVAL;
  struct stat status {};
  // A failed stat is let through, so a target that does not exist yet is accepted.
  if (np_os().stat(target, &status) == 0 && !S_ISREG(status.st_mode)) {
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  }
  const char* slash = std::strrchr(target, '/');
  const std::string directory = directoryOf(target);
  const std::string prefix = std::string(".") + (slash == nullptr ? target : slash + 1) + ".";
  // For "/a/b.txt" this is 2 + 7 + 32 = 41 bytes; the path needs 27 with its separator, sixteen
  // digits and terminator.
  std::string name(directory.size() + prefix.size() + 32, '\0');
  np_fio_file* file = nullptr;
  const int error = np_fio_tmpfile(directory.c_str(), prefix.c_str(), name.data(),
                                   static_cast<int>(name.size()), &file);
  if (error != 0) return error;
  np_fio_close(file);
  // Going through c_str() drops the unused zero bytes behind the path.
  temporary = name.c_str();
  return 0;
}

int np_fio_replace_commit(const std::string& temporary, const char* target) {
  int error = 0;
  {
    const np_os_descriptor file{
        np_os_retry([&] { return np_os().open(temporary.c_str(), O_RDWR | O_CLOEXEC, 0); })};
    struct stat status {};
    if (file.fd < 0) {
      error = errno;
    } else if (np_os_retry([&] { return np_os().fsync(file.fd); }) != 0) {
      error = errno;
    } else if (np_os().stat(target, &status) == 0 &&
               np_os().fchmod(file.fd, status.st_mode & 07777) != 0) {
      error = errno;
    }
  }
  if (error == 0 && np_os().rename(temporary.c_str(), target) != 0) error = errno;
  if (error != 0) {
    // The error is already saved, so an errno set by the unlink cannot replace it.
    np_fio_replace_abandon(temporary);
    return error;
  }
  // The rename is durable once the directory is flushed. The target is whole either way, and
  // some file systems cannot flush a directory, so this step never fails the replacement.
  syncPath(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  return 0;
}

void np_fio_replace_abandon(const std::string& temporary) {
  // Begin leaves the path empty when it fails, so abandoning then does nothing.
  if (!temporary.empty()) np_os().unlink(temporary.c_str());
}
