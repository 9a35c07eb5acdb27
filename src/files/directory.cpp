// QzbDirectoryListing over the platform's directory service; path joining and splitting.
#include "qzbase/directory.h"

#include <memory>
#include <new>

#include "platform/fio/fio.h"
#include "platform/fio/fio_dir.h"
#include "platform/fio/fio_file.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"

namespace {

constexpr const char* kSource = "src/qzbdir";
constexpr unsigned int kStackBuffer = 255;

// A buffer of `size` bytes: on the stack when small, otherwise from the heap.
class PathBuffer {
 public:
  explicit PathBuffer(unsigned int size)
      : heap_(size > kStackBuffer ? new (std::nothrow) char[size] : nullptr),
        data_(size > kStackBuffer ? heap_.get() : stack_) {}
  char* data() { return data_; }

 private:
  char stack_[kStackBuffer];
  std::unique_ptr<char[]> heap_;
  char* data_;
};

}  // namespace

struct QzbDirectoryListing::State {
  np_dir* handle = nullptr;
  std::unique_ptr<char[]> path;
  QzbString name;
  bool isDirectory = false;
  QzbDate timestamp;
  unsigned long timestampValue = 0;
  unsigned long size = 0;

  ~State() { np_dir_close(handle); }
};

QzbDirectoryListing::QzbDirectoryListing() : state_(nullptr) {}

QzbDirectoryListing::~QzbDirectoryListing() {
  delete state_;
}

bool QzbDirectoryListing::init(const QzbString& directory, int flags) {
  if (state_ != nullptr) return false;
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (state != nullptr) state->path.reset(new (std::nothrow) char[np_dir_pathlen]);
  if (state == nullptr || state->path == nullptr) {
    errorText_ = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  state->path[0] = '\0';
  int selection = NP_DIR_FILES | NP_DIR_HIDDEN;
  if ((flags & QzbDirectoryWithDirs) != 0) selection |= NP_DIR_DIRS;
  if ((flags & QzbDirectorySorted) != 0) selection |= NP_DIR_SORTED;
  const int rc = np_dir_open(directory.asCstr(), selection, &state->handle);
  if (rc == 0) {
    state_ = state.release();
    return true;
  }
  const char* text = directory.asCstr();
  switch (rc) {
    case NP_DIR_ENOENT:
      errorText_ = qzbMessage(kSource, qzbmsg::base::kDirectoryMissing, text);
      break;
    case NP_DIR_ENOTDIR:
      errorText_ = qzbMessage(kSource, qzbmsg::base::kNotADirectory, text);
      break;
    case NP_DIR_EACCES:
      errorText_ = qzbMessage(kSource, qzbmsg::base::kDirectoryAccessDenied, text);
      break;
    default:
      errorText_ = qzbMessage(kSource, qzbmsg::base::kDirectoryOpenFailed, text, rc);
      break;
  }
  return false;
}

bool QzbDirectoryListing::next() {
  if (state_ == nullptr) return false;
  char* path = state_->path.get();
  path[np_dir_pathlen - 1] = '\0';
  np_dir_entry entry{};
  if (np_dir_next_stat(state_->handle, path, np_dir_pathlen - 1, &entry) != 0) return false;
  state_->isDirectory = entry.kind == NP_FIO_KIND_DIRECTORY;
  state_->timestampValue = entry.modified > 0 ? static_cast<unsigned long>(entry.modified) : 0;
  int year, month, day, hour, minute, second;
  if (np_dir_localtime(entry.modified, &year, &month, &day, &hour, &minute, &second) == 0) {
    state_->timestamp.assign(year, month, day, hour, minute, second);
  } else {
    state_->timestamp = QzbDate();
  }
  state_->size = entry.size > 0 ? static_cast<unsigned long>(entry.size) : 0;
  QzbString fullPath;
  fullPath.assign(path);
  qzbParsePath(fullPath, &state_->name);
  return true;
}

QzbString QzbDirectoryListing::getName() {
  return state_ == nullptr ? QzbString() : state_->name;
}

QzbString QzbDirectoryListing::getFullPathName() {
  QzbString result;
  if (state_ != nullptr && state_->path != nullptr) result.assign(state_->path.get());
  return result;
}

bool QzbDirectoryListing::isDir() {
  return state_ != nullptr && state_->isDirectory;
}

QzbDate QzbDirectoryListing::getTimestamp() {
  return state_ == nullptr ? QzbDate() : state_->timestamp;
}

unsigned long QzbDirectoryListing::getTimestampLong() {
  return state_ == nullptr ? 0 : state_->timestampValue;
}

unsigned long QzbDirectoryListing::getSize() {
  return state_ == nullptr ? 0 : state_->size;
}

bool QzbDirectoryListing::isReadOnly() {
  if (state_ == nullptr) return false;
  if (state_->path == nullptr) return true;
  return np_fio_open(state_->path.get(), 130, nullptr) != 0;
}

QzbString QzbDirectoryListing::getErrorMessage() {
  return errorText_;
}

QzbString qzbConcatPath(const QzbString& directory, const QzbString& name) {
  const unsigned int size = name.cStrSize() + directory.cStrSize() + 2;
  PathBuffer buffer(size);
  QzbString result;
  if (buffer.data() == nullptr) return result;
  buffer.data()[size - 1] = '\0';
  if (np_fio_pcat(directory.asCstr(), name.asCstr(), buffer.data(), static_cast<int>(size - 1)) ==
      0) {
    result.assign(buffer.data());
  }
  return result;
}

QzbString qzbParsePath(const QzbString& path, QzbString* name) {
  if (name != nullptr) name->setNull();
  const unsigned int size = path.cStrSize();
  PathBuffer directoryBuffer(size);
  PathBuffer nameBuffer(size);
  QzbString result;
  if (directoryBuffer.data() == nullptr || nameBuffer.data() == nullptr) return result;
  if (np_fio_pparse(path.asCstr(), directoryBuffer.data(), static_cast<int>(size),
                    nameBuffer.data(), static_cast<int>(size)) != 0) {
    return result;
  }
  if (name != nullptr) name->assign(nameBuffer.data());
  result.assign(directoryBuffer.data());
  return result;
}
