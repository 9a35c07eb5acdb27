#include "platform/auth/as_admin.h"

#include "platform/auth/as_password.h"
#include "platform/crypto/protect_text.h"

namespace {

bool checkField(const std::string& field, const char* what, std::string& problem) {
  if (np_as_store_field_valid(field)) return true;
  problem = std::string("The ") + what + " must not be empty or hold control characters.";
  return false;
}

// The store to change: a missing one starts empty, any other problem stops the change.
bool loadForChange(const std::string& path, np_as_store& store, bool mayCreate,
                   std::string& problem) {
  const np_as_store_status status = np_as_store_load(path, store, problem);
  if (status == np_as_store_status::ok) return true;
  if (status != np_as_store_status::missing || !mayCreate) return false;
  problem.clear();
  return true;
}

}  // namespace

bool np_as_admin_set_user(const std::string& path, const std::string& user,
                          const std::string& domain, const char* password, std::size_t length,
                          bool* added, std::string& problem) {
  if (added != nullptr) *added = false;
  if (!checkField(user, "user name", problem)) return false;
  if (!domain.empty() && !checkField(domain, "domain", problem)) return false;
  if (length == 0) {
    problem = "The password must not be empty.";
    return false;
  }
  np_as_store store;
  if (!loadForChange(path, store, true, problem)) return false;
  std::string hash;
  if (!np_as_hash_password(password, length, hash)) {
    problem =
        "The password could not be hashed (the cryptographic library failed or ran out "
        "of memory).";
    return false;
  }
  np_as_user* entry = store.findUser(user);
  const bool isNew = entry == nullptr;
  if (isNew) {
    entry = &store.addUser({user, domain.empty() ? kNpAsDefaultDomain : domain, "", ""});
  } else if (!domain.empty()) {
    entry->domain = domain;
  }
  entry->resolved = entry->name + "@" + entry->domain;
  entry->hash = hash;
  if (!np_as_store_save(path, store, problem)) return false;
  if (added != nullptr) *added = isNew;
  return true;
}

bool np_as_admin_set_credential(const std::string& path, const std::string& user,
                                const std::string& domain, const std::string& domainUser,
                                const char* password, std::size_t length, std::string& problem) {
  if (!checkField(user, "user name", problem) || !checkField(domain, "domain", problem) ||
      !checkField(domainUser, "user name of the domain", problem)) {
    return false;
  }
  np_as_store store;
  if (!loadForChange(path, store, false, problem)) return false;
  if (store.findUser(user) == nullptr) {
    problem = "There is no user '" + user + "' in the credential store '" + path + "'.";
    return false;
  }
  std::string protectedPassword;
  const int status = qzs_xc_protect_text(password, length, protectedPassword);
  if (status != 0) {
    problem = "The password cannot be protected: " +
              (status == EIO ? std::string("encryption failed.") : qzs_xc_key_problem(status));
    return false;
  }
  np_as_credential* entry = store.findCredential(user, domain);
  if (entry == nullptr) {
    store.addCredential({user, domain, domainUser, protectedPassword});
  } else {
    entry->domainUser = domainUser;
    entry->protectedPassword = protectedPassword;
  }
  return np_as_store_save(path, store, problem);
}

bool np_as_admin_list(const std::string& path, np_as_store& store, std::string& problem) {
  if (np_as_store_load(path, store, problem) != np_as_store_status::ok) return false;
  for (np_as_user& user : store.users) user.hash.clear();
  for (np_as_credential& credential : store.credentials) credential.protectedPassword.clear();
  return true;
}
