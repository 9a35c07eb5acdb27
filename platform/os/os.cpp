// The table of the operating system's calls, filled with the system's own functions.
#include "platform/os/os.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// open is variadic; the table holds a fixed signature.
int systemOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int systemStat(const char* path, struct stat* status) {
  return ::stat(path, status);
}
int systemLstat(const char* path, struct stat* status) {
  return ::lstat(path, status);
}
int systemFstat(int fd, struct stat* status) {
  return ::fstat(fd, status);
}
// prctl is variadic; the table holds a fixed signature.
int systemPrctl(int option, unsigned long second, unsigned long third, unsigned long fourth,
                unsigned long fifth) {
  return ::prctl(option, second, third, fourth, fifth);
}
int systemDup(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
char** systemEnvironment() {
  return environ;
}

const np_os_calls kSystemCalls = {
    .open = systemOpen,
    .close = ::close,
    .dup = systemDup,
    .read = ::read,
    .write = ::write,
    .pread = ::pread,
    .lseek = ::lseek,
    .fstat = systemFstat,
    .stat = systemStat,
    .lstat = systemLstat,
    .ftruncate = ::ftruncate,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .link = ::link,
    .rename = ::rename,
    .unlink = ::unlink,
    .access = ::access,
    .readlink = ::readlink,
    .getcwd = ::getcwd,
    .isatty = ::isatty,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .mkdir = ::mkdir,
    .rmdir = ::rmdir,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .dirfd = ::dirfd,
    .fstatat = ::fstatat,
    .getenv = std::getenv,
    .setenv = ::setenv,
    .unsetenv = ::unsetenv,
    .environment = systemEnvironment,
    .posix_spawn = ::posix_spawn,
    .posix_spawnp = ::posix_spawnp,
    .waitpid = ::waitpid,
    .kill = ::kill,
    .sigaction = ::sigaction,
    .getpid = ::getpid,
    .geteuid = ::geteuid,
    .pidfd_open = ::pidfd_open,
    .poll = ::poll,
    .waitid = ::waitid,
    .prctl = systemPrctl,
    .pipe2 = ::pipe2,
    .dlopen = ::dlopen,
    .dlsym = ::dlsym,
    .dlclose = ::dlclose,
    .dlerror = ::dlerror,
    .dladdr = ::dladdr,
    .clock_gettime = ::clock_gettime,
    .getrandom = ::getrandom,
};

np_os_calls currentCalls = kSystemCalls;

}  // namespace

np_os_calls& np_os() {
  return currentCalls;
}

const np_os_calls& np_os_system() {
  return kSystemCalls;
}

void np_os_restore() {
  currentCalls = kSystemCalls;
}
