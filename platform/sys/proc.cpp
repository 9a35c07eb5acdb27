// System services: programs started with posix_spawn in a process group of their own.
#include "platform/sys/proc.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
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
  int stopSignal = 0;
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

// The programs that these services started and have not collected yet, and those of them
// that np_proc_detach left running (collected once they have ended). Any other child of
// this process was reparented to it (np_proc_supervise).
struct Programs {
  std::mutex lock;
  std::vector<pid_t> started;
  std::vector<pid_t> detached;
};

Programs& programs() {
  // Built in place, allocating nothing, and never destroyed: a detach may run at exit.
  alignas(Programs) static unsigned char storage[sizeof(Programs)];
  static Programs* const list = new (storage) Programs;
  return *list;
}

// Adds or forgets a started program; without memory for the list, a supervising wait may
// take it for a reparented process (and end it).
void noteStarted(pid_t pid) {
  Programs& list = programs();
  const std::lock_guard<std::mutex> hold(list.lock);
  try {
    list.started.push_back(pid);
  } catch (const std::bad_alloc&) {
  }
}

void noteCollected(pid_t pid) {
  Programs& list = programs();
  const std::lock_guard<std::mutex> hold(list.lock);
  std::erase(list.started, pid);
}

void collectDetached() {
  Programs& list = programs();
  const std::lock_guard<std::mutex> hold(list.lock);
  std::erase_if(list.detached, [&](pid_t pid) {
    int status = 0;
    if (np_os().waitpid(pid, &status, WNOHANG) == 0) return false;  // still running
    std::erase(list.started, pid);
    return true;
  });
}

int startWithHandle(const char* const* argv, bool searchPath, int flags,
                    const np_proc_launch* launch, np_proc** handle) {
  if (handle == nullptr) return EINVAL;
  collectDetached();
  *handle = new (std::nothrow) np_proc;
  if (*handle == nullptr) return ENOMEM;
  try {
    const int result = start(*handle, argv, searchPath, flags, launch);
    if (result == 0) noteStarted((*handle)->pid);
    return result;
  } catch (const std::bad_alloc&) {
    (*handle)->error = "not enough memory to start the program";
    return ENOMEM;
  }
}

// Supervision (np_proc_supervise): the stop signal received, and a pipe that its handler
// writes to, so that a wait wakes up.
volatile sig_atomic_t stopSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

void onStopSignal(int signal) {
  const int saved = errno;
  stopSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = np_os_system().write(wakeWrite, &byte, 1);
  errno = saved;
}

bool supervising() {
  return wakeRead >= 0;
}

enum class WaitEnd { kEnded, kDeadline, kStopSignal };

