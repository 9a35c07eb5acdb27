#include "platform/auth/as_location.h"

#include <strings.h>

#include <algorithm>

#include "platform/fio/fio.h"
#include "platform/sys/sysservices.h"

namespace {

std::string underHome(const std::string& path) {
  const std::string home = np_env_string("QZEXEC_HOME");
  if (home.empty()) return path;
  std::string joined(home.size() + path.size() + 2, '\0');
  if (np_fio_pcat(home.c_str(), path.c_str(), joined.data(), static_cast<int>(joined.size())) !=
      0) {
    return path;
  }
  joined.resize(joined.find('\0'));
  return joined;
}

}  // namespace

bool np_as_location_parse(const char* text, std::size_t length, std::string& storePath,
                          std::string& problem) {
  storePath.clear();
  problem.clear();
  const std::string location(text != nullptr ? text : "", text != nullptr ? length : 0);
  if (location.find('\0') != std::string::npos) {
    problem = "The authentication server location holds a zero byte.";
    return false;
  }
  if (location.empty()) {
    problem =
        "No authentication server is configured: set BASE/AUTH_SERVER_LOC to file=PATH of a "
        "credential store.";
    return false;
  }
  std::string path;
  bool haveFile = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(location.find(',', start), location.size());
    const std::string item = location.substr(start, end - start);
    const std::size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    if (!item.empty() && equals == std::string::npos) {
      problem =
          "The authentication server location has an item without \"=\"; its items are "
          "NAME=VALUE, such as file=PATH.";
      return false;
    }
    if (strcasecmp(name.c_str(), "file") == 0) {
      if (haveFile) {
        problem = "The authentication server location names more than one file.";
        return false;
      }
      path = item.substr(equals + 1);
      haveFile = true;
    }
    if (end == location.size()) break;
    start = end + 1;
  }
  if (path.empty()) {
    problem = "The authentication server location names no credential store file.";
    return false;
  }
  storePath = underHome(path);
  return true;
}
