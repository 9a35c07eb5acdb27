// Input files of the verbs: checked before they are opened, read whole or piece by piece.
#include "input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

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

std::string shownName(const std::string& path) {
  return path == kStandardInput ? "standard input" : path;
}

void reportUnreadable(const std::string& verb, const std::string& path, const std::string& reason) {
  const std::string name = path == kStandardInput ? shownName(path) : "'" + path + "'";
  std::fprintf(stderr, "qzb %s: cannot read %s: %s\n", verb.c_str(), name.c_str(), reason.c_str());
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
    reportUnreadable(verb_, path_, std::strerror(errno));
    return false;
  }
  return true;
}

SpooledInput::~SpooledInput() {
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

bool SpooledInput::copy(const std::string& verb) {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  std::random_device random;
  // A new directory of this call's own, closed to others before the copy is made in it, so
  // that no one else can open the copy (standard input may hold passwords).
  constexpr int kAttempts = 100;  // names taken by others before one is free
  bool made = false;
  for (int attempt = 0; !made && attempt < kAttempts; ++attempt) {
    directory_ =
        (temporary / ("qzb-stdin-" + std::to_string(random()) + std::to_string(random()))).string();
    made = std::filesystem::create_directory(directory_, error);
    if (error) break;
  }
  if (made) {
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, error);
    if (error) made = false;
  }
  std::FILE* out = nullptr;
  if (made) {
    path_ = (std::filesystem::path(directory_) / "input").string();
    out = std::fopen(path_.c_str(), "wbxe");
  }
  if (out == nullptr) {
    std::fprintf(stderr, "qzb %s: cannot copy standard input to '%s': %s\n", verb.c_str(),
                 made ? path_.c_str() : directory_.c_str(),
                 error ? error.message().c_str() : std::strerror(errno));
    return false;
  }
  InputFile in;
  in.open(verb, kStandardInput);
  char buffer[64 * 1024];
  std::size_t got = 0;
  bool copied = true;
  while ((copied = in.read(buffer, sizeof buffer, &got)) && got > 0) {
    if (std::fwrite(buffer, 1, got, out) != got) {
      std::fprintf(stderr, "qzb %s: cannot copy standard input to '%s': %s\n", verb.c_str(),
                   path_.c_str(), std::strerror(errno));
      copied = false;
      break;
    }
  }
  if (std::fclose(out) != 0 && copied) {
    std::fprintf(stderr, "qzb %s: cannot copy standard input to '%s': %s\n", verb.c_str(),
                 path_.c_str(), std::strerror(errno));
    copied = false;
  }
  return copied;
}

std::string readerPath(const std::string& verb, const std::string& path, SpooledInput* spool) {
  if (path != kStandardInput) return path;
  return spool->copy(verb) ? spool->path() : std::string();
}

}  // namespace qzb
