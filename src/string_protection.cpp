// Protected strings: drives the string services' protection in 72-character blocks and joins
// their pieces into one string.
#include <cstring>
#include <string>

#include "platform/str/protect.h"
#include "qzbase/protect.h"

namespace {

// One run of the string services; the key and buffered text are wiped on every path.
class ProtectionRun {
 public:
  ProtectionRun() { qzs_xc_reset(&state_, &status_); }
  ~ProtectionRun() { qzs_xc_clear(&state_); }
  ProtectionRun(const ProtectionRun&) = delete;
  ProtectionRun& operator=(const ProtectionRun&) = delete;

  bool ready() const { return status_ == 0; }
  qzs_xc_state* state() { return &state_; }

 private:
  qzs_xc_state state_{};
  int status_ = 0;
};

// Appends a written piece without the two characters that end it.
bool appendPiece(QzbString& result, const char* piece) {
  int length = 0;
  while (piece[length] != '\0') ++length;
  bool error = false;
  result.append(piece, length - 2, &error);
  return !error;
}

}  // namespace

QzbString qzbEncryptString(const QzbString& text) {
  QzbString result;
  ProtectionRun run;
  if (!run.ready()) return result;
  const char* input = text.asCstr();
  int remaining = static_cast<int>(text.cStrSize()) - 1;
  if (text.isNull()) remaining = 0;
  char output[kQzsXcBufferSize];
  int ready = 0;
  while (remaining > 0) {
    const int consumed = qzs_xc_write(run.state(), input, remaining, output, &ready);
    if (consumed < 0 || (ready != 0 && !appendPiece(result, output))) return QzbString();
    input += consumed;
    remaining -= consumed;
  }
  for (;;) {
    if (qzs_xc_write(run.state(), nullptr, 0, output, &ready) < 0) return QzbString();
    if (ready == 0) break;
    if (!appendPiece(result, output)) return QzbString();
  }
  return result;
}

QzbString qzbDecryptString(const QzbString& text) {
  QzbString result;
  ProtectionRun run;
  if (!run.ready()) return result;
  const char* protectedText = text.asCstr();
  const unsigned int length = text.isNull() ? 0 : text.cStrSize() - 1;
  char output[kQzsXcBufferSize];
  bool error = false;
  for (unsigned int k = 0; k <= length / kQzsXcBlockCharacters; ++k) {
    const int plain = qzs_xc_read(run.state(), protectedText + k * kQzsXcBlockCharacters, output);
    if (plain < 0) return QzbString();
    if (plain > 0 || result.isNull()) result.append(output, &error);
    if (error) return QzbString();
  }
  // A text whose final block is missing decrypted only in part.
  if (!qzs_xc_complete(run.state())) return QzbString();
  return result;
}

namespace {

void setReason(QzbString* reason, const std::string& text) {
  if (reason != nullptr) reason->assign(text.c_str());
}

std::string keyProblem(int status, const std::string& path) {
  const std::string where =
      path.empty() ? std::string("(QZB_KEY_FILE and QZEXEC_HOME are unset)") : "'" + path + "'";
  switch (status) {
    case ENOENT:
      return "There is no key file " + where + ".";
    case EACCES:
      return "The key file " + where +
             " cannot be read or may be read by others (it must have mode 0600).";
    case EINVAL:
      return "The key file " + where + " does not hold a key.";
    default:
      return "The key file " + where + " cannot be used: " + std::strerror(status);
  }
}

}  // namespace

QzbString qzbProtectionKeyPath() {
  QzbString path;
  path.assign(qzs_xc_key_path().c_str());
  return path;
}

bool qzbProtectionKeyUsable(QzbString* reason) {
  qzs_xc_state state{};
  int status = 0;
  qzs_xc_reset(&state, &status);
  qzs_xc_clear(&state);
  if (status != 0) setReason(reason, keyProblem(status, qzs_xc_key_path()));
  return status == 0;
}

bool qzbCreateProtectionKey(const QzbString& path, QzbString* reason) {
  const int status = qzs_xc_create_key(path.asCstr());
  if (status == EEXIST) {
    setReason(reason, std::string("The key file '") + path.asCstr() +
                          "' exists already; it is never replaced.");
  } else if (status != 0) {
    setReason(reason, std::string("The key file '") + path.asCstr() +
                          "' cannot be created: " + std::strerror(status));
  }
  return status == 0;
}
