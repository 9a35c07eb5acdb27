// Directory listing over the table of system calls: readdir for the names, fstatat on the
// directory's descriptor for each entry's status.
#include "platform/fio/fio_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/fio/fio.h"
#include "platform/fio/fio_file.h"
#include "platform/os/os.h"

const int np_dir_pathlen = PATH_MAX;

struct np_dir {
  DIR* stream = nullptr;
  int fd = -1;
  int selection = 0;
  std::string directory;
  // NP_DIR_SORTED: every name, read at opening.
  std::vector<std::pair<std::string, unsigned char>> names;  // with the entry's type
  std::size_t next = 0;
};

namespace {

int openCode(int error) {
  switch (error) {
    case ENOENT:
      return NP_DIR_ENOENT;
    case ENOTDIR:
      return NP_DIR_ENOTDIR;
    case EACCES:
    case EPERM:
      return NP_DIR_EACCES;
    case NP_DIR_ENOTDIR:
    case NP_DIR_EACCES:
      return EIO;
    default:
      return np_fio_errno(error);
  }
}

// The next entry of the stream that the selection does not pass over by name alone;
// null at the end (errno then says whether it was an error: 0 for the end).
const dirent* nextEntry(np_dir* d) {
  for (;;) {
    errno = 0;
    const dirent* entry = np_os().readdir(d->stream);
    if (entry == nullptr) return nullptr;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (name[0] == '.' && (d->selection & NP_DIR_HIDDEN) == 0) continue;
    return entry;
  }
}

// The entry's record; false when the entry no longer exists. An entry whose status cannot
// be read (no search right on the directory) is listed with what the directory says of its
// kind, size and time 0, rather than ending the listing.
bool statusOf(np_dir* d, const char* name, unsigned char type, np_dir_entry* entry) {
  struct stat s {};
  if (np_os().fstatat(d->fd, name, &s, 0) != 0) {
    // A link to nothing is listed as what it is.
    if (errno == ENOENT && np_os().fstatat(d->fd, name, &s, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
    if (errno != ENOENT) {
      entry->modified = 0;
      entry->size = 0;
      entry->kind = type == DT_DIR   ? NP_FIO_KIND_DIRECTORY
                    : type == DT_REG ? NP_FIO_KIND_FILE
                                     : NP_FIO_KIND_OTHER;
      return true;
    }
  }
  entry->modified = s.st_mtim.tv_sec;
  entry->size = s.st_size;
  entry->kind = S_ISDIR(s.st_mode)   ? NP_FIO_KIND_DIRECTORY
                : S_ISREG(s.st_mode) ? NP_FIO_KIND_FILE
                                     : NP_FIO_KIND_OTHER;
  return true;
}

bool selected(const np_dir* d, const np_dir_entry& entry) {
  const bool isDirectory = entry.kind == NP_FIO_KIND_DIRECTORY;
  return (d->selection & (isDirectory ? NP_DIR_DIRS : NP_DIR_FILES)) != 0;
}

}  // namespace

int np_dir_open(const char* directory, int selection, np_dir** handle) {
  if (handle == nullptr) return EINVAL;
  *handle = nullptr;
  if (directory == nullptr) return EINVAL;
  auto* d = new (std::nothrow) np_dir;
  if (d == nullptr) return ENOMEM;
  d->selection = selection;
  do {
    d->stream = np_os().opendir(directory);
  } while (d->stream == nullptr && errno == EINTR);
  if (d->stream == nullptr) {
    const int code = openCode(errno);
    delete d;
    return code;
  }
  d->fd = np_os().dirfd(d->stream);
  try {
    d->directory = directory;
    if ((selection & NP_DIR_SORTED) != 0) {
      while (const dirent* entry = nextEntry(d))
        d->names.emplace_back(entry->d_name, entry->d_type);
      if (errno != 0) {
        const int code = openCode(errno);
        np_dir_close(d);
        return code;
      }
      std::sort(d->names.begin(), d->names.end());  // by name, then type
    }
  } catch (const std::bad_alloc&) {
    np_dir_close(d);
    return ENOMEM;
  }
  *handle = d;
  return 0;
}

int np_dir_next_stat(np_dir* d, char* path, int size, np_dir_entry* entry) {
  if (d == nullptr || path == nullptr || size <= 0 || entry == nullptr) return EINVAL;
  path[0] = '\0';
  for (;;) {
    const char* name = nullptr;
    unsigned char type = DT_UNKNOWN;
    if ((d->selection & NP_DIR_SORTED) != 0) {
      if (d->next == d->names.size()) return -1;
      name = d->names[d->next].first.c_str();
      type = d->names[d->next++].second;
    } else {
      const dirent* found = nextEntry(d);
      if (found == nullptr) return errno == 0 ? -1 : np_fio_errno(errno);
      name = found->d_name;
      type = found->d_type;
    }
    if (!statusOf(d, name, type, entry)) continue;  // removed since it was read
    if (!selected(d, *entry)) continue;
    if (np_fio_pcat(d->directory.c_str(), name, path, size) != 0) return ENAMETOOLONG;
    return 0;
  }
}

void np_dir_close(np_dir* d) {
  if (d == nullptr) return;
  if (d->stream != nullptr) np_os().closedir(d->stream);
  delete d;
}

int np_dir_localtime(std::int64_t seconds, int* year, int* month, int* day, int* hour, int* minute,
                     int* second) {
  const time_t value = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&value, &local) == nullptr) return -1;
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
  return 0;
}
