// Base64 through libsodium's constant-time encoder.
#include "platform/crypto/base64.h"

#include <sodium.h>

std::int64_t qzs_b64_encode(const void* source, std::int64_t size, char* destination,
                            std::int64_t destinationSize) {
  if (size < 0 || (source == nullptr && size > 0)) return -1;
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  const auto needed = static_cast<std::int64_t>(
      sodium_base64_ENCODED_LEN(static_cast<std::size_t>(size), kVariant));
  if (destination == nullptr) return needed - 1;
  if (destinationSize < needed) {
    if (destinationSize > 0) destination[0] = '\0';
    return -1;
  }
  sodium_bin2base64(destination, static_cast<std::size_t>(needed),
                    static_cast<const unsigned char*>(source), static_cast<std::size_t>(size),
                    kVariant);
  return needed - 1;
}
