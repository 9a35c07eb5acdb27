// String services: protected strings.
//
// A protected text is authenticated encryption (XChaCha20-Poly1305 in libsodium's secret
// stream) of the plain text under a 32-byte key kept in a key file, written as URL-safe
// Base64 in blocks of 72 characters without separators, the last block possibly shorter.
// Block 0 carries the stream header (a fresh random nonce per text) and the first 13 bytes
// of plain text, every further block 37 bytes; the last block is marked final. A text that
// was altered, cut short, extended or had blocks reordered does not decrypt: qzs_xc_read
// fails on the block where that shows, and qzs_xc_complete reports a stream without its
// final block.
//
// The key file: the path in the environment variable QZB_KEY_FILE, otherwise
// "etc/protect.key" under QZEXEC_HOME. It holds 64 hexadecimal digits (an optional line end
// may follow) and must be a regular file that neither the group nor others may read or
// write (mode 0600 or stricter) and that belongs to the process's user; any other file is
// refused.
#pragma once

#include <cstddef>
#include <string>

// Characters of protected text per block, and the size of a written piece (the block, the
// two characters "\r\n" that end it, and a terminator) and of a read block's plain text.
constexpr int kQzsXcBlockCharacters = 72;
constexpr int kQzsXcBufferSize = 76;

// The working state of one run, kept by the caller (on the stack); opaque.
struct qzs_xc_state {
  alignas(16) unsigned char opaque[340];
};

// Makes the state ready for a new run and loads the key. `*status` gets 0, or an errno
// value when no key could be had (ENOENT: no key file; EACCES: a key file that others may
// read, that belongs to another user or that cannot be read; EINVAL: a file that is not a key).
// Later calls on a state without a key fail.
void qzs_xc_reset(qzs_xc_state* state, int* status);
// Wipes the key and every buffered text from the state. Call it when a run ends.
void qzs_xc_clear(qzs_xc_state* state);

// Encrypting: takes up to `length` bytes of `input` and returns how many it consumed. When
// it sets `*ready` to 1, `output` (kQzsXcBufferSize bytes) holds a terminated piece: up to
// 72 characters of protected text followed by "\r\n". With a null input and length 0 it
// emits the pieces still held, one per call, and leaves `*ready` at 0 when none is left.
// Returns -1 (with `*ready` 0) when the state has no key or encryption failed.
int qzs_xc_write(qzs_xc_state* state, const char* input, int length, char* output, int* ready);

// Decrypting: takes the protected characters at `text`, at most 72 and not beyond its
// terminator, writes the plain bytes they stand for into `output` (kQzsXcBufferSize bytes),
// terminated, and returns their count (0 for an empty block at the end of the text). Returns
// -1 when the block does not decrypt (wrong key, altered, reordered or out-of-place block),
// and on every later call of the same run.
int qzs_xc_read(qzs_xc_state* state, const char* text, char* output);
// True when the run has read the final block of a text and nothing after it.
bool qzs_xc_complete(const qzs_xc_state* state);

// The key file's path as described above ("" when neither variable is set).
std::string qzs_xc_key_path();
// Creates a new key file at `path` (mode 0600), refusing to replace an existing file. The
// key is written beside it and linked into place complete, so a failed or killed write
// leaves no file. Returns 0 or an errno value (EEXIST when the file exists).
int qzs_xc_create_key(const char* path);
