// String services: Base64 text of binary data.
#pragma once

#include <cstdint>

// The standard Base64 form (RFC 4648 alphabet with "+" and "/", padded with "=") of `size`
// bytes at `source`, in one run without line breaks. With a null destination: the length
// of the text. With a destination: the text, terminated, and its length; -1 when the
// destination holds fewer than length + 1 bytes (it then holds "" when it has room for
// that), for a negative size, or for a null source with a size above 0.
std::int64_t qzs_b64_encode(const void* source, std::int64_t size, char* destination,
                            std::int64_t destinationSize);
