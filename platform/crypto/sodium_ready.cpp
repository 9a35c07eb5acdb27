#include "platform/crypto/sodium_ready.h"

#include <sodium.h>
#include <sys/random.h>

#include <cstdint>

#include "platform/os/os.h"

namespace {

// libsodium draws its random bytes through the table of system calls, as the rest of the
// platform layer does.
void randomBytes(void* const buffer, const size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t got =
        np_os_retry([&] { return np_os().getrandom(bytes + done, size - done, 0); });
    if (got <= 0) sodium_misuse();  // no safe way on without random numbers
    done += static_cast<size_t>(got);
  }
}

uint32_t randomWord() {
  uint32_t word = 0;
  randomBytes(&word, sizeof word);
  return word;
}

const char* implementationName() {
  return "qzbase";
}

randombytes_implementation randomSource = {
    implementationName, randomWord, nullptr, nullptr, randomBytes, nullptr,
};

}  // namespace

bool np_sodium_ready() {
  static const bool ready = [] {
    randombytes_set_implementation(&randomSource);
    return sodium_init() >= 0;
  }();
  return ready;
}
