#include "platform/auth/as_client.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/auth/as_location.h"
#include "platform/auth/as_password.h"
#include "platform/auth/as_store.h"
#include "platform/crypto/protect_text.h"
#include "platform/crypto/secret.h"
#include "platform/crypto/sodium_ready.h"
#include "platform/log/qzlog.h"
#include "platform/os/os.h"

struct ASSubject {
  std::string name;
  std::string domain;
  std::string resolved;
  std::string errorMessage;
  std::string storePath;
  std::vector<np_as_credential> credentials;
  double authTime = 0;
  bool connected = false;
};

struct ASPrincipals {
  std::string owner;
  std::vector<np_as_credential> credentials;
  std::string errorMessage;
  std::string user;
  np_secret password;  // terminated while it holds a password
};

namespace {

constexpr const char* kSource = "platform/auth/as_client";

qzLogger* logger() {
  return qzlogGetLogger("QZ.Base");
}

std::string text(const char* bytes, int length) {
  if (bytes == nullptr || length <= 0) return "";
  return std::string(bytes, static_cast<std::size_t>(length));
}

// A user of the store with the credentials it holds.
struct UserRecord {
  np_as_user user;
  std::vector<np_as_credential> credentials;
};

// The last store read, indexed, with the identity of its file: a process that logs in or
// refreshes again and again reads the file only when it has changed, so that a look-up
// takes the same time in a store of any size. The checks of the file run every time.
class StoreCache {
 public:
  // `*found` tells whether the store has the user; `record` then holds it.
  np_as_store_status find(const std::string& path, const std::string& name, bool* found,
                          UserRecord& record, std::string& problem) {
    *found = false;
    np_as_store_identity identity;
    np_as_store_status status = np_as_store_inspect(path, identity, problem);
    if (status != np_as_store_status::ok) return status;
    const std::lock_guard<std::mutex> hold(lock_);
    if (!trusted_ || path != path_ || identity != identity_) {
      trusted_ = false;
      status = np_as_store_load(path, store_, problem, &identity_);
      if (status != np_as_store_status::ok) return status;
      path_ = path;
      trusted_ = settled(identity_);
    }
    const np_as_user* user = store_.findUser(name);
    if (user == nullptr) return np_as_store_status::ok;
    record.user = *user;
    record.credentials.clear();
    for (const std::size_t position : store_.credentialsOf(name)) {
      record.credentials.push_back(store_.credentials[position]);
    }
    *found = true;
    return np_as_store_status::ok;
  }

