#include "platform/sys/environment.h"

#include <langinfo.h>

#include <cstring>

#include "platform/chr/encoding.h"
#include "platform/chr/uchar.h"
#include "platform/sys/sysservices.h"

namespace {

// The encoding that entries which are not UTF-8 are read in.
int sourceEncoding() {
  char charset[4096];
  np_lcinfo_charset(charset, sizeof charset);
  const int encoding = np_uchar_getenc(charset);
  return encoding == -1 || encoding == NP_ENC_ASCII || encoding == NP_ENC_UTF8 ? NP_ENC_WINDOWS1252
                                                                               : encoding;
}

}  // namespace

void np_lcinfo_charset(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const char* name = nl_langinfo(CODESET);
  const std::size_t length = name == nullptr ? 0 : std::strlen(name);
  if (length >= static_cast<std::size_t>(size)) {
    buffer[0] = '\0';
    return;
  }
  std::memcpy(buffer, name == nullptr ? "" : name, length + 1);
}

std::vector<std::string> np_env_entries_utf8() {
  std::vector<std::string> entries;
  int encoding = 0;  // found on the first entry that needs it
  for (std::string& entry : np_env_entries()) {
    const long size = static_cast<long>(entry.size());
    if (np_uchar_validlength(entry.data(), size) == size) {
      entries.push_back(std::move(entry));
      continue;
    }
    if (encoding == 0) encoding = sourceEncoding();
    std::string converted(entry.size() * 4 + 4, '\0');
    int length = np_uchar_encode(encoding, entry.c_str(), converted.data(),
                                 static_cast<int>(converted.size()));
    if (length < 0) {
      length = np_uchar_encode(NP_ENC_LATIN1, entry.c_str(), converted.data(),
                               static_cast<int>(converted.size()));
    }
    if (length < 0) continue;
    converted.resize(static_cast<std::size_t>(length));
    entries.push_back(std::move(converted));
  }
  return entries;
}
