#include "platform/fio/fio_replace.h"

#include <fcntl.h>
#include <limits.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/fio/fio.h"
#include "platform/fio/fio_whole.h"
#include "platform/os/os.h"

struct np_fio_replacement {
  std::string target;     // the file that is replaced, links resolved
  std::string temporary;  // beside it
  np_fio_file* file = nullptr;
  bool existed = false;
  struct stat status {};  // the target's, when it existed
  mode_t newMode = 0;
};

namespace {

// Links followed before giving up, as the kernel does.
constexpr int kMostLinks = 40;
// Used when the process's umask cannot be read: the strictest that still lets the owner in.
constexpr mode_t kFallbackUmask = 077;

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` names once every symbolic link at its end is followed; a link that
// names nothing gives the missing file it names. 0 or an error number.
int resolveLinks(const char* path, std::string& resolved) {
  resolved = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat status {};
    if (np_os().lstat(resolved.c_str(), &status) != 0) {
      return errno == ENOENT ? 0 : np_fio_errno(errno);
    }
    if (!S_ISLNK(status.st_mode)) return 0;
    char link[PATH_MAX];
    const ssize_t length = np_os().readlink(resolved.c_str(), link, sizeof link);
    if (length < 0) return np_fio_errno(errno);
    if (static_cast<std::size_t>(length) >= sizeof link) return ENAMETOOLONG;
    const std::string text(link, static_cast<std::size_t>(length));
    resolved = text[0] == '/' ? text : directoryOf(resolved) + "/" + text;
  }
  return ELOOP;
}

// The process's umask, from its status file (reading it through umask() would change it
// for a moment under the other threads).
mode_t processUmask() {
  std::string status;
  if (np_fio_read_whole("/proc/self/status", status, 1 << 16) != 0) return kFallbackUmask;
  const std::size_t at = status.find("\nUmask:");
  if (at == std::string::npos) return kFallbackUmask;
  return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
}

// The target may be written: a write bit in its mode, and the system's permission check.
int mayWrite(const np_fio_replacement& r) {
  if ((r.status.st_mode & 0222) == 0) return EACCES;
  return np_os().access(r.target.c_str(), W_OK) == 0 ? 0 : np_fio_errno(errno);
}

// Final owner, mode and content of the temporary file, on its descriptor.
int finish(np_fio_replacement& r) {
  const int fd = np_fio_descriptor(r.file);
  mode_t mode = 0;
  if (!r.existed) {
    mode = r.newMode & ~processUmask();
  } else {
    // Owner first: a change of owner clears the set-id bits. Another owner is kept only
    // where the process may give it (root, or a group of its own); otherwise the file
    // becomes the process's, as any new file would.
    if (np_os().fchown(fd, r.status.st_uid, r.status.st_gid) != 0 && errno != EPERM) {
      return np_fio_errno(errno);
    }
    mode = r.status.st_mode & 07777;
  }
  if (np_os().fchmod(fd, mode) != 0) return np_fio_errno(errno);
  if (np_os_retry([&] { return np_os().fsync(fd); }) != 0) return np_fio_errno(errno);
  const int closed = np_fio_close(r.file);
  r.file = nullptr;
  return closed;
}

// The rename or link is durable once the directory is flushed. The target is whole either
// way, and some file systems cannot flush a directory, so this step never fails.
void syncDirectory(const std::string& target) {
  const np_os_descriptor directory{np_os_retry([&] {
    return np_os().open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  })};
  if (directory.fd >= 0) np_os_retry([&] { return np_os().fsync(directory.fd); });
}

using Owned = std::unique_ptr<np_fio_replacement, void (*)(np_fio_replacement*)>;

}  // namespace

int np_fio_replace_begin(const char* target, int newMode, np_fio_replacement** replacement) {
  if (replacement == nullptr) return EINVAL;
  *replacement = nullptr;
  if (target == nullptr || target[0] == '\0') return EINVAL;
  Owned r(new (std::nothrow) np_fio_replacement, np_fio_replace_abandon);
  if (r == nullptr) return ENOMEM;
  r->newMode = static_cast<mode_t>(newMode) & 07777;
  if (const int error = resolveLinks(target, r->target)) return error;
  r->existed = np_os().stat(r->target.c_str(), &r->status) == 0;
  if (r->existed) {
    if (S_ISDIR(r->status.st_mode)) return EISDIR;
    if (!S_ISREG(r->status.st_mode)) return NP_FIO_ENOTREG;
    if (const int error = mayWrite(*r)) return error;
  }
  const std::string directory = directoryOf(r->target);
  const std::string prefix = "." + nameOf(r->target) + ".";
  std::string name(directory.size() + prefix.size() + 32, '\0');
  const int error = np_fio_tmpfile(directory.c_str(), prefix.c_str(), name.data(),
                                   static_cast<int>(name.size()), &r->file);
  if (error != 0) return error;
  r->temporary = name.c_str();
  *replacement = r.release();
  return 0;
}

np_fio_file* np_fio_replace_file(np_fio_replacement* replacement) {
  return replacement == nullptr ? nullptr : replacement->file;
}

const char* np_fio_replace_temporary(const np_fio_replacement* replacement) {
  return replacement == nullptr ? nullptr : replacement->temporary.c_str();
}

int np_fio_replace_commit(np_fio_replacement* replacement) {
  if (replacement == nullptr) return EINVAL;
  Owned r(replacement, np_fio_replace_abandon);
  if (const int error = finish(*r)) return error;
  if (np_os().rename(r->temporary.c_str(), r->target.c_str()) != 0) return np_fio_errno(errno);
  r->temporary.clear();  // it is the target now
  syncDirectory(r->target);
  return 0;
}

int np_fio_replace_create(np_fio_replacement* replacement) {
  if (replacement == nullptr) return EINVAL;
  Owned r(replacement, np_fio_replace_abandon);
  if (const int error = finish(*r)) return error;
  if (np_os().link(r->temporary.c_str(), r->target.c_str()) != 0) return np_fio_errno(errno);
  syncDirectory(r->target);
  return 0;
}

void np_fio_replace_abandon(np_fio_replacement* replacement) {
  if (replacement == nullptr) return;
  np_fio_close(replacement->file);
  if (!replacement->temporary.empty()) np_os().unlink(replacement->temporary.c_str());
  delete replacement;
}
