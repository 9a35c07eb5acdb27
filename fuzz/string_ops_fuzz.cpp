// Arbitrary bytes through the string operations. The input is split at zero bytes into a
// text, a pattern and a replacement; the searches and the replacement are checked against
// byte-level references, the rewrites against what they promise, and every result must
// count its characters as the character services count its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chr/uchar.h"
#include "qzbase/lifecycle.h"
#include "qzbase/string.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkConsistent(const QzbString& s) {
  check(s.cStrSize() == std::strlen(s.asCstr()) + 1);
  check(s.length() == static_cast<unsigned int>(np_uchar_length(s.asCstr())));
}

QzbString owned(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

int characterIndex(const std::string& text, std::size_t byte) {
  return np_uchar_tell(text.c_str(), text.c_str() + byte);
}

// Replacement of every byte occurrence from a byte offset on, left to right.
std::string replaced(const std::string& text, const std::string& from, const std::string& to,
                     std::size_t start) {
  if (from.empty()) return text;
  std::string out = text.substr(0, start);
  std::size_t p = start;
  for (std::size_t at; (at = text.find(from, p)) != std::string::npos; p = at + from.size()) {
    out += text.substr(p, at - p) + to;
  }
  return out + text.substr(p);
}

void checkTrim(const std::string& text, bool leading, bool trailing) {
  QzbString s = owned(text);
  const unsigned int before = s.length();
  const int removed = s.trim(leading, trailing);
  checkConsistent(s);
  check(s.length() + static_cast<unsigned int>(removed) == before);
  const std::string kept = s.asCstr();
  check(text.find(kept) != std::string::npos);
  int length = 0;
  if (leading && !kept.empty()) check(!np_uchar_isspace(kept.c_str(), &length));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/string_ops_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 12) return 0;
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 3)
      parts.emplace_back();
    else if (data[i] != 0)
      parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(3);
  const std::string& text = parts[0];
  const std::string& pattern = parts[1];
  const std::string& replacement = parts[2];
  QzbString s = owned(text);
  const QzbString needle = owned(pattern);
  const int characters = static_cast<int>(s.length());
  const int start = static_cast<int>(pattern.size() % 5);

  // Searches.
  const char* from = np_uchar_seek(text.c_str(), start);
  int expected = -1;
  if (!pattern.empty() && from != nullptr) {
    const std::size_t at = text.find(pattern, static_cast<std::size_t>(from - text.c_str()));
    if (at != std::string::npos) expected = start + np_uchar_tell(from, text.c_str() + at);
  }
  check(s.find(needle, start) == expected);
  const std::size_t last = text.rfind(pattern);
  check(s.rfind(needle) ==
        (pattern.empty() || last == std::string::npos ? -1 : characterIndex(text, last)));

  // Substrings.
  const QzbString part = s.mid(static_cast<unsigned int>(start), characters / 2 - 1);
  checkConsistent(part);
  if (from != nullptr)
    check(text.compare(from - text.c_str(), part.cStrSize() - 1, part.asCstr()) == 0);
  const QzbString tail = s.right(start);
  checkConsistent(tail);
  check(text.size() >= tail.cStrSize() - 1 &&
        text.compare(text.size() - (tail.cStrSize() - 1), std::string::npos, tail.asCstr()) == 0);

  // Replacement, from a character offset.
  const QzbString result =
      s.replace(needle, owned(replacement), static_cast<unsigned int>(start), -1);
  checkConsistent(result);
  if (from != nullptr) {
    check(result.asCstr() ==
          replaced(text, pattern, replacement, static_cast<std::size_t>(from - text.c_str())));
  } else {
    check(result.asCstr() == text);
  }
  check(std::strcmp(s.asCstr(), text.c_str()) == 0);

  // Trimming.
  checkTrim(text, true, true);
  checkTrim(text, true, false);
  checkTrim(text, false, true);
  QzbString zeros = owned(text);
  const int code = pattern.empty() ? '0' : np_uchar_toint(pattern.c_str(), nullptr);
  const int removed = zeros.trimChar(code, true, true);
  checkConsistent(zeros);
  check(zeros.length() + static_cast<unsigned int>(removed) == s.length());

  // Case mapping and comparison.
  QzbString lower(s);
  QzbString upper(s);
  check(lower.lowercase() && upper.uppercase());
  checkConsistent(lower);
  checkConsistent(upper);
  const QzbString folded = qzbCaseFold(s);
  checkConsistent(folded);
  check(s.compare(lower, false) == 0 || lower.compare(s, false) != 0);
  check(s.compare(needle, true) == -needle.compare(s, true));
  check((s < needle) == (s.compare(needle, true) < 0));
  const int insensitive = s.compare(needle, false);
  const int viaFold = folded.compare(qzbCaseFold(needle), true);
  check((insensitive > 0) - (insensitive < 0) == viaFold);
  check(insensitive == s.compare(pattern.c_str(), false) ||
        ((insensitive > 0) == (s.compare(pattern.c_str(), false) > 0)));
  return 0;
}
