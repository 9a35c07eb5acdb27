#include "platform/msg/qzmsg13_load.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/fio/fio_whole.h"
#include "platform/msg/qzmsg13_conversions.h"
#include "platform/os/os.h"
#include "platform/sys/sysservices.h"

namespace qzmsg13 {
namespace {

constexpr std::size_t kLargestFile = 4 * 1024 * 1024;

// 0 when `path` exists (its status in `status`), otherwise the errno value.
int statusOf(const std::string& path, struct stat& status) {
  return np_os().stat(path.c_str(), &status) == 0 ? 0 : errno;
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return statusOf(path, status) == 0 && S_ISDIR(status.st_mode);
}

bool readLevel(int& level, std::string& reason) {
  const std::string text = np_env_string("ZORVANTE_ERROR_LEVEL");
  if (text.empty() || text == "0") {
    level = 0;
  } else if (text == "1") {
    level = 1;
  } else if (text == "2") {
    level = 2;
  } else {
    reason = "ZORVANTE_ERROR_LEVEL must be 0, 1 or 2, not '" + text + "'";
    return false;
  }
  return true;
}

bool isLocaleName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '_' && c != '-' && c != '.' && c != '@') return false;
  }
  return true;
}

// The locale subdirectories to try, most specific first, ending with "en".
bool localeChain(std::vector<std::string>& chain, std::string& reason) {
  std::string locale = np_env_string("ZORVANTE_ERROR_LOCALE");
  if (locale.empty()) locale = "en";
  if (!isLocaleName(locale)) {
    reason = "ZORVANTE_ERROR_LOCALE '" + locale + "' is not a locale name";
    return false;
  }
  const auto add = [&chain](const std::string& name) {
    if (!name.empty() && (chain.empty() || chain.back() != name)) chain.push_back(name);
  };
  add(locale);
  for (char separator : {'@', '.', '_'}) {
    locale = locale.substr(0, locale.find(separator));
    add(locale);
  }
  if (chain.back() != "en") chain.push_back("en");
  return true;
}

bool readFile(const std::string& path, std::string& data, std::string& reason) {
  const int error = np_fio_read_whole(path.c_str(), data, kLargestFile);
  if (error == EFBIG) {
    reason = "is larger than " + std::to_string(kLargestFile) + " bytes";
  } else if (error != 0) {
    reason = std::string("cannot be read: ") + std::strerror(error);
  }
  return error == 0;
}

bool sameArguments(const std::string& loaded, const char* builtin) {
  std::vector<ArgClass> loadedClasses;
  std::vector<ArgClass> builtinClasses;
  return conversionClasses(loaded, loadedClasses) && conversionClasses(builtin, builtinClasses) &&
         loadedClasses == builtinClasses;
}

// Loads catalogue `index` from the first directory that has its file.
bool loadCatalogue(int index, const std::vector<std::string>& directories, TextMap& accepted,
                   std::string& reason) {
  const BuiltinCatalogue& catalogue = builtinCatalogues()[index];
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + catalogue.fileName;
    struct stat status {};
    if (statusOf(path, status) == ENOENT) continue;
    std::string data;
    TextMap texts;
    std::string what;
    if (!readFile(path, data, what)) {
      reason = "Message catalogue file '" + path + "' " + what;
      return false;
    }
    if (!parseCatalogue(data, texts, what)) {
      reason = "Message catalogue file '" + path + "' is malformed, " + what;
      return false;
    }
    for (auto& [number, text] : texts) {
      const char* builtin = builtinText(index, number);
      if (builtin != nullptr && sameArguments(text, builtin)) accepted[number] = std::move(text);
    }
    return true;
  }
  return true;
}

}  // namespace

std::unique_ptr<Catalogues> loadCatalogues(std::string& reason) {
  auto catalogues = std::make_unique<Catalogues>();
  std::vector<std::string> locales;
  if (!readLevel(catalogues->level, reason) || !localeChain(locales, reason)) return nullptr;
  const std::string location = np_env_string("ZORVANTE_ERROR_LOCATION");
  if (location.empty()) return catalogues;

  struct stat status {};
  if (statusOf(location, status) != 0) {
    reason = "The message catalogue directory '" + location +
             "' (ZORVANTE_ERROR_LOCATION) does not exist";
    return nullptr;
  }
  if (!S_ISDIR(status.st_mode)) {
    reason = "The message catalogue location '" + location +
             "' (ZORVANTE_ERROR_LOCATION) is not a directory";
    return nullptr;
  }
  std::vector<std::string> directories;
  for (const std::string& locale : locales) {
    const std::string directory = location + "/" + locale;
    if (isDirectory(directory)) directories.push_back(directory);
  }
  if (directories.empty()) return catalogues;
  catalogues->location = directories.front();
  for (int index = 0; index < kCatalogueCount; ++index) {
    if (!loadCatalogue(index, directories, catalogues->texts[index], reason)) return nullptr;
  }
  return catalogues;
}

}  // namespace qzmsg13
