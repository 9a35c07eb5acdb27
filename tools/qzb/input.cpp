// Input files of the verbs: checked before they are opened, read whole or piece by piece.
#include "input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qzb {

std::string inputProblem(const std::string& path) {
  if (path == kStandardInput) return "";
  if (path.empty()) return "No file named";
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return error.message();
  if (std::filesystem::is_directory(status)) return std::strerror(EISDIR);
  // A FIFO or a device could block the verb or never end.
  if (!std::filesystem::is_regular_file(status)) return "Not a regular file";
  return "";
}

void reportUnreadable(const std::string& verb, const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "qzb %s: cannot read '%s': %s\n", verb.c_str(), path.c_str(),
               reason.c_str());
}

bool checkInput(const std::string& verb, const std::string& path) {
  // Reading the first byte finds files that open but cannot be read.
  InputFile file;
  char first = 0;
  std::size_t got = 0;
  return file.open(verb, path) && (path == kStandardInput || file.read(&first, 1, &got));
}

bool readInput(const std::string& verb, const std::string& path, std::string* bytes) {
  InputFile file;
  if (!file.open(verb, path)) return false;
  bytes->clear();
  char buffer[64 * 1024];
  std::size_t got = 0;
  while (file.read(buffer, sizeof buffer, &got)) {
    if (got == 0) return true;
    bytes->append(buffer, got);
  }
  return false;
}

InputFile::~InputFile() {
  if (owned_) std::fclose(file_);
}

bool InputFile::open(const std::string& verb, const std::string& path) {
  verb_ = verb;
  path_ = path;
  if (path == kStandardInput) {
    file_ = stdin;
    return true;
  }
  const std::string problem = inputProblem(path);
  if (!problem.empty()) {
    reportUnreadable(verb, path, problem);
    return false;
  }
  file_ = std::fopen(path.c_str(), "rbe");
  if (file_ == nullptr) {
    reportUnreadable(verb, path, std::strerror(errno));
    return false;
  }
  owned_ = true;
  return true;
}

bool InputFile::read(char* data, std::size_t size, std::size_t* got) {
  *got = std::fread(data, 1, size, file_);
  if (*got == 0 && std::ferror(file_)) {
    reportUnreadable(verb_, path_ == kStandardInput ? "standard input" : path_,
                     std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace qzb