// Waits, without collecting it, until the program has ended or the deadline (on the
// monotonic clock, in milliseconds) has passed, or, when `stoppable`, a stop signal came.
WaitEnd endedBy(np_proc* process, std::int64_t deadline, bool stoppable) {
  constexpr std::int64_t kLongestPoll = 60 * 60 * 1000;
  stoppable = stoppable && supervising();
  int pause = 1;
  for (;;) {
    if (stoppable && stopSignal != 0) return WaitEnd::kStopSignal;
    const std::int64_t left = deadline - nowMilliseconds();
    const int timeout = static_cast<int>(left <= 0 ? 0 : left < kLongestPoll ? left : kLongestPoll);
    if (process->pidfd >= 0) {
      pollfd ready[2] = {{process->pidfd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      const int result = np_os().poll(ready, stoppable ? 2 : 1, timeout);
      if (result > 0 && ready[0].revents != 0) return WaitEnd::kEnded;
      if (result == 0 && left <= 0) return WaitEnd::kDeadline;
      if (result < 0 && errno != EINTR) {  // from now on, ask waitid
        np_os().close(process->pidfd);
        process->pidfd = -1;
      }
      continue;
    }
    siginfo_t info{};
    const int result =
        np_os().waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0 && info.si_pid != 0) return WaitEnd::kEnded;
    if (result < 0 && errno != EINTR) return WaitEnd::kEnded;  // let waitpid say why
    if (left <= 0) return WaitEnd::kDeadline;
    pollfd wake{wakeRead, POLLIN, 0};
    np_os().poll(stoppable ? &wake : nullptr, stoppable ? 1 : 0, timeout < pause ? timeout : pause);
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
  noteCollected(process->pid);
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
  endedBy(process, nowMilliseconds() + kGraceMilliseconds, false);
  np_os().kill(-process->pid, SIGKILL);
}

// The child processes of this process, from /proc/self/task/*/children.
std::vector<pid_t> childProcesses() {
  std::vector<pid_t> children;
  DIR* tasks = np_os().opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (const dirent* task = np_os().readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
    const np_os_descriptor file(np_os_retry(
        [&] { return np_os().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); }));
    if (file.fd < 0) continue;
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = np_os_retry([&] { return np_os().read(file.fd, buffer, sizeof buffer); })) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find(' ', at);
      const std::string number = text.substr(at, end == std::string::npos ? end : end - at);
      if (!number.empty()) children.push_back(static_cast<pid_t>(std::stol(number)));
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  np_os().closedir(tasks);
  return children;
}

// Ends and collects every process that was reparented to this one, again and again until
// none is left (ending one may hand its own children over).
void endReparented() {
  constexpr int kRounds = 64;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> orphans = childProcesses();
    {
      Programs& list = programs();
      const std::lock_guard<std::mutex> hold(list.lock);
      std::erase_if(orphans, [&](pid_t pid) { return std::ranges::count(list.started, pid) > 0; });
    }
    if (orphans.empty()) return;
    for (const pid_t orphan : orphans) {
      np_os().kill(-orphan, SIGKILL);  // its group, when it leads one (setsid)
      np_os().kill(orphan, SIGKILL);
    }
    for (const pid_t orphan : orphans) {
      int status = 0;
      np_os_retry([&] { return np_os().waitpid(orphan, &status, 0); });
    }
  }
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
    if (timeLimit > 0 || supervising()) {
      const std::int64_t deadline =
          timeLimit > 0 ? nowMilliseconds() + static_cast<std::int64_t>(timeLimit) * 1000
                        : std::numeric_limits<std::int64_t>::max();
      const WaitEnd end = endedBy(handle, deadline, endAtLimit);
      if (end == WaitEnd::kDeadline && !endAtLimit) {
        if (state != nullptr) *state = NP_PROC_RUNNING;
        if (exitCode != nullptr) *exitCode = 0;
        return 0;
      }
      if (end != WaitEnd::kEnded) {
        endGroup(handle);
        handle->cause = end == WaitEnd::kDeadline ? NP_PROC_BY_TIME_LIMIT : NP_PROC_BY_SIGNAL;
        handle->stopSignal = stopSignal;
        aborted = true;
      }
    }
    const int result = reap(handle, aborted);
    if (aborted && supervising()) {
      try {
        endReparented();
      } catch (const std::exception&) {
        // Without memory to list them, processes that left the group are not found.
      }
    }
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

int np_proc_endcause(const np_proc* handle, int* signal) {
  if (signal != nullptr) {
    *signal = handle != nullptr && handle->cause == NP_PROC_BY_SIGNAL ? handle->stopSignal : 0;
  }
  return handle != nullptr ? handle->cause : NP_PROC_BY_ITSELF;
}

int np_proc_supervise() {
  if (supervising()) return 0;
  if (np_os().prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return errno;
  int wake[2];
  if (np_os().pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  wakeWrite = wake[1];
  wakeRead = wake[0];
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (np_os().sigaction(signal, &action, nullptr) != 0) return errno;
  }
  return 0;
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
    noteCollected(handle->pid);
  }
  if (handle->pidfd >= 0) np_os().close(handle->pidfd);
  delete handle;
}

void np_proc_detach(np_proc* handle) {
  if (handle == nullptr) return;
  if (handle->pid > 0 && !handle->reaped) {
    try {
      Programs& list = programs();
      const std::lock_guard<std::mutex> hold(list.lock);
      list.detached.push_back(handle->pid);
    } catch (const std::bad_alloc&) {
      // Not collected before this process ends: a finished program stays a zombie till then.
    }
  }
  if (handle->pidfd >= 0) np_os().close(handle->pidfd);
  delete handle;
}
