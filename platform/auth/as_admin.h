// Authentication client: administration of a credential store (see as_store.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/auth/as_store.h"

// Adds `user` in `domain` with the password (`length` bytes), or gives an existing user a
// new password (and, when `domain` is not empty, that domain). A missing store is created.
// The resolved name is USER@DOMAIN. `*added` tells whether the user is new.
bool np_as_admin_set_user(const std::string& path, const std::string& user,
                          const std::string& domain, const char* password, std::size_t length,
                          bool* added, std::string& problem);
// Stores (or replaces) the credentials of `user` for `domain`: the user name there and the
// password, kept as a protected string under the key of protected strings.
bool np_as_admin_set_credential(const std::string& path, const std::string& user,
                                const std::string& domain, const std::string& domainUser,
                                const char* password, std::size_t length, std::string& problem);
// The store's users and credentials without hashes and passwords.
bool np_as_admin_list(const std::string& path, np_as_store& store, std::string& problem);

// The domain of a user added without one.
constexpr const char* kNpAsDefaultDomain = "local";
