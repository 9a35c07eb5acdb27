// The option store: named option sets under one shared/exclusive lock.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bb/lock_hold.h"
#include "platform/bb/qzbb.h"
#include "platform/sys/environment.h"
#include "qzbase/config.h"
#include "qzbase/directory.h"
#include "src/config/config_options_internal.h"
#include "src/core/no_throw.h"

namespace {

qzLockHandle storeLock = 0;

class QzbConfigOptionsImpl final : public QzbConfigOptions {
 public:
  bool setOption(const QzbString& key, const QzbString& value) override;
  bool getOptionAt(int index, QzbString* key, QzbString* value) override;
  bool getOption(const QzbString& key, QzbString* value) override;
  void deleteOption(const QzbString& key) override;
  int getOptionCount() override;
  void readEnvironment() override;
  bool readConfigFile(QzbConfigFile& file) override;
  bool readConfigDirectory(const QzbString& directory, const QzbString& extension) override;
  QzbString getErrorMessage() override { return errorText_; }

 private:
  std::vector<std::pair<QzbString, QzbString>> entries_;
  std::map<QzbString, int, QzbStringLessInsensitive> index_;
  QzbString errorText_;
};

using Registry = std::map<QzbString, std::unique_ptr<QzbConfigOptionsImpl>, QzbStringLess>;
Registry* registry = nullptr;

QzbString registryKey(const QzbString& name) {
  QzbString key("QZB_CONF_OPT/", false);
  key.append(name, nullptr);
  return key;
}

bool QzbConfigOptionsImpl::setOption(const QzbString& key, const QzbString& value) {
  const QzLockHold hold(storeLock, QZ_LOCK_EXCLUSIVE);
  qzbNoThrow([&] {
    const auto found = index_.find(key);
    if (found != index_.end()) {
      entries_[static_cast<std::size_t>(found->second)].second = value;
      return;
    }
    entries_.emplace_back(key, value);
    try {
      index_.emplace(key, static_cast<int>(entries_.size()) - 1);
    } catch (const std::bad_alloc&) {
      entries_.pop_back();  // the two containers always hold the same keys
      throw;
    }
  });
  return true;
}

bool QzbConfigOptionsImpl::getOptionAt(int index, QzbString* key, QzbString* value) {
  const QzLockHold hold(storeLock, QZ_LOCK_SHARED);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
  const auto& entry = entries_[static_cast<std::size_t>(index)];
  if (key != nullptr) *key = entry.first;
  *value = entry.second;
  return true;
}

bool QzbConfigOptionsImpl::getOption(const QzbString& key, QzbString* value) {
  const QzLockHold hold(storeLock, QZ_LOCK_SHARED);
  const auto found = index_.find(key);
  if (found == index_.end()) {
    value->setNull();
    return false;
  }
  *value = entries_[static_cast<std::size_t>(found->second)].second;
  return true;
}

void QzbConfigOptionsImpl::deleteOption(const QzbString& key) {
  const QzLockHold hold(storeLock, QZ_LOCK_EXCLUSIVE);
  const auto found = index_.find(key);
  if (found == index_.end()) return;
  const int position = found->second;
  index_.erase(found);
  entries_.erase(entries_.begin() + position);
  for (auto& [name, at] : index_) {
    if (at > position) --at;
  }
}

int QzbConfigOptionsImpl::getOptionCount() {
  const QzLockHold hold(storeLock, QZ_LOCK_SHARED);
  return static_cast<int>(entries_.size());
}

void QzbConfigOptionsImpl::readEnvironment() {
  qzbNoThrow([&] {
    for (const std::string& entry : np_env_entries_utf8()) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos) continue;
      setOption(QzbString(entry.substr(0, equals).c_str(), false),
                QzbString(entry.c_str() + equals + 1, false));
    }
  });
}

bool QzbConfigOptionsImpl::readConfigFile(QzbConfigFile& file) {
  QzbString key;
  QzbString value;
  for (bool more = file.getNextEntry(true, &key, &value); more;
       more = file.getNextEntry(false, &key, &value)) {
    if (!setOption(key, value)) return false;
  }
  return true;
}

bool QzbConfigOptionsImpl::readConfigDirectory(const QzbString& directory,
                                               const QzbString& extension) {
  QzbString suffix;
  if (extension.length() > 0) {
    suffix.assign(".");
    suffix.append(extension, nullptr);
  }
  QzbDirectoryListing listing;
  if (!listing.init(directory, 1)) {
    errorText_ = listing.getErrorMessage();
    return false;
  }
  QzbConfigFile files;
  bool complete = true;
  while (listing.next()) {
    const QzbString path = listing.getFullPathName();
    if (suffix.length() > 0 &&
        path.right(static_cast<int>(suffix.length())).compare(suffix, false) != 0) {
      continue;
    }
    // A file that cannot be read is passed over; the others are still read.
    if (files.read(path)) continue;
    complete = false;
    errorText_ = qzbStringFormat("'%s': %s", path.asCstr(), files.getErrorMessage().asCstr());
  }
  readConfigFile(files);
  return complete;
}

}  // namespace

QzbConfigOptions* qzbGetConfigOptions(const QzbString& name) {
  if (storeLock == 0) return nullptr;
  const QzbString key = registryKey(name);
  const QzLockHold hold(storeLock, QZ_LOCK_EXCLUSIVE);
  if (registry == nullptr) return nullptr;
  return qzbNoThrow(static_cast<QzbConfigOptions*>(nullptr), [&]() -> QzbConfigOptions* {
    auto& set = (*registry)[key];
    if (!set) set.reset(new QzbConfigOptionsImpl);
    return set.get();
  });
}

void qzbClearConfigOptions(const QzbString& name) {
  if (storeLock == 0) return;
  const QzbString key = registryKey(name);
  const QzLockHold hold(storeLock, QZ_LOCK_EXCLUSIVE);
  if (registry != nullptr) registry->erase(key);
}

bool createOptionStore() {
  storeLock = qzLockCreate(1, 1);
  if (storeLock == 0) return false;
  registry = new (std::nothrow) Registry;
  qzLockRelease(storeLock);
  return registry != nullptr;
}

void destroyOptionStore() {
  if (storeLock == 0) return;
  qzLockGet(storeLock, QZ_LOCK_EXCLUSIVE, QZ_LOCK_WAIT);
  delete registry;
  registry = nullptr;
  qzLockRelease(storeLock);
  qzLockDestroy(storeLock);
  storeLock = 0;
}
