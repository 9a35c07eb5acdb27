#include "platform/crypto/protect_text.h"

#include <cerrno>
#include <cstring>

#include "platform/crypto/protect.h"

namespace {

// One run of the block interface; the key and buffered text are wiped on every path.
class Run {
 public:
  Run() { qzs_xc_reset(&state_, &status_); }
  ~Run() { qzs_xc_clear(&state_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int status() const { return status_; }
  qzs_xc_state* state() { return &state_; }

 private:
  qzs_xc_state state_{};
  int status_ = 0;
};

}  // namespace

int qzs_xc_protect_text(const char* plain, std::size_t length, std::string& text) {
  text.clear();
  Run run;
  if (run.status() != 0) return run.status();
  char piece[kQzsXcBufferSize];
  int ready = 0;
  // A piece ends with "\r\n", which is no part of the protected text.
  const auto take = [&] { text.append(piece, std::strlen(piece) - 2); };
  while (length > 0) {
    const int chunk = length > 1 << 20 ? 1 << 20 : static_cast<int>(length);
    const int consumed = qzs_xc_write(run.state(), plain, chunk, piece, &ready);
    if (consumed < 0) {
      text.clear();
      return EIO;
    }
    if (ready != 0) take();
    plain += consumed;
    length -= static_cast<std::size_t>(consumed);
  }
  for (;;) {
    if (qzs_xc_write(run.state(), nullptr, 0, piece, &ready) < 0) {
      text.clear();
      return EIO;
    }
    if (ready == 0) return 0;
    take();
  }
}

int qzs_xc_unprotect_text(const char* text, std::size_t length, np_secret& plain) {
  np_secret_wipe(plain);
  Run run;
  if (run.status() != 0) return run.status();
  // Blocks are read in place; the last one may be shorter or empty, so the text must be
  // terminated where its length says.
  std::string terminated(text != nullptr ? text : "", text != nullptr ? length : 0);
  char output[kQzsXcBufferSize];
  for (std::size_t k = 0; k <= length / kQzsXcBlockCharacters; ++k) {
    const int got =
        qzs_xc_read(run.state(), terminated.c_str() + k * kQzsXcBlockCharacters, output);
    if (got < 0) break;
    plain.insert(plain.end(), output, output + got);
  }
  np_wipe(output, sizeof output);
  // A text whose final block is missing decrypted only in part.
  if (!qzs_xc_complete(run.state())) {
    np_secret_wipe(plain);
    return EBADMSG;
  }
  return 0;
}

std::string qzs_xc_key_problem(int status) {
  const std::string path = qzs_xc_key_path();
  const std::string where =
      path.empty() ? std::string("(QZB_KEY_FILE and QZEXEC_HOME are unset)") : "'" + path + "'";
  switch (status) {
    case ENOENT:
      return "There is no key file " + where + ".";
    case EACCES:
      return "The key file " + where +
             " cannot be read, may be read by others or belongs to another user (it must have "
             "mode 0600 and belong to the user of the process).";
    case EINVAL:
      return "The key file " + where + " does not hold a key.";
    default:
      return "The key file " + where + " cannot be used: " + std::strerror(status);
  }
}
