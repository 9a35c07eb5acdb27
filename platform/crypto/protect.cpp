// Protected strings: libsodium's secret stream over 72-character Base64 blocks.
#include "platform/crypto/protect.h"

#include <fcntl.h>
#include <sodium.h>

#include <cstring>
#include <new>

#include "platform/crypto/sodium_ready.h"
#include "platform/fio/fio.h"
#include "platform/fio/fio_replace.h"
#include "platform/fio/fio_whole.h"
#include "platform/os/os.h"
#include "platform/sys/sysservices.h"

namespace {

constexpr std::size_t kKeyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr std::size_t kHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kOverheadBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// 72 Base64 characters are 54 bytes.
constexpr std::size_t kBlockBytes = kQzsXcBlockCharacters / 4 * 3;
constexpr std::size_t kFirstPlainBytes = kBlockBytes - kHeaderBytes - kOverheadBytes;
constexpr std::size_t kPlainBytes = kBlockBytes - kOverheadBytes;
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr int kKeyFileMode = 0600;

struct State {
  crypto_secretstream_xchacha20poly1305_state stream;
  unsigned char key[kKeyBytes];
  unsigned char pending[kPlainBytes];  // plain text held back until the next block is known
  std::size_t pendingLength;
  int blocks;  // blocks written or read so far
  bool haveKey;
  bool failed;
  bool finalDone;  // the final block is written or read
};
static_assert(sizeof(State) <= sizeof(qzs_xc_state));
static_assert(alignof(State) <= alignof(qzs_xc_state));
static_assert(kFirstPlainBytes == 13 && kPlainBytes == 37);

State* stateOf(qzs_xc_state* state) {
  return std::launder(reinterpret_cast<State*>(state->opaque));
}
const State* stateOf(const qzs_xc_state* state) {
  return std::launder(reinterpret_cast<const State*>(state->opaque));
}

std::size_t capacity(const State& s) {
  return s.blocks == 0 ? kFirstPlainBytes : kPlainBytes;
}

// Reads the key file into `key`; 0 or an errno value.
int loadKey(unsigned char* key) {
  const std::string path = qzs_xc_key_path();
  if (path.empty()) return ENOENT;
  struct stat status {};
  if (np_os().stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  // Another user's key file, like one that others may read, is not a secret of this process.
  if ((status.st_mode & 077) != 0 || status.st_uid != np_os().geteuid()) return EACCES;
  std::string text;
  const int error = np_fio_read_whole(path.c_str(), text, 256);
  int result = error == EFBIG ? EINVAL : error;
  if (result == 0) {
    std::size_t length = text.size();
    if (length > 0 && text[length - 1] == '\n') --length;
    if (length > 0 && text[length - 1] == '\r') --length;
    std::size_t decoded = 0;
    if (length != 2 * kKeyBytes ||
        sodium_hex2bin(key, kKeyBytes, text.data(), length, nullptr, &decoded, nullptr) != 0 ||
        decoded != kKeyBytes) {
      result = EINVAL;
    }
  }
  sodium_memzero(text.data(), text.size());
  return result;
}

// Encrypts the held plain text as the next block and writes its piece into `output`.
bool emitBlock(State& s, unsigned char tag, char* output) {
  unsigned char block[kBlockBytes];
  std::size_t used = 0;
  if (s.blocks == 0) {
    if (crypto_secretstream_xchacha20poly1305_init_push(&s.stream, block, s.key) != 0) {
      return false;
    }
    used = kHeaderBytes;
  }
  unsigned long long written = 0;
  if (crypto_secretstream_xchacha20poly1305_push(&s.stream, block + used, &written, s.pending,
                                                 s.pendingLength, nullptr, 0, tag) != 0) {
    return false;
  }
  used += static_cast<std::size_t>(written);
  sodium_bin2base64(output, kQzsXcBufferSize, block, used, kBase64);
  std::strcat(output, "\r\n");
  sodium_memzero(s.pending, sizeof s.pending);
  s.pendingLength = 0;
  ++s.blocks;
  return true;
}

}  // namespace

std::string qzs_xc_key_path() {
  std::string path = np_env_string("QZB_KEY_FILE");
  if (!path.empty()) return path;
  const std::string home = np_env_string("QZEXEC_HOME");
  if (home.empty()) return "";
  std::string joined(home.size() + 32, '\0');
  if (np_fio_pcat(home.c_str(), "etc/protect.key", joined.data(),
                  static_cast<int>(joined.size())) != 0) {
    return "";
  }
  joined.resize(std::strlen(joined.c_str()));
  return joined;
}

void qzs_xc_reset(qzs_xc_state* state, int* status) {
  State* s = new (state->opaque) State{};
  int result = np_sodium_ready() ? loadKey(s->key) : ENOSYS;
  s->haveKey = result == 0;
  if (status != nullptr) *status = result;
}

void qzs_xc_clear(qzs_xc_state* state) {
  sodium_memzero(state->opaque, sizeof state->opaque);
}

int qzs_xc_write(qzs_xc_state* state, const char* input, int length, char* output, int* ready) {
  State& s = *stateOf(state);
  *ready = 0;
  if (!s.haveKey || s.failed || length < 0 || (length > 0 && input == nullptr)) return -1;
  if (length == 0) {
    if (s.finalDone) return 0;
    s.finalDone = true;
    if (!emitBlock(s, crypto_secretstream_xchacha20poly1305_TAG_FINAL, output)) {
      s.failed = true;
      return -1;
    }
    *ready = 1;
    return 0;
  }
  if (s.finalDone) return -1;
  // A full block is written only once more input shows that it is not the last one.
  if (s.pendingLength == capacity(s)) {
    if (!emitBlock(s, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, output)) {
      s.failed = true;
      return -1;
    }
    *ready = 1;
  }
  const std::size_t room = capacity(s) - s.pendingLength;
  const std::size_t taken = static_cast<std::size_t>(length) < room ? length : room;
  std::memcpy(s.pending + s.pendingLength, input, taken);
  s.pendingLength += taken;
  return static_cast<int>(taken);
}

int qzs_xc_read(qzs_xc_state* state, const char* text, char* output) {
  State& s = *stateOf(state);
  output[0] = '\0';
  if (!s.haveKey || s.failed || text == nullptr) return -1;
  const std::size_t characters = strnlen(text, kQzsXcBlockCharacters);
  if (characters == 0) return s.finalDone ? 0 : (s.failed = true, -1);
  unsigned char block[kBlockBytes];
  std::size_t length = 0;
  const std::size_t header = s.blocks == 0 ? kHeaderBytes : 0;
  if (s.finalDone ||
      sodium_base642bin(block, sizeof block, text, characters, nullptr, &length, nullptr,
                        kBase64) != 0 ||
      length < header + kOverheadBytes ||
      (header != 0 &&
       crypto_secretstream_xchacha20poly1305_init_pull(&s.stream, block, s.key) != 0)) {
    s.failed = true;
    return -1;
  }
  unsigned long long plain = 0;
  unsigned char tag = 0;
  auto* out = reinterpret_cast<unsigned char*>(output);
  if (crypto_secretstream_xchacha20poly1305_pull(&s.stream, out, &plain, &tag, block + header,
                                                 length - header, nullptr, 0) != 0 ||
      // Only the last block may be short.
      (characters < static_cast<std::size_t>(kQzsXcBlockCharacters) &&
       tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL)) {
    sodium_memzero(output, kQzsXcBufferSize);
    s.failed = true;
    return -1;
  }
  output[plain] = '\0';
  s.finalDone = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  ++s.blocks;
  return static_cast<int>(plain);
}

bool qzs_xc_complete(const qzs_xc_state* state) {
  const State& s = *stateOf(state);
  return s.haveKey && !s.failed && s.finalDone;
}

int qzs_xc_create_key(const char* path) {
  if (path == nullptr || path[0] == '\0' || !np_sodium_ready()) return EINVAL;
  struct stat existing {};
  if (np_os().stat(path, &existing) == 0) return EEXIST;
  // Written beside the key file and linked into place only when complete, so that a process
  // killed on the way leaves no key file that holds no key.
  np_fio_replacement* replacement = nullptr;
  if (const int error = np_fio_replace_begin(path, kKeyFileMode, &replacement)) return error;
  unsigned char key[kKeyBytes];
  char text[2 * kKeyBytes + 2];
  randombytes_buf(key, sizeof key);
  sodium_bin2hex(text, sizeof text, key, sizeof key);
  sodium_memzero(key, sizeof key);
  text[2 * kKeyBytes] = '\n';
  const auto size = static_cast<std::int64_t>(sizeof text - 1);
  np_fio_file* file = np_fio_replace_file(replacement);
  const bool written = np_fio_putb(file, text, size) == size;
  sodium_memzero(text, sizeof text);
  if (!written) {
    const int error = np_fio_geterr(file);
    np_fio_replace_abandon(replacement);
    return error != 0 ? error : EIO;
  }
  return np_fio_replace_create(replacement);
}
