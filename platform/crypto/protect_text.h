// String services: whole protected texts, over the block interface of protect.h.
#pragma once

#include <cstddef>
#include <string>

#include "platform/crypto/secret.h"

// The protected form of `length` bytes at `plain` in `text`. Returns 0, or the status of
// qzs_xc_reset when there is no usable key, or EIO when encryption failed (`text` empty).
int qzs_xc_protect_text(const char* plain, std::size_t length, std::string& text);
// The plain form of the protected text of `length` characters at `text` in `plain` (no
// terminator). Returns 0, the status of qzs_xc_reset when there is no usable key, or
// EBADMSG for a text that was altered, cut short, extended or reordered (`plain` empty).
int qzs_xc_unprotect_text(const char* text, std::size_t length, np_secret& plain);
// Why the key cannot be used, from a status of qzs_xc_reset, naming the key file.
std::string qzs_xc_key_problem(int status);
