#include "platform/auth/as_password.h"

#include <sodium.h>

#include <atomic>

#include "platform/crypto/sodium_ready.h"

namespace {

std::atomic<unsigned long long> costOperations{crypto_pwhash_OPSLIMIT_INTERACTIVE};
std::atomic<std::size_t> costMemory{crypto_pwhash_MEMLIMIT_INTERACTIVE};

constexpr char kPrefix[] = "$argon2id$";

}  // namespace

np_as_hash_cost np_as_hash_cost_get() {
  return {costOperations.load(), costMemory.load()};
}

np_as_hash_cost np_as_hash_cost_minimum() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

np_as_hash_cost np_as_hash_cost_interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void np_as_hash_cost_set(np_as_hash_cost cost) {
  costOperations.store(cost.operations);
  costMemory.store(cost.memoryBytes);
}

bool np_as_hash_password(const char* password, std::size_t length, std::string& hash) {
  hash.clear();
  if (!np_sodium_ready()) return false;
  char text[crypto_pwhash_STRBYTES];
  const np_as_hash_cost cost = np_as_hash_cost_get();
  if (crypto_pwhash_str_alg(text, password, length, cost.operations, cost.memoryBytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return false;
  }
  hash = text;
  return true;
}

bool np_as_verify_password(const std::string& hash, const char* password, std::size_t length) {
  if (!np_sodium_ready() || !np_as_hash_well_formed(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password, length) == 0;
}

bool np_as_hash_needs_rehash(const std::string& hash) {
  if (!np_sodium_ready()) return false;
  const np_as_hash_cost cost = np_as_hash_cost_get();
  return crypto_pwhash_str_needs_rehash(hash.c_str(), cost.operations, cost.memoryBytes) != 0;
}

void np_as_spend_verification(const char* password, std::size_t length) {
  std::string unused;
  np_as_hash_password(password, length, unused);
}

bool np_as_hash_well_formed(const std::string& hash) {
  return hash.size() < crypto_pwhash_STRBYTES && hash.compare(0, sizeof kPrefix - 1, kPrefix) == 0;
}
