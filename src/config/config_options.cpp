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
#include "src/config/live_positions.h"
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
  // The slot of the entry at a position; slots and positions differ after deletions.
  std::size_t slotAt(std::size_t position) const {
    return positions_.liveCount() == positions_.slotCount() ? position
                                                            : positions_.slotAt(position);
  }
  // Closes the gaps of deleted entries, once they are as many as the entries that remain, so
  // that the array stays within twice its size at no more than a constant cost a deletion.
  void closeGaps();

  // The entries in the order in which their keys were first set; a deleted entry leaves a
  // gap (null strings) until closeGaps.
  std::vector<std::pair<QzbString, QzbString>> entries_;
  LivePositions positions_;  // which slots of entries_ remain
  std::map<QzbString, std::size_t, QzbStringLessInsensitive> index_;  // key to slot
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
      entries_[found->second].second = value;
      return;
    }
    // The three containers always hold the same entries: each step is taken back when a
    // later one runs out of memory.
    entries_.emplace_back(key, value);
    try {
      positions_.append();
    } catch (const std::bad_alloc&) {
      entries_.pop_back();
      throw;
    }
    try {
      index_.emplace(key, entries_.size() - 1);
    } catch (const std::bad_alloc&) {
      positions_.dropLast();
      entries_.pop_back();
      throw;
    }
  });
  return true;
}

bool QzbConfigOptionsImpl::getOptionAt(int index, QzbString* key, QzbString* value) {
  const QzLockHold hold(storeLock, QZ_LOCK_SHARED);
  if (index < 0 || static_cast<std::size_t>(index) >= positions_.liveCount()) return false;
  const auto& entry = entries_[slotAt(static_cast<std::size_t>(index))];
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
  *value = entries_[found->second].second;
  return true;
}

void QzbConfigOptionsImpl::deleteOption(const QzbString& key) {
  const QzLockHold hold(storeLock, QZ_LOCK_EXCLUSIVE);
  const auto found = index_.find(key);
  if (found == index_.end()) return;
  const std::size_t slot = found->second;
  index_.erase(found);
  entries_[slot].first.setNull();
  entries_[slot].second.setNull();
  positions_.remove(slot);
  if (positions_.slotCount() - positions_.liveCount() > positions_.liveCount()) closeGaps();
}

void QzbConfigOptionsImpl::closeGaps() {
  for (auto& element : index_) element.second = positions_.liveBefore(element.second);
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    if (!positions_.isLive(slot)) continue;
    if (kept != slot) entries_[kept] = std::move(entries_[slot]);
    ++kept;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  positions_.reset(kept);
}

int QzbConfigOptionsImpl::getOptionCount() {
  const QzLockHold hold(storeLock, QZ_LOCK_SHARED);
  return static_cast<int>(positions_.liveCount());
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
