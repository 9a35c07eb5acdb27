#include <string>
#include <string_view>

#include "qzbase/config.h"
#include "src/core/no_throw.h"
#include "src/frame/startup_options.h"

namespace {

constexpr std::string_view kMask = "********";

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from = 0) {
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    if (equalsIgnoringCase(text.substr(i, word.size()), word)) return i;
  }
  return std::string_view::npos;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

bool namesASecret(std::string_view key) {
  for (std::string_view end : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "KEY"}) {
    if (endsWithIgnoringCase(key, end)) return true;
  }
  return findIgnoringCase(key, "CREDENTIAL") != std::string_view::npos;
}

// The password after the first "pass=", up to a "," or, before any ",", a "/".
void maskServerPassword(std::string& value) {
  const std::size_t pass = findIgnoringCase(value, "pass=");
  if (pass == std::string::npos) return;
  const std::size_t start = pass + 5;
  std::size_t end = value.find('/', start);
  if (end == std::string::npos) end = value.size();
  const std::size_t comma = value.find(',', start);
  if (comma != std::string::npos && comma < end) end = comma;
  value.replace(start, end - start, kMask);
}

// Every "scheme://user:password@" in the text shows "scheme://user:********@".
void maskUrlPasswords(std::string& value) {
  for (std::size_t scheme = value.find("://"); scheme != std::string::npos;
       scheme = value.find("://", scheme + 3)) {
    const std::size_t authority = scheme + 3;
    std::size_t end = value.find_first_of("/?#", authority);
    if (end == std::string::npos) end = value.size();
    const std::size_t at = value.rfind('@', end);
    if (at == std::string::npos || at < authority) continue;
    const std::size_t colon = value.find(':', authority);
    if (colon == std::string::npos || colon > at) continue;
    value.replace(colon + 1, at - colon - 1, kMask);
  }
}

}  // namespace

QzbString qzbMaskOptionValue(const QzbString& key, const QzbString& value) {
  if (value.isNull()) return value;
  const std::string_view name = key.asCstr();
  if (namesASecret(name)) return QzbString(kMask.data(), true);
  // Without memory for the masked copy nothing is shown rather than the secret.
  return qzbNoThrow(QzbString(), [&] {
    std::string text = value.asCstr();
    if (equalsIgnoringCase(name, qzbopt::kAuthServerLocation)) maskServerPassword(text);
    maskUrlPasswords(text);
    return QzbString(text.c_str(), false);
  });
}
