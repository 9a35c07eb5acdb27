// Secrets hidden in the effective-options listing: whole values of options whose names say
// they hold one, passwords assigned inside values, and the passwords of URLs.
#include <array>
#include <string>
#include <string_view>

#include "qzbase/config.h"
#include "src/core/no_throw.h"
#include "src/frame/startup_options.h"
#include "src/text/string_internal.h"

namespace {

constexpr std::string_view kMask = "********";

// Name segments that say the option holds a secret.
constexpr std::array<std::string_view, 12> kSecretSegments = {
    "PASSWORD", "PASSWD", "PASS",       "PWD",         "PASSPHRASE", "SECRET",
    "TOKEN",    "KEY",    "CREDENTIAL", "CREDENTIALS", "PRIVATE",    "APIKEY"};
// Endings of a segment that say the same ("PGPASS", "DBPASSWORD"), and the words ending so
// that do not.
constexpr std::array<std::string_view, 4> kPasswordEndings = {"PASSWORD", "PASSWD", "PASS", "PWD"};
constexpr std::array<std::string_view, 5> kWordsEndingInPass = {"BYPASS", "COMPASS", "SURPASS",
                                                                "TRESPASS", "OVERPASS"};
// Segments before "KEY" that name a key of data, not a secret.
constexpr std::array<std::string_view, 10> kDataKeyKinds = {
    "SORT",  "PRIMARY", "FOREIGN", "PARTITION", "SHARD",
    "INDEX", "LOOKUP",  "CACHE",   "ROUTING",   "PUBLIC"};
// Words that assign a password inside a value ("user=a;password=b").
constexpr std::array<std::string_view, 4> kPasswordWords = {"password", "passwd", "pass", "pwd"};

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

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

template <std::size_t N>
bool isOneOf(std::string_view segment, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words) {
    if (equalsIgnoringCase(segment, word)) return true;
  }
  return false;
}

bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool isSecretSegment(std::string_view segment, std::string_view before) {
  if (equalsIgnoringCase(segment, "KEY")) return !isOneOf(before, kDataKeyKinds);
  if (isOneOf(segment, kSecretSegments)) return true;
  if (isOneOf(segment, kWordsEndingInPass)) return false;
  for (std::string_view end : kPasswordEndings) {
    if (endsWithIgnoringCase(segment, end)) return true;
  }
  return false;
}

// Calls `visit(segment, segmentBefore)` for the segments of `name` split at any of
// `separators` and, when `atCaseBreaks`, also where a lower-case letter meets an upper-case
// one (`before` stands before the first); true as soon as a call is.
template <typename Visit>
bool anySegment(std::string_view name, std::string_view separators, bool atCaseBreaks, Visit visit,
                std::string_view before = {}) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const bool separator = i == name.size() || separators.find(name[i]) != std::string_view::npos;
    const bool caseBreak =
        atCaseBreaks && i > start && i < name.size() && isUpper(name[i]) && isLower(name[i - 1]);
    if (!separator && !caseBreak) continue;
    const std::string_view segment = name.substr(start, i - start);
    if (!segment.empty()) {
      if (visit(segment, before)) return true;
      before = segment;
    }
    start = separator ? i + 1 : i;
  }
  return false;
}

// The name's segments are split at "_", ".", "-" and "/"; each is also taken apart where a
// lower-case letter meets an upper-case one ("apiKey"), without losing the whole segment
// ("tOKEN").
bool namesASecret(std::string_view name) {
  return anySegment(name, "_.-/", false, [](std::string_view segment, std::string_view before) {
    return isSecretSegment(segment, before) ||
           anySegment(segment, {}, true, isSecretSegment, before);
  });
}

// The password word (and its "=") that starts at `at`, or 0.
std::size_t passwordAssignmentAt(std::string_view text, std::size_t at) {
  for (std::string_view word : kPasswordWords) {
    if (text.size() - at > word.size() && text[at + word.size()] == '=' &&
        equalsIgnoringCase(text.substr(at, word.size()), word)) {
      return word.size() + 1;
    }
  }
  return 0;
}

// Every "pass=", "pwd=", "passwd=" or "password=" (any letter case) shows "********" up to
// the end of the assigned text: in the server location a "," or "/", elsewhere a ",", ";",
// "&" or white space.
void maskAssignedPasswords(std::string& value, bool serverLocation) {
  const char* const ends = serverLocation ? ",/" : ",;& \t";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::size_t assignment = passwordAssignmentAt(value, i);
    if (assignment == 0) continue;
    const std::size_t start = i + assignment;
    std::size_t end = value.find_first_of(ends, start);
    if (end == std::string::npos) end = value.size();
    value.replace(start, end - start, kMask);
    i = start + kMask.size() - 1;
  }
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
  const std::string_view name = QzbStringAccess::bytes(key);
  if (namesASecret(name)) return QzbString(kMask.data(), true);
  // Without memory for the masked copy nothing is shown rather than the secret.
  return qzbNoThrow(QzbString(), [&] {
    std::string text(QzbStringAccess::bytes(value));
    maskAssignedPasswords(text, equalsIgnoringCase(name, qzbopt::kAuthServerLocation));
    maskUrlPasswords(text);
    return QzbString(text.c_str(), false);
  });
}
