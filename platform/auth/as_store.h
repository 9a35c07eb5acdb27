// Authentication client: the credential store file of the embedded backend.
//
// A UTF-8 text file, one record per line, each line ended by "\n", fields separated by one
// tab:
//
//     qzbase credential store 1
//     user<TAB>NAME<TAB>DOMAIN<TAB>RESOLVED<TAB>HASH
//     credential<TAB>NAME<TAB>DOMAIN<TAB>DOMAIN_USER<TAB>PROTECTED_PASSWORD
//
// The first line is the header. A user line gives a user's name, the domain it
// authenticates in, its resolved name and its Argon2id password hash (libsodium's
// "$argon2id$..." string). A credential line, after the line of its user, holds what that
// user signs in to another domain with: the user name there and the password as a
// protected string (platform/crypto/protect.h, the key of `qzb protect`). Names compare as
// bytes; a user appears once, a user's domain in at most one credential. Fields are never
// empty and hold no control characters. A file that breaks any of this is refused as a
// whole, with the number of the first bad line.
//
// The file must be a regular file of the process's (effective) user that neither the group
// nor others may read or write (mode 0600 or stricter); any other is refused, never read. It is
// always replaced whole (written beside it, flushed, renamed over it), so a failed write leaves the
// old store; writers are not serialised with each other, so administer a store from one process at
// a time.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct np_as_user {
  std::string name;
  std::string domain;
  std::string resolved;
  std::string hash;
};

struct np_as_credential {
  std::string user;
  std::string domain;
  std::string domainUser;
  std::string protectedPassword;
};

// The records of a store, with an index by user name and by user and domain, so that a
// look-up takes the same time in a store of any size. Records are added only through
// addUser and addCredential, which keep the index.
struct np_as_store {
  std::vector<np_as_user> users;
  std::vector<np_as_credential> credentials;

  // Adds a user not yet in the store.
  np_as_user& addUser(np_as_user user);
  // Adds a credential of a user of the store, for a domain that user has none for yet.
  np_as_credential& addCredential(np_as_credential credential);
  np_as_user* findUser(const std::string& name);
  np_as_credential* findCredential(const std::string& user, const std::string& domain);
  // The positions in `credentials` of the user's credentials, in their order.
  const std::vector<std::size_t>& credentialsOf(const std::string& user) const;

 private:
  std::unordered_map<std::string, std::size_t> userIndex_;
  std::unordered_map<std::string, std::size_t> credentialIndex_;  // "USER<TAB>DOMAIN"
  std::unordered_map<std::string, std::vector<std::size_t>> userCredentials_;
};

enum class np_as_store_status { ok, missing, unsafe, damaged, unreadable };

// What tells one version of a store file from another: a store replaced whole is another
// file, and one changed in place has another size or time of change.
struct np_as_store_identity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = -1;
  long long changedSeconds = 0;
  long long changedNanoseconds = 0;
  bool operator==(const np_as_store_identity&) const = default;
};

// Checks that the store at `path` may be read (a regular file of the process's user that
// no one else may read or write) and tells its identity; on any status but ok, `problem`
// says why in a full sentence that names the file.
np_as_store_status np_as_store_inspect(const std::string& path, np_as_store_identity& identity,
                                       std::string& problem);
// Reads the store at `path` after the checks of np_as_store_inspect; on any status but ok,
// `problem` says why in a full sentence that names the file. `identity`, when given, is
// that of the file read.
np_as_store_status np_as_store_load(const std::string& path, np_as_store& store,
                                    std::string& problem, np_as_store_identity* identity = nullptr);
// Replaces the store at `path` (mode 0600 for a new file); false with the reason in
// `problem`.
bool np_as_store_save(const std::string& path, const np_as_store& store, std::string& problem);

// The file's text, and the store from a text: the number of the first bad line (0 when the
// text is good; after a bad line the store is left empty).
std::string np_as_store_format(const np_as_store& store);
int np_as_store_parse(const std::string& text, np_as_store& store);

// True for a text that may be a field of the store (not empty, no control characters).
bool np_as_store_field_valid(const std::string& field);
