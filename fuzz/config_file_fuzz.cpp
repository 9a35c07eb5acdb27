// Arbitrary bytes as an option file: whatever reads must write back and read again to the
// same entries, values and comments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_workspace.h"
#include "qzbase/config.h"
#include "qzbase/lifecycle.h"

namespace {

namespace fs = std::filesystem;

// The library's start, once, with the run's own directory.
struct Workspace : FuzzWorkspace {
  Workspace() : FuzzWorkspace("config_file_fuzz") {
    const char* error = nullptr;
    if (qzbInitialize("/opt/qz/bin/config_file_fuzz", &error) != 0) std::abort();
  }
};

// Every entry of `file` is in `again` with the same value and comment (a key's letter case
// may change: a later duplicate writes its own key text).
bool sameEntries(QzbConfigFile& file, QzbConfigFile& again) {
  if (file.getEntryCount() != again.getEntryCount()) return false;
  QzbString key;
  QzbString value;
  for (bool more = file.getNextEntry(true, &key, &value); more;
       more = file.getNextEntry(false, &key, &value)) {
    if (again.getEntry(key).compare(value, true) != 0 ||
        again.getEntryComment(key).compare(file.getEntryComment(key), true) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  const fs::path input = workspace.directory / "input.cfg";
  const fs::path output = workspace.directory / "output.cfg";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  QzbConfigFile file;
  if (!file.read(QzbString(input.c_str(), false))) return 0;
  if (!file.write(QzbString(output.c_str(), false))) std::abort();
  QzbConfigFile again;
  if (!again.read(QzbString(output.c_str(), false))) std::abort();
  if (!sameEntries(file, again)) std::abort();
  return 0;
}
