// The operating system's calls, through one replaceable table.
//
// Every call that the platform layer makes on files, directories, processes, modules, the
// environment, clocks and random numbers goes through np_os(), so that a test can put a
// function of its own in place of one entry (to fail with EIO, ENOSPC, EACCES or EINTR, or
// to count calls) and put the original back with np_os_restore(). Nothing else in the
// platform layer calls these functions directly. The table is read without a lock: change
// it only while no other thread makes calls through it.
//
// The lowest layer beside platform/bb: it includes the system's headers for these calls
// and the C++ standard library, and no other part of the platform layer.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

struct np_os_calls {
  // Files.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  // A new descriptor for the same open file, closed on exec (fcntl F_DUPFD_CLOEXEC).
  int (*dup)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*link)(const char* from, const char* to);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*access)(const char* path, int mode);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  char* (*getcwd)(char* buffer, size_t size);
  int (*isatty)(int fd);
  // Terminal modes (to read a password without echo).
  int (*tcgetattr)(int fd, struct termios* modes);
  int (*tcsetattr)(int fd, int when, const struct termios* modes);
  // Directories.
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  int (*dirfd)(DIR* directory);
  int (*fstatat)(int directoryFd, const char* name, struct stat* status, int flags);
  // Environment.
  char* (*getenv)(const char* name);
  int (*setenv)(const char* name, const char* value, int overwrite);
  int (*unsetenv)(const char* name);
  // The process's environment array (NAME=VALUE entries, ending with a null pointer).
  char** (*environment)();
  // Processes.
  int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
  int (*posix_spawnp)(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                      const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
  pid_t (*waitpid)(pid_t pid, int* status, int options);
  int (*kill)(pid_t pid, int signal);
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
  pid_t (*getpid)();
  uid_t (*geteuid)();
  // A descriptor that becomes readable when the process ends (Linux 5.3 and later).
  int (*pidfd_open)(pid_t pid, unsigned int flags);
  int (*poll)(struct pollfd* descriptors, nfds_t count, int milliseconds);
  int (*waitid)(idtype_t type, id_t id, siginfo_t* info, int options);
  // Process attributes and pipes (for a runner that supervises its programs).
  int (*prctl)(int option, unsigned long second, unsigned long third, unsigned long fourth,
               unsigned long fifth);
  int (*pipe2)(int descriptors[2], int flags);
  // Modules.
  void* (*dlopen)(const char* path, int flags);
  void* (*dlsym)(void* module, const char* name);
  int (*dlclose)(void* module);
  char* (*dlerror)();
  // The module (shared library or executable) that holds `address`.
  int (*dladdr)(const void* address, Dl_info* info);
  // Clocks and random numbers.
  int (*clock_gettime)(clockid_t clock, struct timespec* time);
  ssize_t (*getrandom)(void* buffer, size_t size, unsigned int flags);
};

// The table in use.
np_os_calls& np_os();
// The system's own functions, for a replacement that wants to pass a call on.
const np_os_calls& np_os_system();
// Puts every entry of the table back to the system's function.
void np_os_restore();

// Owns a descriptor for one scope and closes it on every path.
struct np_os_descriptor {
  int fd = -1;
  np_os_descriptor() = default;
  explicit np_os_descriptor(int descriptor) : fd(descriptor) {}
  ~np_os_descriptor() {
    if (fd >= 0) np_os().close(fd);
  }
  np_os_descriptor(const np_os_descriptor&) = delete;
  np_os_descriptor& operator=(const np_os_descriptor&) = delete;
};

// Repeats a call while it fails with EINTR; returns its last result.
template <typename Call>
auto np_os_retry(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}
