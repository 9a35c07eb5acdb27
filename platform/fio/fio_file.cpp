// Binary files over the table of system calls: a descriptor with a small read buffer for
// np_fio_gets, which every other operation gives back to the file first.
#include "platform/fio/fio_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/fio/fio.h"
#include "platform/os/os.h"

struct np_fio_file {
  int fd = -1;
  int error = 0;
  // Bytes read ahead by np_fio_gets: [begin, end) of `buffer`.
  int begin = 0;
  int end = 0;
  char buffer[4096];
};

namespace {

int fail(np_fio_file* file) {
  file->error = np_fio_errno(errno);
  return file->error;
}

int openFlags(int flags) {
  int result = O_CLOEXEC;
  const bool read = (flags & NP_FIO_READ) != 0;
  const bool write = (flags & NP_FIO_WRITE) != 0;
  result |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if ((flags & NP_FIO_CREATE) != 0 && (flags & NP_FIO_EXISTING) == 0) result |= O_CREAT;
  if ((flags & NP_FIO_EXCLUSIVE) != 0) result |= O_EXCL;
  if ((flags & NP_FIO_APPEND) != 0) result |= O_APPEND;
  if ((flags & NP_FIO_TRUNCATE) != 0) result |= O_TRUNC;
  if ((flags & NP_FIO_NONBLOCK) != 0) result |= O_NONBLOCK;
  return result;
}

// Gives the bytes read ahead back to the file, so that its position is the caller's.
bool dropReadAhead(np_fio_file* file) {
  const int ahead = file->end - file->begin;
  file->begin = file->end = 0;
  if (ahead == 0) return true;
  if (np_os().lseek(file->fd, -ahead, SEEK_CUR) < 0) {
    fail(file);
    return false;
  }
  return true;
}

std::int64_t readSome(np_fio_file* file, void* buffer, std::size_t size) {
  const ssize_t got = np_os_retry([&] { return np_os().read(file->fd, buffer, size); });
  if (got < 0) fail(file);
  return got;
}

void fillStatus(const struct stat& s, np_fio_status* status) {
  status->size = s.st_size;
  status->modified = s.st_mtim.tv_sec;
  status->kind = S_ISDIR(s.st_mode)   ? NP_FIO_KIND_DIRECTORY
                 : S_ISREG(s.st_mode) ? NP_FIO_KIND_FILE
                                      : NP_FIO_KIND_OTHER;
}

}  // namespace

int np_fio_errno(int systemError) {
  if (systemError == 0 ||
      (systemError >= NP_FIO_TEXT_EBADENC && systemError <= NP_FIO_TEXT_ELINE)) {
    return EIO;
  }
  return systemError;
}

int np_fio_open(const char* path, int flags, np_fio_file** handle) {
  if (handle != nullptr) *handle = nullptr;
  if (path == nullptr) return EINVAL;
  if (handle == nullptr) {
    const int mode = (flags & NP_FIO_WRITE) != 0 ? W_OK : R_OK;
    return np_os().access(path, mode) == 0 ? 0 : np_fio_errno(errno);
  }
  auto* file = new (std::nothrow) np_fio_file;
  if (file == nullptr) return ENOMEM;
  const int systemFlags = openFlags(flags);
  file->fd = np_os_retry([&] { return np_os().open(path, systemFlags, 0666); });
  if (file->fd < 0) {
    const int error = np_fio_errno(errno);
    delete file;
    return error;
  }
  *handle = file;
  return 0;
}

int np_fio_standard(int stream, np_fio_file** handle) {
  if (handle == nullptr) return EINVAL;
  *handle = nullptr;
  if (stream != NP_FIO_STDIN && stream != NP_FIO_STDOUT) return EINVAL;
  auto* file = new (std::nothrow) np_fio_file;
  if (file == nullptr) return ENOMEM;
  file->fd = np_os_retry([&] { return np_os().dup(stream); });
  if (file->fd < 0) {
    const int error = np_fio_errno(errno);
    delete file;
    return error;
  }
  *handle = file;
  return 0;
}

