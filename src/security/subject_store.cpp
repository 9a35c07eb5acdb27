// Administration of the credential store named by "BASE/AUTH_SERVER_LOC".
#include <string>

#include "platform/auth/as_admin.h"
#include "platform/auth/as_location.h"
#include "platform/crypto/secret.h"
#include "qzbase/config.h"
#include "qzbase/subject.h"
#include "src/core/no_throw.h"
#include "src/security/subject_internal.h"
#include "src/text/string_internal.h"

namespace {

void setError(QzbString* error, const std::string& text) {
  if (error != nullptr) error->assign(text.c_str());
}

std::string copyOf(const QzbString& text) {
  return std::string(QzbStringAccess::bytes(text));
}

// The store's path from the option; false with the reason in `*error`.
bool storePath(std::string& path, QzbString* error) {
  const std::string text = copyOf(qzbAuthServerLocation());
  std::string problem;
  if (np_as_location_parse(text.data(), text.size(), path, problem)) return true;
  setError(error, problem);
  return false;
}

QzbString copy(const std::string& text) {
  QzbString result;
  result.assign(text.c_str());
  return result;
}

}  // namespace

bool qzbAuthSetUser(const QzbString& user, const QzbString& domain, const QzbString& password,
                    bool* added, QzbString* error) {
  if (added != nullptr) *added = false;
  return qzbNoThrow(false, [&] {
    std::string path;
    std::string problem;
    if (!storePath(path, error)) return false;
    const std::size_t length = QzbStringAccess::bytes(password).size();
    if (np_as_admin_set_user(path, copyOf(user), copyOf(domain), password.asCstr(), length, added,
                             problem)) {
      return true;
    }
    setError(error, problem);
    return false;
  });
}

bool qzbAuthSetCredential(const QzbString& user, const QzbString& domain,
                          const QzbString& domainUser, const QzbString& password,
                          QzbString* error) {
  return qzbNoThrow(false, [&] {
    std::string path;
    std::string problem;
    if (!storePath(path, error)) return false;
    const std::size_t length = QzbStringAccess::bytes(password).size();
    if (np_as_admin_set_credential(path, copyOf(user), copyOf(domain), copyOf(domainUser),
                                   password.asCstr(), length, problem)) {
      return true;
    }
    setError(error, problem);
    return false;
  });
}

bool qzbAuthListUsers(std::vector<QzbAuthUserEntry>& users, QzbString* error) {
  users.clear();
  return qzbNoThrow(false, [&] {
    std::string path;
    std::string problem;
    np_as_store store;
    if (!storePath(path, error)) return false;
    if (!np_as_admin_list(path, store, problem)) {
      setError(error, problem);
      return false;
    }
    for (const np_as_user& user : store.users) {
      QzbAuthUserEntry entry{copy(user.name), copy(user.domain), copy(user.resolved), {}};
      for (const std::size_t position : store.credentialsOf(user.name)) {
        const np_as_credential& credential = store.credentials[position];
        entry.credentials.push_back({copy(credential.domain), copy(credential.domainUser)});
      }
      users.push_back(entry);
    }
    return true;
  });
}

void qzbWipeSecret(void* data, std::size_t size) {
  np_wipe(data, size);
}
