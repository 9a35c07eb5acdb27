// System services on POSIX: the process environment, monotonic time stamps and unique
// identifiers.
#include "platform/sys/sysservices.h"

#include <pthread.h>
#include <sys/random.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/os/os.h"

namespace {

// getenv and setenv are not safe against each other; this keeps our own calls apart.
std::mutex& environmentLock() {
  static std::mutex lock;
  return lock;
}

std::int64_t clockNanoseconds(clockid_t clock) {
  timespec now{};
  np_os().clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A random start for this process's identifiers. Without the kernel's random source the
// process id, both clocks and an address (randomised by the loader) still differ between
// processes started at the same moment.
std::uint64_t randomSeed() {
  std::uint64_t seed = 0;
  if (np_os().getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  seed = static_cast<std::uint64_t>(np_os().getpid()) << 40;
  seed ^= static_cast<std::uint64_t>(clockNanoseconds(CLOCK_REALTIME));
  seed ^= static_cast<std::uint64_t>(clockNanoseconds(CLOCK_MONOTONIC)) * 0x9E3779B97F4A7C15u;
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);
  return seed;
}

// The next value to hand out. A forked child would repeat its parent's sequence, so it
// starts afresh.
std::atomic<std::uint64_t> nextIdentifier{0};

void reseed() {
  nextIdentifier.store(randomSeed(), std::memory_order_relaxed);
}

void initialiseIdentifiers() {
  reseed();
  pthread_atfork(nullptr, nullptr, reseed);
}

// A bijection of 64-bit values (the finaliser of SplitMix64): distinct counter values give
// distinct identifiers, and neighbouring ones look unrelated.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

}  // namespace

int np_env_get(const char* name, char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (name == nullptr) return -1;
  std::lock_guard<std::mutex> hold(environmentLock());
  const char* value = np_os().getenv(name);
  if (value == nullptr) return -1;
  const std::size_t length = std::strlen(value);
  if (buffer != nullptr && size > 0 && length < static_cast<std::size_t>(size)) {
    std::memcpy(buffer, value, length + 1);
  }
  return length > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(length);
}

std::string np_env_string(const char* name) {
  if (name == nullptr) return std::string();
  std::lock_guard<std::mutex> hold(environmentLock());
  const char* value = np_os().getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

int np_env_set(const char* name, const char* value) {
  if (name == nullptr) return -1;
  std::lock_guard<std::mutex> hold(environmentLock());
  const int result = value == nullptr ? np_os().unsetenv(name) : np_os().setenv(name, value, 1);
  return result == 0 ? 0 : -1;
}

std::vector<std::string> np_env_entries() {
  std::vector<std::string> entries;
  std::lock_guard<std::mutex> hold(environmentLock());
  for (char** entry = np_os().environment(); entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

void np_stamp_current(np_stamp* stamp) {
  if (stamp != nullptr) stamp->nanoseconds = clockNanoseconds(CLOCK_MONOTONIC);
}

void np_stamp_diff(const np_stamp* earlier, const np_stamp* later, np_stamp* result) {
  if (earlier == nullptr || later == nullptr || result == nullptr) return;
  // In unsigned arithmetic, so that stamps far apart wrap instead of overflowing.
  result->nanoseconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(later->nanoseconds) -
                                                  static_cast<std::uint64_t>(earlier->nanoseconds));
}

void np_uniq_s64(char* buffer) {
  if (buffer == nullptr) return;
  static std::once_flag initialised;
  std::call_once(initialised, initialiseIdentifiers);
  std::uint64_t value = mix(nextIdentifier.fetch_add(1, std::memory_order_relaxed));
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i) {
    buffer[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  buffer[16] = '\0';
}