int np_fio_close(np_fio_file* file) {
  if (file == nullptr) return 0;
  // A close that fails is not repeated: the descriptor is gone even after EINTR.
  const int result = np_os().close(file->fd) == 0 ? 0 : np_fio_errno(errno);
  delete file;
  return result;
}

std::int64_t np_fio_getb(np_fio_file* file, void* buffer, std::int64_t size) {
  if (file == nullptr || buffer == nullptr || size < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::int64_t total = std::min<std::int64_t>(size, file->end - file->begin);
  std::memcpy(out, file->buffer + file->begin, static_cast<std::size_t>(total));
  file->begin += static_cast<int>(total);
  while (total < size) {
    const std::int64_t got = readSome(file, out + total, static_cast<std::size_t>(size - total));
    if (got < 0) return total > 0 ? total : -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

std::int64_t np_fio_gets(np_fio_file* file, char* buffer, std::int64_t size) {
  if (file == nullptr || buffer == nullptr || size < 1) return -1;
  std::int64_t stored = 0;
  while (stored < size - 1) {
    if (file->begin == file->end) {
      const std::int64_t got = readSome(file, file->buffer, sizeof file->buffer);
      if (got < 0) {
        if (stored > 0) break;
        buffer[0] = '\0';
        return -1;
      }
      if (got == 0) break;
      file->begin = 0;
      file->end = static_cast<int>(got);
    }
    const char* start = file->buffer + file->begin;
    const std::int64_t available =
        std::min<std::int64_t>(file->end - file->begin, size - 1 - stored);
    const void* newline = std::memchr(start, '\n', static_cast<std::size_t>(available));
    const std::int64_t take =
        newline != nullptr ? static_cast<const char*>(newline) - start + 1 : available;
    std::memcpy(buffer + stored, start, static_cast<std::size_t>(take));
    stored += take;
    file->begin += static_cast<int>(take);
    if (newline != nullptr) break;
  }
  buffer[stored] = '\0';
  return stored;
}

std::int64_t np_fio_putb(np_fio_file* file, const void* data, std::int64_t size) {
  if (file == nullptr || (data == nullptr && size > 0) || size < 0) return -1;
  if (!dropReadAhead(file)) return -1;
  const auto* bytes = static_cast<const char*>(data);
  std::int64_t written = 0;
  while (written < size) {
    const ssize_t put = np_os_retry([&] {
      return np_os().write(file->fd, bytes + written, static_cast<std::size_t>(size - written));
    });
    if (put < 0) {
      fail(file);
      return -1;
    }
    if (put == 0) {  // a device that takes nothing: treated as full
      file->error = ENOSPC;
      return -1;
    }
    written += put;
  }
  return written;
}

std::int64_t np_fio_putm(np_fio_file* file, ...) {
  va_list texts;
  va_start(texts, file);
  std::int64_t total = 0;
  for (const char* text = va_arg(texts, const char*); text != nullptr;
       text = va_arg(texts, const char*)) {
    const std::int64_t put = np_fio_putb(file, text, static_cast<std::int64_t>(std::strlen(text)));
    if (put < 0) {
      total = -1;
      break;
    }
    total += put;
  }
  va_end(texts);
  return total;
}

std::int64_t np_fio_seek64(np_fio_file* file, std::int64_t offset, int origin) {
  if (file == nullptr) return -1;
  int whence = SEEK_SET;
  if (origin == NP_FIO_SEEK_CUR) whence = SEEK_CUR;
  if (origin == NP_FIO_SEEK_END) whence = SEEK_END;
  if (origin < NP_FIO_SEEK_SET || origin > NP_FIO_SEEK_END) {
    file->error = EINVAL;
    return -1;
  }
  if (!dropReadAhead(file)) return -1;
  const off_t position = np_os().lseek(file->fd, offset, whence);
  if (position < 0) {
    fail(file);
    return -1;
  }
  return position;
}

int np_fio_trunc(np_fio_file* file) {
  if (file == nullptr) return EINVAL;
  if (!dropReadAhead(file)) return file->error;
  const off_t position = np_os().lseek(file->fd, 0, SEEK_CUR);
  if (position < 0) return fail(file);
  if (np_os_retry([&] { return np_os().ftruncate(file->fd, position); }) != 0) return fail(file);
  return 0;
}

int np_fio_geterr(np_fio_file* file) {
  return file == nullptr ? EINVAL : file->error;
}

int np_fio_descriptor(np_fio_file* file) {
  return file == nullptr ? -1 : file->fd;
}

int np_fio_stat64(const char* path, np_fio_status* status) {
  if (path == nullptr || status == nullptr) return EINVAL;
  struct stat s {};
  if (np_os().stat(path, &s) != 0) return np_fio_errno(errno);
  fillStatus(s, status);
  return 0;
}

int np_fio_hstat(np_fio_file* file, np_fio_status* status) {
  if (file == nullptr || status == nullptr) return EINVAL;
  struct stat s {};
  if (np_os().fstat(file->fd, &s) != 0) return fail(file);
  fillStatus(s, status);
  return 0;
}

int np_fio_unlink(const char* path) {
  if (path == nullptr) return EINVAL;
  return np_os().unlink(path) == 0 ? 0 : np_fio_errno(errno);
}

int np_fio_tmpfile(const char* directory, const char* prefix, char* name, int nameSize,
                   np_fio_file** handle) {
  if (handle != nullptr) *handle = nullptr;
  if (name != nullptr && nameSize > 0) name[0] = '\0';
  if (directory == nullptr || prefix == nullptr || name == nullptr || nameSize <= 0 ||
      handle == nullptr || std::strchr(prefix, '/') != nullptr) {
    return EINVAL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    std::size_t got = 0;
    while (got < sizeof random) {
      const ssize_t n =
          np_os_retry([&] { return np_os().getrandom(random + got, sizeof random - got, 0); });
      if (n < 0) return np_fio_errno(errno);
      got += static_cast<std::size_t>(n);
    }
    char fileName[1024];
    const std::size_t prefixLength = std::strlen(prefix);
    if (prefixLength + 17 > sizeof fileName) return ENAMETOOLONG;
    std::memcpy(fileName, prefix, prefixLength);
    for (int i = 0; i < 8; ++i) {
      fileName[prefixLength + 2 * i] = kHex[random[i] >> 4];
      fileName[prefixLength + 2 * i + 1] = kHex[random[i] & 15];
    }
    fileName[prefixLength + 16] = '\0';
    if (np_fio_pcat(directory, fileName, name, nameSize) != 0) {
      name[0] = '\0';
      return ENAMETOOLONG;
    }
    auto* file = new (std::nothrow) np_fio_file;
    if (file == nullptr) return ENOMEM;
    file->fd = np_os_retry([&] {
      return np_os().open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (file->fd >= 0) {
      *handle = file;
      return 0;
    }
    const int error = errno;
    delete file;
    if (error != EEXIST) {
      name[0] = '\0';
      return np_fio_errno(error);
    }
  }
  name[0] = '\0';
  return EEXIST;
}

const char* np_fio_errdesc(int code) {
  if (code == NP_FIO_TEXT_EBADENC) return "The character encoding is not supported";
  if (code == NP_FIO_TEXT_EILSEQ) return "A byte sequence is not valid in the file's encoding";
  if (code == NP_FIO_ENOTREG) return "It is not a regular file";
  if (code == NP_FIO_TEXT_ELINE) return "A line is longer than the limit of 64 MiB";
  if (code <= 0) return nullptr;
  return strerrordesc_np(code);
}
