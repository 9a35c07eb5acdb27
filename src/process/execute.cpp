// QzbExecute: one external program started through the process services, with its output
// captured in a temporary file.
#include "qzbase/execute.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/chr/uchar.h"
#include "platform/fio/fio_file.h"
#include "platform/sys/proc.h"
#include "platform/sys/sysservices.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"
#include "src/core/owned_handle.h"
#include "src/process/shell_word.h"

namespace {

constexpr const char* kSource = "src/qzbexecute";
constexpr int kOutputLimit = 8191;
constexpr int kNoExitCode = -1;
// The exit status of a program that the time limit ended, as the timeout tool gives it.
constexpr int kTimeLimitStatus = 124;
// Added to the number of the signal that ended a program, as shells do.
constexpr int kSignalStatusBase = 128;

// The directory for the capture file: TMPDIR, else /tmp.
std::string temporaryDirectory() {
  char value[1024];
  const int length = np_env_get("TMPDIR", value, sizeof value);
  if (length > 0 && length < static_cast<int>(sizeof value)) return value;
  return "/tmp";
}

// The capture file, closed and removed on every path.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile() {
    if (handle_ != nullptr) np_fio_close(handle_);
    if (path_[0] != '\0') np_fio_unlink(path_);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int create() {
    return np_fio_tmpfile(temporaryDirectory().c_str(), "runprog", path_, sizeof path_, &handle_);
  }
  const char* path() const { return path_; }
  np_fio_file* handle() const { return handle_; }

 private:
  char path_[1024] = "";
  np_fio_file* handle_ = nullptr;
};

using ProcessHandle = OwnedHandle<np_proc, np_proc_destroy>;

// Every white-space character overwritten by as many spaces as it has bytes.
void flattenWhiteSpace(char* text) {
  for (char* p = text; *p != '\0';) {
    int length = 0;
    const bool space = np_uchar_isspace(p, &length) != 0;
    if (length <= 0) length = 1;
    if (space) std::memset(p, ' ', static_cast<std::size_t>(length));
    p += length;
  }
}

}  // namespace

struct QzbExecute::Impl {
  QzbString errorMessage;
  QzbString command;
  std::vector<QzbString> options;
  std::vector<QzbString> environment;
  QzbString outputLog;
  int exitCode = kNoExitCode;
  bool outputCaptured = false;

  bool run(bool useShell, bool captureOutput, int timeLimit);
  void readOutput(const CaptureFile& capture);
};

bool QzbExecute::Impl::run(bool useShell, bool captureOutput, int timeLimit) {
  exitCode = kNoExitCode;
  outputCaptured = false;
  int flags = NP_PROC_NO_INPUT;
  std::vector<std::string> entries;
  std::vector<const char*> environmentArray;
  std::vector<std::string> arguments;
  std::vector<const char*> argumentArray;
  try {
    if (!environment.empty()) {
      for (const QzbString& entry : environment) entries.emplace_back(entry.asCstr());
      for (const std::string& entry : entries) environmentArray.push_back(entry.c_str());
      environmentArray.push_back(nullptr);
      flags |= NP_PROC_ENVIRONMENT;
    }
  } catch (const std::bad_alloc&) {
    errorMessage = qzbMessage(kSource, qzbmsg::event::kAllocationFailed, "");
    return false;
  }
  CaptureFile capture;
  np_proc_launch launch{
      nullptr, nullptr, nullptr,
      environmentArray.empty() ? nullptr : const_cast<char* const*>(environmentArray.data())};
  if (captureOutput) {
    flags |= NP_PROC_CAPTURE;
    const int error = capture.create();
    if (error != 0) {
      const char* description = np_fio_errdesc(error);
      errorMessage = qzbMessage(kSource, qzbmsg::event::kOutputFileFailed, error, "",
                                description != nullptr ? description : "");
      return false;
    }
    launch.outputPath = capture.path();
  }

  ProcessHandle process;
  int started = 0;
  try {
    if (useShell) {
      std::string line;
      appendShellWord(line, command.asCstr(), ShellQuoting::kSpacesOnly);
      for (const QzbString& option : options) {
        line += ' ';
        appendShellWord(line, option.asCstr(), ShellQuoting::kSpacesOnly);
      }
      started = np_proc_shellexec(line.c_str(), flags, &launch, &process.handle);
    } else {
      arguments.emplace_back(command.asCstr());
      for (const QzbString& option : options) arguments.emplace_back(option.asCstr());
      for (const std::string& argument : arguments) argumentArray.push_back(argument.c_str());
      argumentArray.push_back(nullptr);
      started = np_proc_execute(argumentArray.data(), flags, &launch, &process.handle);
    }
  } catch (const std::bad_alloc&) {
    errorMessage = qzbMessage(kSource, qzbmsg::event::kAllocationFailed, "");
    return false;
  }
  if (started != 0) {
    const char* reason = np_proc_geterr(process.handle);
    outputLog = qzbStringFormat("Failed to execute command %S. Error: %s", &command, reason);
    errorMessage = qzbMessage(kSource, qzbmsg::event::kCommandStartFailed, reason);
    return false;
  }

  bool result = false;
  int state = 0;
  int code = 0;
  if (np_proc_wait(process.handle, timeLimit, &state, &code) != 0) {
    const char* reason = np_proc_geterr(process.handle);
    outputLog = qzbStringFormat("Failed to get status of command %S. Error: %s", &command, reason);
    errorMessage = qzbMessage(kSource, qzbmsg::event::kCommandStatusFailed, reason);
  } else if (state == NP_PROC_ABORTED) {
    outputLog = qzbStringFormat("Command aborted with error: %d", code);
    errorMessage = qzbMessage(kSource, qzbmsg::event::kCommandAborted, code);
    int stopSignal = 0;
    const int cause = np_proc_endcause(process.handle, &stopSignal);
    exitCode = cause == NP_PROC_BY_TIME_LIMIT ? kTimeLimitStatus
               : cause == NP_PROC_BY_SIGNAL   ? kSignalStatusBase + stopSignal
                                              : kSignalStatusBase + code;
  } else {
    exitCode = code;
    result = true;
  }
  if (captureOutput) readOutput(capture);
  return result;
}