 private:
  // A file changed within the last second could change again without a new time of change
  // (the clock of the file system is coarse): such a store is read again next time.
  static bool settled(const np_as_store_identity& identity) {
    struct timespec now {};
    if (np_os().clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return identity.changedSeconds < static_cast<long long>(now.tv_sec) - 1;
  }

  std::mutex lock_;
  bool trusted_ = false;
  std::string path_;
  np_as_store_identity identity_;
  np_as_store store_;
};

StoreCache& storeCache() {
  static StoreCache cache;
  return cache;
}

void takeUser(ASSubject& subject, UserRecord& record) {
  subject.domain = record.user.domain;
  subject.resolved = record.user.resolved;
  subject.credentials = std::move(record.credentials);
}

// Replaces a hash made at another cost than the current one, in the store as it is now.
// The login has succeeded either way: a store that cannot be written keeps the old hash,
// and the next login tries again.
void rehash(const std::string& path, const std::string& name, const char* password,
            std::size_t length) {
  std::string hash;
  std::string problem;
  if (!np_as_hash_password(password, length, hash)) return;
  np_as_store store;
  if (np_as_store_load(path, store, problem) == np_as_store_status::ok) {
    np_as_user* user = store.findUser(name);
    if (user == nullptr) return;
    user->hash = hash;
    if (np_as_store_save(path, store, problem)) return;
  }
  qzlogWrite(logger(), QZLOG_WARN, kSource, __LINE__,
             "The password hash of user '%s' was not renewed: %s", name.c_str(), problem.c_str());
}

// A refused login tells the caller nothing more than that (an unknown user and a wrong
// password look alike, as they take alike long). The log says which it was, and where, at
// a level that a program's console does not show unless its logging is set up to.
int refuse(ASSubject& subject, const char* why) {
  qzlogWrite(logger(), QZLOG_INFO, kSource, __LINE__, "Login of user '%s' refused: %s '%s'",
             subject.name.c_str(), why, subject.storePath.c_str());
  subject.errorMessage = "The user name or password is not correct.";
  return AS_ERROR_REFUSED;
}

int authenticate(ASSubject& subject, const char* location, int locationLength, const char* password,
                 std::size_t passwordLength, double now) {
  if (!np_sodium_ready()) {
    subject.errorMessage = "The cryptographic library could not be started.";
    return AS_ERROR_RESOURCES;
  }
  std::string problem;
  if (!np_as_location_parse(location, locationLength < 0 ? 0 : locationLength, subject.storePath,
                            problem)) {
    subject.errorMessage = problem;
    return AS_ERROR_LOCATION;
  }
  bool found = false;
  UserRecord record;
  if (storeCache().find(subject.storePath, subject.name, &found, record, problem) !=
      np_as_store_status::ok) {
    subject.errorMessage = problem;
    return AS_ERROR_STORE;
  }
  if (!found) {
    np_as_spend_verification(password, passwordLength);
    return refuse(subject, "there is no such user in");
  }
  if (!np_as_verify_password(record.user.hash, password, passwordLength)) {
    return refuse(subject, "the password does not match the one in");
  }
  if (np_as_hash_needs_rehash(record.user.hash)) {
    rehash(subject.storePath, subject.name, password, passwordLength);
  }
  takeUser(subject, record);
  subject.authTime = now;
  subject.connected = true;
  return 0;
}

}  // namespace

int asAuthenticate(const char* location, int locationLength, const char* user, int userLength,
                   const char* password, int passwordLength, double now, ASSubject** subject) {
  if (subject == nullptr) return AS_ERROR_ARGUMENT;
  *subject = nullptr;
  ASSubject* made = new (std::nothrow) ASSubject;
  if (made == nullptr) return AS_ERROR_RESOURCES;
  try {
    made->name = text(user, userLength);
    const int result =
        authenticate(*made, location, locationLength, password != nullptr ? password : "",
                     passwordLength > 0 ? static_cast<std::size_t>(passwordLength) : 0, now);
    *subject = made;
    return result;
  } catch (const std::bad_alloc&) {
    delete made;
    return AS_ERROR_RESOURCES;
  }
}

int asDecodePW(const char* encoded, char* buffer, int capacity) {
  if (buffer != nullptr && capacity >= 0) buffer[0] = '\0';
  if (encoded == nullptr || buffer == nullptr || capacity < 0) return AS_ERROR_ARGUMENT;
  try {
    np_secret plain;
    const int status = qzs_xc_unprotect_text(encoded, std::strlen(encoded), plain);
    if (status == EBADMSG) return AS_ERROR_NOT_PROTECTED;
    if (status != 0) return AS_ERROR_KEY;
    if (plain.size() > static_cast<std::size_t>(capacity)) return AS_ERROR_SPACE;
    if (!plain.empty()) std::memcpy(buffer, plain.data(), plain.size());
    buffer[plain.size()] = '\0';
    return 0;
  } catch (const std::bad_alloc&) {
    return AS_ERROR_RESOURCES;
  }
}

const char* asSubjectGetName(ASSubject* subject) {
  return subject->name.c_str();
}

const char* asSubjectGetAuthDomain(ASSubject* subject) {
  return subject->domain.c_str();
}

const char* asSubjectGetResolved(ASSubject* subject) {
  return subject->resolved.c_str();
}

const char* asSubjectGetErrorMessage(ASSubject* subject) {
  return subject->errorMessage.c_str();
}

double asSubjectGetAuthTime(ASSubject* subject) {
  return subject->authTime;
}

int asSubjectConnected(ASSubject* subject) {
  return subject->connected ? 1 : 0;
}

int asSubjectRefresh(ASSubject* subject, double now) {
  if (subject == nullptr) return AS_ERROR_ARGUMENT;
  try {
    if (subject->domain.empty()) {
      subject->errorMessage = "The subject of user '" + subject->name + "' is not authenticated.";
      return AS_ERROR_NOT_AUTHENTICATED;
    }
    std::string problem;
    int result = 0;
    bool found = false;
    UserRecord record;
    if (storeCache().find(subject->storePath, subject->name, &found, record, problem) !=
        np_as_store_status::ok) {
      result = AS_ERROR_STORE;
    } else if (!found) {
      problem = "The user '" + subject->name + "' is no longer in the credential store '" +
                subject->storePath + "'.";
      result = AS_ERROR_UNKNOWN_USER;
    }
    if (result != 0) {
      subject->errorMessage = problem;
      subject->connected = false;
      return result;
    }
    takeUser(*subject, record);
    subject->authTime = now;
    subject->connected = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return AS_ERROR_RESOURCES;
  }
}

void asSubjectDestroy(ASSubject* subject) {
  delete subject;
}

int asSubjectPrincipals(ASSubject* subject, ASPrincipals** principals) {
  if (principals == nullptr) return AS_ERROR_ARGUMENT;
  *principals = nullptr;
  if (subject == nullptr) return AS_ERROR_ARGUMENT;
  ASPrincipals* made = new (std::nothrow) ASPrincipals;
  if (made == nullptr) return AS_ERROR_RESOURCES;
  try {
    made->owner = subject->name;
    if (subject->domain.empty()) {
      made->errorMessage = "The subject of user '" + subject->name + "' is not authenticated.";
      *principals = made;
      return AS_ERROR_NOT_AUTHENTICATED;
    }
    made->credentials = subject->credentials;
    *principals = made;
    return 0;
  } catch (const std::bad_alloc&) {
    delete made;
    return AS_ERROR_RESOURCES;
  }
}

int asPrincipalsGetByDomain(ASPrincipals* principals, const char* domain, const char** user,
                            const char** password) {
  if (principals == nullptr || domain == nullptr || user == nullptr || password == nullptr) {
    return AS_ERROR_ARGUMENT;
  }
  *user = nullptr;
  *password = nullptr;
  np_secret_wipe(principals->password);
  try {
    const np_as_credential* found = nullptr;
    for (const np_as_credential& credential : principals->credentials) {
      if (credential.domain == domain) found = &credential;
    }
    if (found == nullptr) {
      principals->errorMessage = "User '" + principals->owner +
                                 "' has no stored credentials for the domain '" + domain + "'.";
      return AS_ERROR_NO_DOMAIN;
    }
    const std::string& protectedText = found->protectedPassword;
    const int status =
        qzs_xc_unprotect_text(protectedText.data(), protectedText.size(), principals->password);
    if (status != 0) {
      principals->errorMessage =
          "The stored password of user '" + principals->owner + "' for the domain '" + domain +
          "' cannot be decrypted: " +
          (status == EBADMSG ? std::string("it is not a protected text of this key.")
                             : qzs_xc_key_problem(status));
      return status == EBADMSG ? AS_ERROR_NOT_PROTECTED : AS_ERROR_KEY;
    }
    principals->password.push_back('\0');
    principals->user = found->domainUser;
    *user = principals->user.c_str();
    *password = principals->password.data();
    return 0;
  } catch (const std::bad_alloc&) {
    np_secret_wipe(principals->password);
    return AS_ERROR_RESOURCES;
  }
}

const char* asPrincipalsGetErrorMessage(ASPrincipals* principals) {
  return principals->errorMessage.c_str();
}

void asPrincipalsDestroy(ASPrincipals* principals) {
  delete principals;
}
