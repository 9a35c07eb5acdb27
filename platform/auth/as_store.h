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
// The file must be a regular file that neither the group nor others may read or write
// (mode 0600 or stricter); any other is refused, never read. It is always replaced whole
// (written beside it, flushed, renamed over it), so a failed write leaves the old store;
// writers are not serialised with each other, so administer a store from one process at a
// time.
#pragma once

#include <string>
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

struct np_as_store {
  std::vector<np_as_user> users;
  std::vector<np_as_credential> credentials;

  np_as_user* findUser(const std::string& name);
  np_as_credential* findCredential(const std::string& user, const std::string& domain);
};

enum class np_as_store_status { ok, missing, unsafe, damaged, unreadable };

// Reads the store at `path`; on any status but ok, `problem` says why in a full sentence
// that names the file.
np_as_store_status np_as_store_load(const std::string& path, np_as_store& store,
                                    std::string& problem);
// Replaces the store at `path` (mode 0600 for a new file); false with the reason in
// `problem`.
bool np_as_store_save(const std::string& path, const np_as_store& store, std::string& problem);

// The file's text, and the store from a text: the number of the first bad line (0 when the
// text is good; after a bad line the store is left empty).
std::string np_as_store_format(const np_as_store& store);
int np_as_store_parse(const std::string& text, np_as_store& store);

// True for a text that may be a field of the store (not empty, no control characters).
bool np_as_store_field_valid(const std::string& field);
