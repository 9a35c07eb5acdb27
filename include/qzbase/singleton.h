/// @file
/// Named singletons: objects shared by independent parts of a process under a name.
///
/// QzbSingleton is a plain table from a name to a registered pointer with a reference
/// count; it creates nothing and takes no lock, so its callers must not use it from
/// several threads at once. QzbAutoSingleton is the base of objects whose one shared
/// instance per name is created on first use and destroyed when its last holder lets go;
/// its bookkeeping runs under the library's singleton lock, so holders on different threads
/// may attach and detach concurrently.
///
/// Example:
/// @code
/// class Cache : public QzbAutoSingleton {
///   const char* name() override { return "app.cache"; }
///   void* create() override { return new std::map<int, int>; }
///   void destroy(void* instance) override { delete static_cast<std::map<int, int>*>(instance); }
/// };
/// Cache cache;
/// bool created = false;
/// if (cache.initialize(&created)) { /* cache.instance() is shared process-wide */ cache.terminate(); }
/// @endcode
#pragma once

#include <cstdint>

#include "qzbase/defs.h"

/// A process-wide table of named objects with reference counts.
class QZB_EXPORT QzbSingleton {
 public:
  /// One entry of the table.
  struct SingleItem {
    char name[256];  ///< cut to 255 bytes; empty marks a free entry
    /// The references held; the entry is freed when it reaches 0.
    std::int32_t referenceCount;
    /// The registered object.
    void* object;
  };

  QzbSingleton() = default;
  /// Nothing to copy: the table is process-wide.
  QzbSingleton& operator=(const QzbSingleton&) { return *this; }

  /// Registers `object` under `name` with one reference, unless the name is registered
  /// already (then nothing changes).
  void createRef(const char* name, void* object);
  /// The registered pointer, counting one more reference; null for an unknown name.
  void* getRef(const char* name);
  /// Gives one reference back; true when that was the last (the entry is freed), false
  /// when references remain or the name is unknown.
  bool decRef(const char* name);

 private:
  friend struct QzbSingletonAccess;

  /// Replaces the table by one of newCount entries, the old ones in front; false without
  /// memory (the table then unchanged).
  bool resize(int newCount);

  static SingleItem* mPool;
  static int mCount;
};

/// A named instance shared by every holder in the process, made by the first holder and destroyed
/// by the last.
class QZB_EXPORT QzbAutoSingleton {
 public:
  struct Record;

  QzbAutoSingleton() = default;
  /// Copies share the attachment without counting a new holder.
  QzbAutoSingleton(const QzbAutoSingleton&) = default;
  /// Shares the attachment without counting a new holder.
  QzbAutoSingleton& operator=(const QzbAutoSingleton&) = default;

  /// Attaches to the named instance, creating it (through create(), under the singleton
  /// lock) when this is the first holder; *created tells whether this call created it.
  /// False for an attached object, a null or empty name, before qzbInitialize, and when
  /// memory cannot be had (nothing is created then).
  virtual bool initialize(bool* created);
  /// Detaches; the last holder destroys the instance (through destroy(), outside the lock).
  virtual void terminate();
  /// The singleton's name (cut to 254 bytes).
  virtual const char* name() = 0;
  /// A new instance, made while the singleton lock is held: it must not attach or detach
  /// any auto singleton.
  virtual void* create() = 0;
  /// Destroys an instance made by create(), outside the singleton lock.
  virtual void destroy(void* instance) = 0;
  virtual ~QzbAutoSingleton() = default;

  /// For an object that is not attached: gives back one reference of the named instance on
  /// behalf of a holder elsewhere (the last destroys it). False for an attached object or a
  /// null or empty name; true otherwise, also when the name has no instance.
  bool cleanupOnly();
  /// Serialise the holders' use of the instance (one lock per name); nothing happens when
  /// the object is not attached.
  void lock();
  /// Ends the hold taken by lock().
  void unlock();

  /// The shared instance while attached, else null.
  void* instance() const { return instance_; }

 private:
  Record* record_ = nullptr;
  void* instance_ = nullptr;
};