void QzbExecute::Impl::readOutput(const CaptureFile& capture) {
  np_fio_status status{};
  if (np_fio_stat(capture.path(), &status) != 0 || status.size <= 0) return;
  const std::int64_t wanted = status.size < kOutputLimit ? status.size : kOutputLimit;
  char* buffer = new (std::nothrow) char[wanted + 1];
  if (buffer == nullptr) {
    outputLog.assign("Failed to allocate memory to read program output");
    return;
  }
  const std::int64_t got = np_fio_getb(capture.handle(), buffer, wanted);
  if (got > 0 && buffer[0] != '\0') {
    buffer[got] = '\0';
    flattenWhiteSpace(buffer);
    outputLog.assign(buffer);
    outputCaptured = !outputLog.isNull();
  }
  delete[] buffer;
}

bool QzbExecute::superviseRuns() {
  return np_proc_supervise() == 0;
}

QzbExecute::QzbExecute() : impl_(new (std::nothrow) Impl) {}

QzbExecute::~QzbExecute() {
  delete impl_;
}

QzbExecute::QzbExecute(const QzbExecute& other) : impl_(nullptr) {
  if (other.impl_ == nullptr) return;
  try {
    impl_ = new Impl(*other.impl_);
  } catch (const std::bad_alloc&) {
    impl_ = nullptr;
  }
}

QzbExecute& QzbExecute::operator=(const QzbExecute& other) {
  if (this == &other) return *this;
  Impl* copy = nullptr;
  if (other.impl_ != nullptr) {
    try {
      copy = new Impl(*other.impl_);
    } catch (const std::bad_alloc&) {
      return *this;  // keeps its own state rather than sharing or losing it
    }
  }
  delete impl_;
  impl_ = copy;
  return *this;
}

void QzbExecute::setCommand(const QzbString& command) {
  if (impl_ != nullptr) impl_->command = command;
}

void QzbExecute::addOption(const QzbString& option) {
  if (impl_ == nullptr) return;
  try {
    impl_->options.push_back(option);
  } catch (const std::bad_alloc&) {
  }
}

void QzbExecute::addEnvironment(const QzbString& entry) {
  if (impl_ == nullptr) return;
  try {
    impl_->environment.push_back(entry);
  } catch (const std::bad_alloc&) {
  }
}

bool QzbExecute::run(bool useShell, bool captureOutput, int timeLimit) {
  return impl_ != nullptr && impl_->run(useShell, captureOutput, timeLimit);
}

QzbString QzbExecute::getErrorMessage() {
  return impl_ != nullptr ? impl_->errorMessage : QzbString();
}

int QzbExecute::getExitCode() {
  return impl_ != nullptr ? impl_->exitCode : kNoExitCode;
}

bool QzbExecute::isOutputCaptured() {
  return impl_ != nullptr && impl_->outputCaptured;
}

QzbString QzbExecute::getOutputLog() {
  return impl_ != nullptr ? impl_->outputLog : QzbString();
}
