// Named singletons: the QzbSingleton table and the registry of auto-singleton records,
// the latter guarded by the library's singleton lock.
#include "qzbase/singleton.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "platform/bb/lock_hold.h"
#include "platform/bb/qzbb.h"
#include "src/core/singleton_internal.h"
#include "src/frame/lifecycle_internal.h"

namespace {

constexpr std::size_t kItemNameBytes = 255;
constexpr std::size_t kRecordNameBytes = 254;

// The first `limit` bytes of a name, as the tables store it.
std::string cut(const char* name, std::size_t limit) {
  return std::string(name, strnlen(name, limit));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// QzbSingleton

QzbSingleton::SingleItem* QzbSingleton::mPool = nullptr;
int QzbSingleton::mCount = 0;

namespace {

bool holds(const QzbSingleton::SingleItem& item, const char* name) {
  return item.name[0] != '\0' && std::strncmp(item.name, name, kItemNameBytes) == 0;
}

}  // namespace

bool QzbSingleton::resize(int newCount) {
  auto* pool = new (std::nothrow) SingleItem[newCount]();
  if (pool == nullptr) return false;
  for (int i = 0; i < mCount && i < newCount; ++i) pool[i] = mPool[i];
  delete[] mPool;
  mPool = pool;
  return true;
}

void QzbSingleton::createRef(const char* name, void* object) {
  if (name == nullptr || name[0] == '\0') return;
  SingleItem* free = nullptr;
  for (int i = 0; i < mCount; ++i) {
    if (holds(mPool[i], name)) return;
    if (free == nullptr && mPool[i].name[0] == '\0') free = &mPool[i];
  }
  if (free == nullptr) {
    if (!resize(mCount + 1)) return;
    free = &mPool[mCount++];
  }
  const std::string stored = cut(name, kItemNameBytes);
  std::memcpy(free->name, stored.c_str(), stored.size() + 1);
  free->referenceCount = 1;
  free->object = object;
}

void* QzbSingleton::getRef(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int i = 0; i < mCount; ++i) {
    if (holds(mPool[i], name)) {
      ++mPool[i].referenceCount;
      return mPool[i].object;
    }
  }
  return nullptr;
}

bool QzbSingleton::decRef(const char* name) {
  if (name == nullptr || name[0] == '\0' || mCount == 0) return false;
  bool found = false;
  bool last = false;
  int unused = 0;
  for (int i = 0; i < mCount; ++i) {
    SingleItem& item = mPool[i];
    if (!found && holds(item, name)) {
      found = true;
      if (item.referenceCount > 0 && --item.referenceCount == 0) {
        item.name[0] = '\0';
        item.object = nullptr;
        last = true;
      }
    }
    if (item.referenceCount == 0) ++unused;
  }
  if (found && unused == mCount) {
    delete[] mPool;
    mPool = nullptr;
    mCount = 0;
  }
  return last;
}

// ---------------------------------------------------------------------------------------
// QzbAutoSingleton

struct QzbAutoSingleton::Record {
  qzLockHandle lock = 0;
  char name[kRecordNameBytes + 1] = {};
  std::int32_t count = 0;
  void* instance = nullptr;
};

namespace {

using Record = QzbAutoSingleton::Record;
using Registry = std::map<std::string, Record*>;

// Made with the first record and freed with the last; guarded by the singleton lock.
Registry* registry = nullptr;

Record* findRecord(const std::string& name) {
  if (registry == nullptr) return nullptr;
  const auto found = registry->find(name);
  return found != registry->end() ? found->second : nullptr;
}

// A record with its lock, entered in the registry with no holder yet; null without memory.
Record* addRecord(const std::string& name) {
  auto* record = new (std::nothrow) Record;
  if (record == nullptr) return nullptr;
  record->lock = qzLockCreate(0, 0);
  bool entered = false;
  if (record->lock != 0) {
    try {
      if (registry == nullptr) registry = new Registry;
      registry->emplace(name, record);
      entered = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!entered) {
    if (record->lock != 0) qzLockDestroy(record->lock);
    delete record;
    if (registry != nullptr && registry->empty()) {
      delete registry;
      registry = nullptr;
    }
    return nullptr;
  }
  std::memcpy(record->name, name.c_str(), name.size() + 1);
  return record;
}

// Takes a record out of the registry and frees it; returns its instance for the caller to
// destroy once the singleton lock is released.
void* dismantle(Record* record) {
  void* instance = record->instance;
  qzLockDestroy(record->lock);
  registry->erase(record->name);
  if (registry->empty()) {
    delete registry;
    registry = nullptr;
  }
  delete record;
  return instance;
}

}  // namespace

int qzbAutoSingletonRecords() {
  QzLockHold guard(qzbSingletonLock());
  return registry != nullptr ? static_cast<int>(registry->size()) : 0;
}

bool QzbAutoSingleton::initialize(bool* created) {
  if (created != nullptr) *created = false;
  if (record_ != nullptr) return false;
  QzLockHold guard(qzbSingletonLock());
  if (!guard.held()) return false;
  const char* singletonName = name();
  if (singletonName == nullptr || singletonName[0] == '\0') return false;
  const std::string key = cut(singletonName, kRecordNameBytes);
  Record* record = findRecord(key);
  if (record != nullptr) {
    ++record->count;
  } else {
    record = addRecord(key);
    if (record == nullptr) return false;
    record->instance = create();
    record->count = 1;
    if (created != nullptr) *created = true;
  }
  record_ = record;
  instance_ = record->instance;
  return true;
}

void QzbAutoSingleton::terminate() {
  QzLockHold guard(qzbSingletonLock());
  if (record_ == nullptr) return;
  Record* record = record_;
  // Detached in either case, so that a second terminate counts nothing down.
  record_ = nullptr;
  instance_ = nullptr;
  if (record->count > 1) {
    --record->count;
    return;
  }
  void* instance = dismantle(record);
  guard.release();
  destroy(instance);
}

bool QzbAutoSingleton::cleanupOnly() {
  if (record_ != nullptr) return false;
  QzLockHold guard(qzbSingletonLock());
  const char* singletonName = name();
  if (singletonName == nullptr || singletonName[0] == '\0') return false;
  Record* record = findRecord(cut(singletonName, kRecordNameBytes));
  if (record == nullptr) return true;
  if (record->count > 1) {
    --record->count;
    return true;
  }
  void* instance = dismantle(record);
  guard.release();
  destroy(instance);
  return true;
}

void QzbAutoSingleton::lock() {
  if (record_ != nullptr) qzLockGet(record_->lock, QZ_LOCK_EXCLUSIVE, QZ_LOCK_WAIT);
}

void QzbAutoSingleton::unlock() {
  if (record_ != nullptr) qzLockRelease(record_->lock);
}
