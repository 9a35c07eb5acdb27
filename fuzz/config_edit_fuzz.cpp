// An option file and a run of edits on it, both from arbitrary bytes: whatever the edits
// accept, the written file reads back to the same entries, values and comments, and
// nothing crashes. The input is the file's text, a NUL, then edits ended by a byte 0x1E
// (so that an edit may hold line breaks): "S key=value" (setEntry), "C key=comment"
// (setEntryComment), "D key" (deleteEntry) or "R" (read the file again into the object).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_workspace.h"
#include "qzbase/config.h"
#include "qzbase/lifecycle.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEditEnd = '\x1e';

// The library's start, once, with the run's own directory.
struct Workspace : FuzzWorkspace {
  Workspace() : FuzzWorkspace("config_edit_fuzz") {
    const char* error = nullptr;
    if (qzbInitialize("/opt/qz/bin/config_edit_fuzz", &error) != 0) std::abort();
  }
};

QzbString text(std::string_view bytes) {
  return QzbString(std::string(bytes).c_str(), false);
}

// Every entry of `file` is in `again` with the same value, and with the same comment when
// it has one (an entry without may read back with one: a "#-DELETED" line left above it
// reads as a comment).
bool sameEntries(QzbConfigFile& file, QzbConfigFile& again) {
  if (file.getEntryCount() != again.getEntryCount()) return false;
  QzbString key;
  QzbString value;
  for (bool more = file.getNextEntry(true, &key, &value); more;
       more = file.getNextEntry(false, &key, &value)) {
    const QzbString comment = file.getEntryComment(key);
    if (again.getEntry(key).compare(value, true) != 0 ||
        (comment.length() > 0 && again.getEntryComment(key).compare(comment, true) != 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const fs::path input = workspace.directory / "input.cfg";
  const fs::path output = workspace.directory / "output.cfg";
  const std::string_view content = bytes.substr(0, split);
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  const QzbString inputPath(input.c_str(), false);
  QzbConfigFile file;
  if (!file.read(inputPath)) return 0;
  std::string_view edits = split == std::string_view::npos ? "" : bytes.substr(split + 1);
  while (!edits.empty()) {
    const std::size_t end = edits.find(kEditEnd);
    const std::string_view edit = edits.substr(0, end);
    edits.remove_prefix(end == std::string_view::npos ? edits.size() : end + 1);
    if (edit.empty()) continue;
    const std::string_view argument = edit.size() > 2 ? edit.substr(2) : "";
    const std::size_t equals = argument.find('=');
    const QzbString key = text(argument.substr(0, equals));
    const QzbString rest =
        text(equals == std::string_view::npos ? "" : argument.substr(equals + 1));
    switch (edit[0]) {
      case 'S':
        file.setEntry(key, rest);
        break;
      case 'C':
        file.setEntryComment(key, rest);
        break;
      case 'D':
        file.deleteEntry(key);
        break;
      case 'R':
        file.read(inputPath);
        break;
      default:
        break;
    }
  }
  if (!file.write(QzbString(output.c_str(), false))) std::abort();
  QzbConfigFile again;
  if (!again.read(QzbString(output.c_str(), false))) std::abort();
  if (!sameEntries(file, again)) std::abort();
  return 0;
}
