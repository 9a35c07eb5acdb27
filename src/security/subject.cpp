// The process-wide security subject: an authentication client subject with a count of
// references, and the user's name published in the default option set while it exists.
#include "qzbase/subject.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/auth/as_client.h"
#include "platform/crypto/secret.h"
#include "qzbase/config.h"
#include "qzbase/mempool.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"
#include "src/frame/lifecycle_internal.h"
#include "src/frame/startup_options.h"
#include "src/security/subject_internal.h"
#include "src/text/string_internal.h"

namespace {

constexpr const char* kSource = "src/qzbsubject";
constexpr const char* kUserOption = "QZINTL_DIS_USER";
constexpr int kStackBufferBytes = 512;

QzbConfigOptions* defaultOptions() {
  return qzbGetConfigOptions(QzbString());
}

// The process-wide subject and its references. Access and release only move the count,
// with no lock and no look-up: the subject cannot change while the count is above zero.
// Installation and destruction, the rare changes, happen under `changeLock`, together with
// publishing and withdrawing the user's name, so that the name always belongs to the
// subject in place. The count is 0 while none is installed and kDestroying while the last
// holder destroys it: no one can take a reference then, and an installation waits.
constexpr long kDestroying = -1;
std::atomic<long> references{0};
std::atomic<ASSubject*> current{nullptr};
std::mutex& changeLock() {
  static std::mutex lock;
  return lock;
}
// Threads that describe, refresh or read the credentials of the subject take turns.
std::mutex& useLock() {
  static std::mutex lock;
  return lock;
}

void publishName(ASSubject* subject) {
  QzbConfigOptions* options = defaultOptions();
  if (options != nullptr) {
    options->setOption(QzbString(kUserOption, true), QzbString(asSubjectGetName(subject), false));
  }
}

void withdrawName() {
  QzbConfigOptions* options = defaultOptions();
  if (options != nullptr) options->deleteOption(QzbString(kUserOption, true));
}

// Runs after the count went from 1 to kDestroying: no one else holds the subject.
void destroyInstalled() {
  const std::lock_guard<std::mutex> hold(changeLock());
  ASSubject* subject = current.exchange(nullptr, std::memory_order_relaxed);
  withdrawName();
  asSubjectDestroy(subject);
  references.store(0, std::memory_order_release);
}

enum class Installed { kDone, kTaken, kBusy };

// Installs `subject` when none is; kBusy while one is being destroyed.
Installed install(ASSubject* subject) {
  const std::lock_guard<std::mutex> hold(changeLock());
  const long count = references.load(std::memory_order_acquire);
  if (count == kDestroying) return Installed::kBusy;
  if (count != 0) return Installed::kTaken;
  current.store(subject, std::memory_order_relaxed);
  publishName(subject);
  // Published before anyone can take (and give back) a reference.
  references.store(1, std::memory_order_release);
  return Installed::kDone;
}

void setError(QzbString* error, const QzbString& text) {
  if (error != nullptr) *error = text;
}

void clearError(QzbString* error) {
  if (error != nullptr) error->setNull();
}

double now() {
  return QzbDate::currentDate().asDouble();
}

}  // namespace

QzbString qzbAuthServerLocation() {
  QzbString location;
  QzbConfigOptions* options = defaultOptions();
  if (options == nullptr ||
      !options->getOption(QzbString(qzbopt::kAuthServerLocation, true), &location)) {
    location.assign("");
  }
  location.trim(true, true);
  return location;
}

bool qzbSubjectAuthenticate(const QzbString& user, const QzbString& password, ASSubject** subject,
                            QzbString* error) {
  if (subject != nullptr) *subject = nullptr;
  const QzbString location = qzbAuthServerLocation();
  const auto bytes = [](const QzbString& text) {
    return static_cast<int>(QzbStringAccess::bytes(text).size());
  };
  ASSubject* made = nullptr;
  const int rc = asAuthenticate(location.asCstr(), bytes(location), user.asCstr(), bytes(user),
                                password.asCstr(), bytes(password), now(), &made);
  if (rc != 0) {
    if (made == nullptr) {
      setError(error, qzbStringFormat("Failed to authenticate user '%s' due to limited resources.",
                                      user.asCstr()));
    } else {
      setError(error, qzbStringFormat("Failed to authenticate user '%s' (%s).", user.asCstr(),
                                      asSubjectGetErrorMessage(made)));
      asSubjectDestroy(made);
    }
    return false;
  }
  if (!qzbSubjectSet(made, error)) {
    asSubjectDestroy(made);
    return false;
  }
  clearError(error);
  if (subject != nullptr) *subject = made;
  return true;
}

