// Arbitrary bytes as a catalogue file: the first byte picks the file, the rest is its
// content. Whatever loads, every message of that catalogue is then formatted with the
// arguments its callers pass, so a translation that slipped past the conversion check
// would read arguments that are not there.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msg/qzmsg13.h"
#include "platform/msg/qzmsg13_conversions.h"
#include "platform/msg/qzmsg13_texts.h"

namespace {

namespace fs = std::filesystem;

struct Directory {
  Directory()
      : path(fs::temp_directory_path() /
             ("msgcatalog_fuzz_" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path / "en");
    setenv("ZORVANTE_ERROR_LOCATION", path.c_str(), 1);
    setenv("ZORVANTE_ERROR_LEVEL", "2", 1);
  }
  ~Directory() { fs::remove_all(path); }

  fs::path path;
};

void fill(int catalogue, int number, ...) {
  char buffer[QZMSG13_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, number);
  if (catalogue == qzmsg13::kFragments) {
    qzmsg13_get_vfragment(number, buffer, arguments);
  } else {
    qzmsg13_get_vmessage("src/fuzz", 1, qzmsg13::builtinCatalogues()[catalogue].name, number,
                         buffer, arguments);
  }
  va_end(arguments);
}

// Formats one message with arguments of the classes its built-in text reads.
void format(int catalogue, const qzmsg13::BuiltinText& entry) {
  std::vector<qzmsg13::ArgClass> classes;
  if (!qzmsg13::conversionClasses(entry.text, classes)) std::abort();
  std::string key;
  for (qzmsg13::ArgClass c : classes) key += c == qzmsg13::ArgClass::String ? 'S' : 'I';
  const char* s = "text";
  const int i = 7;
  const int n = entry.number;
  if (key.empty()) {
    fill(catalogue, n);
  } else if (key == "S") {
    fill(catalogue, n, s);
  } else if (key == "I") {
    fill(catalogue, n, i);
  } else if (key == "SS") {
    fill(catalogue, n, s, s);
  } else if (key == "SI") {
    fill(catalogue, n, s, i);
  } else if (key == "II") {
    fill(catalogue, n, i, i);
  } else if (key == "ISS") {
    fill(catalogue, n, i, s, s);
  } else if (key == "SII") {
    fill(catalogue, n, s, i, i);
  } else if (key == "SSII") {
    fill(catalogue, n, s, s, i, i);
  } else {
    std::abort();  // a built-in text with new argument classes needs a case here
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Directory directory;
  if (size == 0) return 0;
  const int catalogue = data[0] % qzmsg13::kCatalogueCount;
  const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<qzmsg13::ArgClass> classes;
  qzmsg13::conversionClasses(content, classes);

  const fs::path file = directory.path / "en" / qzmsg13::builtinCatalogues()[catalogue].fileName;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  const char* reason = nullptr;
  if (qzmsg13_initialize(&reason) == 0) {
    for (const qzmsg13::BuiltinText& entry : qzmsg13::builtinCatalogues()[catalogue].texts) {
      format(catalogue, entry);
    }
    qzmsg13_terminate();
  }
  fs::remove(file);
  return 0;
}
