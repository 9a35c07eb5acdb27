// System services: programs started with posix_spawn in a process group of their own.
#include "platform/sys/proc.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/sys/sysservices.h"

struct np_proc {
  pid_t pid = -1;
  // Readable once the program has ended; -1 when the kernel gives none (then the wait polls).
  int pidfd = -1;
  bool reaped = false;
  int state = 0;
  int exitCode = 0;
  int cause = NP_PROC_BY_ITSELF;
  std::string error;
};

namespace {

constexpr int kGraceMilliseconds = 2000;

std::int64_t nowMilliseconds() {
  timespec now{};
  np_os().clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void setError(np_proc* process, const std::string& what, int error) {
  process->error = what + ": " + std::strerror(error);
}

// The inherited environment with the given entries applied ("NAME=VALUE" sets, "NAME"
// removes).
std::vector<std::string> mergedEnvironment(char* const* additions) {
  std::vector<std::string> entries = np_env_entries();
  for (char* const* addition = additions; *addition != nullptr; ++addition) {
    const std::string entry = *addition;
    const std::size_t equals = entry.find('=');
    const std::string prefix =
        equals == std::string::npos ? entry + "=" : entry.substr(0, equals + 1);
    std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
    if (equals != std::string::npos) entries.push_back(entry);
  }
  return entries;
}

// posix_spawn's two set-up records, destroyed on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Own process group, no blocked signals and every signal at its default action (an
  // ignored SIGPIPE of the caller would otherwise be inherited); standard input and output
  // as the flags say; every other descriptor closed.
  int prepare(bool noInput, int outputFd) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int result = posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result == 0) result = posix_spawnattr_setpgroup(&attributes_, 0);
    if (result == 0) result = posix_spawnattr_setsigmask(&attributes_, &none);
    if (result == 0) result = posix_spawnattr_setsigdefault(&attributes_, &all);
    if (result == 0 && noInput) {
      result = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    if (result == 0 && outputFd >= 0) {
      result = posix_spawn_file_actions_adddup2(&actions_, outputFd, 1);
      if (result == 0) result = posix_spawn_file_actions_adddup2(&actions_, outputFd, 2);
    }
    if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    return result;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() {
    if (fd >= 0) np_os().close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd = -1;
};

int start(np_proc* process, const char* const* argv, bool searchPath, int flags,
          const np_proc_launch* launch) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
    process->error = "no program to start";
    return EINVAL;
  }
  const std::string program = argv[0];
  Descriptor output;
  if ((flags & NP_PROC_CAPTURE) != 0) {
    if (launch == nullptr || launch->outputPath == nullptr) {
      process->error = "no output file for the program '" + program + "'";
      return EINVAL;
    }
    output.fd = np_os_retry([&] {
      return np_os().open(launch->outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                          0600);
    });
    if (output.fd < 0) {
      const int error = errno;
      setError(process, std::string("cannot open the output file '") + launch->outputPath + "'",
               error);
      return error;
    }
  }
  std::vector<std::string> entries;
  std::vector<char*> environment;
  char* const* envp = np_os().environment();
  if ((flags & NP_PROC_ENVIRONMENT) != 0 && launch != nullptr && launch->environment != nullptr) {
    entries = mergedEnvironment(launch->environment);
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    envp = environment.data();
  }
  SpawnSetup setup;
  int result = setup.prepare((flags & NP_PROC_NO_INPUT) != 0, output.fd);
  if (result != 0) {
    setError(process, "cannot prepare the start of '" + program + "'", result);
    return result;
  }
  auto* arguments = const_cast<char* const*>(argv);
  const bool search = searchPath && program.find('/') == std::string::npos;
  pid_t pid = -1;
  result = search ? np_os().posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(),
                                         arguments, envp)
                  : np_os().posix_spawn(&pid, argv[0], setup.actions(), setup.attributes(),
                                        arguments, envp);
  if (result != 0) {
    setError(process, "cannot start '" + program + "'", result);
    return result;
  }
  process->pid = pid;
  process->pidfd = np_os().pidfd_open(pid, 0);
  return 0;
}

// Programs left running by np_proc_detach, collected once they have ended.
struct Detached {
  std::mutex lock;
  std::vector<pid_t> programs;
};

Detached& detached() {
  static Detached* list = new Detached;  // never destroyed: detach may run at exit
  return *list;
}

void collectDetached() {
  Detached& list = detached();
  const std::lock_guard<std::mutex> hold(list.lock);
  std::erase_if(list.programs, [](pid_t pid) {
    int status = 0;
    return np_os().waitpid(pid, &status, WNOHANG) != 0;  // ended (collected now), or gone
  });
}

int startWithHandle(const char* const* argv, bool searchPath, int flags,
                    const np_proc_launch* launch, np_proc** handle) {
  if (handle == nullptr) return EINVAL;
  collectDetached();
  *handle = new (std::nothrow) np_proc;
  if (*handle == nullptr) return ENOMEM;
  try {
    return start(*handle, argv, searchPath, flags, launch);
  } catch (const std::bad_alloc&) {
    (*handle)->error = "not enough memory to start the program";
    return ENOMEM;
  }
}

