// Input files of the verbs: a path names a regular file, and "-" stands for standard input.
// Anything else (a directory, a FIFO, a device, a file that cannot be opened) is refused
// with a message that names the path and the reason, before any reading could block.
#pragma once

#include <cstdio>
#include <string>

namespace qzb {

// The path that stands for standard input.
inline constexpr const char* kStandardInput = "-";

// How messages name `path`: "standard input" for "-".
std::string shownName(const std::string& path);

// Why `path` cannot be read as an input file, or an empty text when it can.
std::string inputProblem(const std::string& path);

// Prints "qzb VERB: cannot read 'PATH': REASON" on standard error ("cannot read standard
// input: REASON" for "-").
void reportUnreadable(const std::string& verb, const std::string& path, const std::string& reason);

// True when `path` can be read as an input file (its first byte is read); otherwise says why
// and returns false. Standard input is taken as it is, and nothing of it is read.
bool checkInput(const std::string& verb, const std::string& path);

// The whole content of the file, or of standard input for "-"; false after saying why.
bool readInput(const std::string& verb, const std::string& path, std::string* bytes);

// An open input file, or standard input; closes what it opened.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` ("-": standard input); false after saying why.
  bool open(const std::string& verb, const std::string& path);
  std::FILE* get() const { return file_; }
  // Reads up to `size` bytes; 0 at the end. False after saying why when reading fails.
  bool read(char* data, std::size_t size, std::size_t* got);

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string verb_;
  std::string path_;
};

// Standard input copied whole into a temporary file, in a directory that only this user may
// enter, for the library's readers, which need a file that they can seek in. Both are
// removed when this object goes.
class SpooledInput {
 public:
  SpooledInput() = default;
  ~SpooledInput();
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;

  // Copies standard input; false after saying why.
  bool copy(const std::string& verb);
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

// The path a library reader is given for `path`: the path itself, or the copy of standard
// input for "-" (made in `spool`); empty after saying why when standard input could not be
// copied.
std::string readerPath(const std::string& verb, const std::string& path, SpooledInput* spool);

}  // namespace qzb