bool qzbSubjectSet(ASSubject* subject, QzbString* error) {
  if (subject == nullptr) {
    setError(error, QzbString("There is no subject to install.", true));
    return false;
  }
  if (!qzbGlobalLockExists()) {  // the library is not initialised
    setError(error, QzbString("Failed to initialize process wide subject.", true));
    return false;
  }
  for (;;) {
    const Installed outcome = install(subject);
    if (outcome == Installed::kDone) break;
    if (outcome == Installed::kTaken) {
      setError(error, QzbString("A process wide subject is already assigned.", true));
      return false;
    }
    // The last holder of the old subject is destroying it: try again once it is gone.
    std::this_thread::yield();
  }
  clearError(error);
  return true;
}

ASSubject* qzbSubjectAccess() {
  long count = references.load(std::memory_order_relaxed);
  do {
    if (count <= 0) return nullptr;
  } while (!references.compare_exchange_weak(count, count + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed));
  return current.load(std::memory_order_relaxed);
}

void qzbSubjectRelease() {
  long count = references.load(std::memory_order_relaxed);
  for (;;) {
    if (count <= 0) return;  // nothing installed: nothing to give back
    const long next = count == 1 ? kDestroying : count - 1;
    if (references.compare_exchange_weak(count, next, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
      break;
    }
  }
  if (count == 1) destroyInstalled();
}

bool qzbSubjectInfo(bool refresh, QzbSubjectInfoParm* info, QzbString* error) {
  if (info != nullptr) {
    info->name.setNull();
    info->authenticationDomain.setNull();
    info->resolvedName.setNull();
    info->authenticationTime = QzbDate();
    info->connected = false;
    info->secondFlag = false;
  }
  clearError(error);
  ASSubject* subject = qzbSubjectAccess();
  if (subject == nullptr) return false;
  std::unique_lock<std::mutex> turn(useLock());
  if (refresh && asSubjectRefresh(subject, now()) != 0) {
    setError(error, QzbString(asSubjectGetErrorMessage(subject), false));
    turn.unlock();
    qzbSubjectRelease();
    return false;
  }
  if (info != nullptr) {
    info->name.assign(asSubjectGetName(subject));
    info->authenticationDomain.assign(asSubjectGetAuthDomain(subject));
    info->resolvedName.assign(asSubjectGetResolved(subject));
    info->authenticationTime.assign(asSubjectGetAuthTime(subject));
    info->connected = asSubjectConnected(subject) != 0;
  }
  turn.unlock();
  qzbSubjectRelease();
  return true;
}

bool qzbSubjectCredentials(const QzbString& domain, QzbString& user, QzbString& password,
                           QzbString* error) {
  user.setNull();
  password.setNull();
  ASSubject* subject = qzbSubjectAccess();
  if (subject == nullptr) {
    setError(error, QzbString("There is not a process wide subject", true));
    return false;
  }
  std::unique_lock<std::mutex> turn(useLock());
  ASPrincipals* principals = nullptr;
  bool found = false;
  if (asSubjectPrincipals(subject, &principals) != 0) {
    if (principals != nullptr) {
      setError(error, QzbString(asPrincipalsGetErrorMessage(principals), false));
    } else {
      setError(error, qzbMessage(kSource, qzbmsg::base::kAllocationFailed, "(subject principals)"));
    }
  } else {
    const char* foundUser = nullptr;
    const char* foundPassword = nullptr;
    if (asPrincipalsGetByDomain(principals, domain.asCstr(), &foundUser, &foundPassword) != 0) {
      setError(error, QzbString(asPrincipalsGetErrorMessage(principals), false));
    } else {
      user.assign(foundUser);
      password.assign(foundPassword);
      clearError(error);
      found = true;
    }
  }
  if (principals != nullptr) asPrincipalsDestroy(principals);
  turn.unlock();
  qzbSubjectRelease();
  return found;
}

bool qzbSubjectDecodePW(const QzbString& encoded, QzbString& decoded, QzbString* error) {
  const auto bytes = static_cast<unsigned int>(QzbStringAccess::bytes(encoded).size());
  char stackBuffer[kStackBufferBytes];
  char* buffer = stackBuffer;
  int capacity = kStackBufferBytes - 1;
  void* heapBuffer = nullptr;
  if (bytes >= kStackBufferBytes) {
    if (!QzbMemPool::getBytes(bytes + 1, &heapBuffer)) {
      setError(error, qzbMessage(kSource, qzbmsg::base::kAllocationFailed, "(decode buffer)"));
      return false;
    }
    buffer = static_cast<char*>(heapBuffer);
    capacity = static_cast<int>(bytes);
  }
  const int rc = asDecodePW(encoded.asCstr(), buffer, capacity);
  if (rc == 0) decoded.assign(buffer);
  np_wipe(buffer, static_cast<std::size_t>(capacity) + 1);
  QzbMemPool::freeBytes(heapBuffer);
  if (rc != 0) {
    setError(error, qzbStringFormat("Failed to decode password, rc=%d.", rc));
    return false;
  }
  return true;
}