// Waits, without collecting it, until the program has ended or the deadline (on the
// monotonic clock, in milliseconds) has passed; true when it has ended.
bool endedBy(np_proc* process, std::int64_t deadline) {
  int pause = 1;
  for (;;) {
    const std::int64_t left = deadline - nowMilliseconds();
    if (process->pidfd >= 0) {
      pollfd ready{process->pidfd, POLLIN, 0};
      const int result = np_os().poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
      if (result > 0) return true;
      if (result == 0 && left <= 0) return false;
      if (result < 0 && errno != EINTR) {  // from now on, ask waitid
        np_os().close(process->pidfd);
        process->pidfd = -1;
      }
      continue;
    }
    siginfo_t info{};
    const int result =
        np_os().waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0 && info.si_pid != 0) return true;
    if (result < 0 && errno != EINTR) return true;  // nothing to wait for: let waitpid say why
    if (left <= 0) return false;
    np_os().poll(nullptr, 0, static_cast<int>(left < pause ? left : pause));
    if (pause < 50) pause *= 2;
  }
}

// Collects the ended program; 0 or an errno value.
int reap(np_proc* process, bool aborted) {
  int status = 0;
  const pid_t result = np_os_retry([&] { return np_os().waitpid(process->pid, &status, 0); });
  if (result < 0) {
    const int error = errno;
    setError(process, "cannot get the status of process " + std::to_string(process->pid), error);
    return error;
  }
  process->reaped = true;
  if (WIFSIGNALED(status)) {
    process->state = NP_PROC_ABORTED;
    process->exitCode = WTERMSIG(status);
  } else {
    process->state = aborted ? NP_PROC_ABORTED : NP_PROC_EXITED;
    process->exitCode = WEXITSTATUS(status);
  }
  return 0;
}

// Ends the program's process group: SIGTERM, a grace to end, then SIGKILL for whatever of
// the group is left (the leader stays uncollected until then, so its group id cannot be
// reused meanwhile).
void endGroup(np_proc* process) {
  np_os().kill(-process->pid, SIGTERM);
  endedBy(process, nowMilliseconds() + kGraceMilliseconds);
  np_os().kill(-process->pid, SIGKILL);
}

}  // namespace

int np_proc_execute(const char* const* argv, int flags, const np_proc_launch* launch,
                    np_proc** handle) {
  return startWithHandle(argv, true, flags, launch, handle);
}

int np_proc_shellexec(const char* commandLine, int flags, const np_proc_launch* launch,
                      np_proc** handle) {
  if (commandLine == nullptr) commandLine = "";
  const char* const argv[] = {"/bin/sh", "-c", commandLine, nullptr};
  return startWithHandle(argv, false, flags, launch, handle);
}

namespace {

// The wait of np_proc_wait (endAtLimit) and np_proc_waitfor.
int waitFor(np_proc* handle, int timeLimit, bool endAtLimit, int* state, int* exitCode) {
  if (handle == nullptr) return EINVAL;
  if (handle->pid <= 0) {
    handle->error = "the program was not started";
    return ECHILD;
  }
  if (!handle->reaped) {
    bool aborted = false;
    if (timeLimit > 0 &&
        !endedBy(handle, nowMilliseconds() + static_cast<std::int64_t>(timeLimit) * 1000)) {
      if (!endAtLimit) {
        if (state != nullptr) *state = NP_PROC_RUNNING;
        if (exitCode != nullptr) *exitCode = 0;
        return 0;
      }
      endGroup(handle);
      handle->cause = NP_PROC_BY_TIME_LIMIT;
      aborted = true;
    }
    const int result = reap(handle, aborted);
    if (result != 0) return result;
  }
  if (state != nullptr) *state = handle->state;
  if (exitCode != nullptr) *exitCode = handle->exitCode;
  return 0;
}

}  // namespace

int np_proc_wait(np_proc* handle, int timeLimit, int* state, int* exitCode) {
  return waitFor(handle, timeLimit, true, state, exitCode);
}

int np_proc_waitfor(np_proc* handle, int timeLimit, int* state, int* exitCode) {
  return waitFor(handle, timeLimit, false, state, exitCode);
}

int np_proc_endcause(const np_proc* handle) {
  return handle != nullptr ? handle->cause : NP_PROC_BY_ITSELF;
}

const char* np_proc_geterr(const np_proc* handle) {
  if (handle == nullptr) return "not enough memory for a process handle";
  return handle->error.c_str();
}

void np_proc_destroy(np_proc* handle) {
  if (handle == nullptr) return;
  if (handle->pid > 0 && !handle->reaped) {
    np_os().kill(-handle->pid, SIGKILL);
    int status = 0;
    np_os_retry([&] { return np_os().waitpid(handle->pid, &status, 0); });
  }
  if (handle->pidfd >= 0) np_os().close(handle->pidfd);
  delete handle;
}

void np_proc_detach(np_proc* handle) {
  if (handle == nullptr) return;
  if (handle->pid > 0 && !handle->reaped) {
    try {
      Detached& list = detached();
      const std::lock_guard<std::mutex> hold(list.lock);
      list.programs.push_back(handle->pid);
    } catch (const std::bad_alloc&) {
      // Not collected before this process ends: a finished program stays a zombie till then.
    }
  }
  if (handle->pidfd >= 0) np_os().close(handle->pidfd);
  delete handle;
}
