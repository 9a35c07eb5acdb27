// The process-wide security subject: an authentication client subject kept in a named auto
// singleton, with the user's name published in the default option set while it exists.
#include "qzbase/subject.h"

#include <mutex>
#include <thread>

#include "platform/auth/as_client.h"
#include "platform/crypto/secret.h"
#include "qzbase/config.h"
#include "qzbase/mempool.h"
#include "qzbase/messages.h"
#include "qzbase/singleton.h"
#include "src/core/message_ids.h"
#include "src/text/string_internal.h"

namespace {

constexpr const char* kSource = "src/qzbsubject";
constexpr const char* kUserOption = "QZINTL_DIS_USER";
constexpr int kStackBufferBytes = 512;

QzbConfigOptions* defaultOptions() {
  return qzbGetConfigOptions(QzbString());
}

// Publishing and withdrawing the user's name happen outside the singleton lock. The subject
// whose name is published is remembered, so that a destroyed subject never withdraws the
// name of one installed after it.
std::mutex& publishLock() {
  static std::mutex lock;
  return lock;
}
ASSubject* published = nullptr;

void publishName(ASSubject* subject) {
  const std::lock_guard<std::mutex> hold(publishLock());
  published = subject;
  QzbConfigOptions* options = defaultOptions();
  if (options != nullptr) {
    options->setOption(QzbString(kUserOption, true), QzbString(asSubjectGetName(subject), false));
  }
}

void withdrawName(ASSubject* subject) {
  const std::lock_guard<std::mutex> hold(publishLock());
  if (published != subject) return;
  published = nullptr;
  QzbConfigOptions* options = defaultOptions();
  if (options != nullptr) options->deleteOption(QzbString(kUserOption, true));
}

class QZB_SubjectSingleton : public QzbAutoSingleton {
 public:
  explicit QZB_SubjectSingleton(ASSubject* pending) : pending_(pending) {}

  const char* name() override { return "QZB_Subject"; }
  void* create() override { return pending_; }
  void destroy(void* instance) override {
    if (instance == nullptr) return;
    auto* subject = static_cast<ASSubject*>(instance);
    // Withdrawn before the subject is freed: a new subject cannot have its address yet.
    withdrawName(subject);
    asSubjectDestroy(subject);
  }

 private:
  ASSubject* pending_;
};

void setError(QzbString* error, const QzbString& text) {
  if (error != nullptr) *error = text;
}

void clearError(QzbString* error) {
  if (error != nullptr) error->setNull();
}

// Attaches `holder` to the installed subject (one reference taken); null, with nothing
// held, when none is installed.
ASSubject* attach(QZB_SubjectSingleton& holder) {
  if (!holder.initialize(nullptr)) return nullptr;
  if (holder.instance() != nullptr) return static_cast<ASSubject*>(holder.instance());
  // initialize has just made an empty record: give its reference back.
  QZB_SubjectSingleton(nullptr).cleanupOnly();
  return nullptr;
}

double now() {
  return QzbDate::currentDate().asDouble();
}

}  // namespace

bool qzbSubjectAuthenticate(const QzbString& user, const QzbString& password, ASSubject** subject,
                            QzbString* error) {
  if (subject != nullptr) *subject = nullptr;
  QzbString location;
  QzbConfigOptions* options = defaultOptions();
  if (options == nullptr ||
      !options->getOption(QzbString("BASE/AUTH_SERVER_LOC", true), &location)) {
    location.assign("");
  }
  location.trim(true, true);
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
  for (;;) {
    QZB_SubjectSingleton holder(subject);
    bool created = false;
    if (!holder.initialize(&created)) {
      setError(error, QzbString("Failed to initialize process wide subject.", true));
      return false;
    }
    if (created) break;
    const bool installed = holder.instance() != nullptr;
    holder.terminate();
    if (installed) {
      setError(error, QzbString("A process wide subject is already assigned.", true));
      return false;
    }
    // The empty record of a look-up on another thread, about to be given back: no subject
    // is installed, so try again once it is gone.
    std::this_thread::yield();
  }
  publishName(subject);
  clearError(error);
  return true;
}

ASSubject* qzbSubjectAccess() {
  QZB_SubjectSingleton holder(nullptr);
  return attach(holder);
}

void qzbSubjectRelease() {
  QZB_SubjectSingleton(nullptr).cleanupOnly();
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
  QZB_SubjectSingleton holder(nullptr);
  ASSubject* subject = attach(holder);
  if (subject == nullptr) return false;
  // Threads that describe or refresh the one subject at once take turns.
  holder.lock();
  if (refresh && asSubjectRefresh(subject, now()) != 0) {
    setError(error, QzbString(asSubjectGetErrorMessage(subject), false));
    holder.unlock();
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
  holder.unlock();
  qzbSubjectRelease();
  return true;
}

bool qzbSubjectCredentials(const QzbString& domain, QzbString& user, QzbString& password,
                           QzbString* error) {
  user.setNull();
  password.setNull();
  QZB_SubjectSingleton holder(nullptr);
  ASSubject* subject = attach(holder);
  if (subject == nullptr) {
    setError(error, QzbString("There is not a process wide subject", true));
    return false;
  }
  holder.lock();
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
  holder.unlock();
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
