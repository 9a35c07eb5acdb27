// Authentication client: Argon2id password hashes (libsodium's crypto_pwhash_str format).
#pragma once

#include <cstddef>
#include <string>

// The cost that new hashes get and that older hashes are measured against: libsodium's
// interactive limits unless a test lowered them.
struct np_as_hash_cost {
  unsigned long long operations;
  std::size_t memoryBytes;
};
np_as_hash_cost np_as_hash_cost_get();
// For tests only: hashing at libsodium's minimum cost keeps a suite fast.
void np_as_hash_cost_set(np_as_hash_cost cost);
np_as_hash_cost np_as_hash_cost_minimum();
np_as_hash_cost np_as_hash_cost_interactive();

// Hashes `length` bytes of `password` at the current cost into `hash`; false when libsodium
// cannot start or runs short of memory.
bool np_as_hash_password(const char* password, std::size_t length, std::string& hash);
// True when the password matches the hash. A malformed hash never matches.
bool np_as_verify_password(const std::string& hash, const char* password, std::size_t length);
// True when the hash was made at another cost than the current one (or is malformed).
bool np_as_hash_needs_rehash(const std::string& hash);
// Spends the time of one verification at the current cost without a stored hash, so that
// an unknown user takes as long to refuse as a known one.
void np_as_spend_verification(const char* password, std::size_t length);
// True for text that has the form of an Argon2id hash string.
bool np_as_hash_well_formed(const std::string& hash);
