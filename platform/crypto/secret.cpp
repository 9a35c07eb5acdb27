#include "platform/crypto/secret.h"

#include <sodium.h>

void np_wipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) sodium_memzero(data, size);
}
