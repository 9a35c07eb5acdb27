// Protected strings: the string services' whole-text protection, and the key file's state.
#include "platform/crypto/protect.h"

#include <cstring>
#include <string>

#include "platform/crypto/protect_text.h"
#include "qzbase/protect.h"
#include "src/text/string_internal.h"

QzbString qzbEncryptString(const QzbString& text) {
  std::string protectedText;
  const std::size_t length = QzbStringAccess::bytes(text).size();
  QzbString result;
  // A failed assignment (no memory) leaves the result null.
  if (qzs_xc_protect_text(text.asCstr(), length, protectedText) == 0) {
    result.assign(protectedText.c_str());
  }
  return result;
}

QzbString qzbDecryptString(const QzbString& text) {
  np_secret plain;
  const std::size_t length = QzbStringAccess::bytes(text).size();
  QzbString result;
  if (qzs_xc_unprotect_text(text.asCstr(), length, plain) == 0) {
    plain.push_back('\0');
    result.assign(plain.data());
  }
  return result;
}

namespace {

void setReason(QzbString* reason, const std::string& text) {
  if (reason != nullptr) reason->assign(text.c_str());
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
  if (status != 0) setReason(reason, qzs_xc_key_problem(status));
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
