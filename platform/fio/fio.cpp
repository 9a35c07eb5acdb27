// Path splitting and joining for POSIX paths.
#include "platform/fio/fio.h"

#include <cstring>

namespace {

// A part that the caller asked for: a buffer that can hold at least the terminator.
// A null buffer with size 0 is a part not asked for.
enum class Part { kSkipped, kWanted, kInvalid };

Part classify(const char* buffer, int size) {
  if (buffer == nullptr && size == 0) return Part::kSkipped;
  return buffer != nullptr && size > 0 ? Part::kWanted : Part::kInvalid;
}

// Copies `length` bytes and a terminator when they fit; false otherwise.
bool store(char* buffer, int size, const char* text, std::size_t length) {
  if (length >= static_cast<std::size_t>(size)) return false;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return true;
}

}  // namespace

int np_fio_pparse(const char* path, char* directory, int directorySize, char* name, int nameSize) {
  const Part directoryPart = classify(directory, directorySize);
  const Part namePart = classify(name, nameSize);
  if (directoryPart == Part::kWanted) directory[0] = '\0';
  if (namePart == Part::kWanted) name[0] = '\0';
  if (path == nullptr || directoryPart == Part::kInvalid || namePart == Part::kInvalid) {
    return -1;
  }

  const char* slash = std::strrchr(path, '/');
  const char* fileName = slash == nullptr ? path : slash + 1;
  const char* directoryText = path;
  std::size_t directoryLength = 0;
  if (slash != nullptr) {
    // The run of separators before the name belongs to neither part; the root keeps one.
    const char* end = slash;
    while (end > path && end[-1] == '/') --end;
    directoryLength = end == path ? 1 : static_cast<std::size_t>(end - path);
  }

  int result = 0;
  if (directoryPart == Part::kWanted &&
      !store(directory, directorySize, directoryText, directoryLength)) {
    result |= 1;
  }
  if (namePart == Part::kWanted && !store(name, nameSize, fileName, std::strlen(fileName))) {
    result |= 2;
  }
  return result;
}

int np_fio_pcat(const char* directory, const char* name, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  buffer[0] = '\0';
  if (directory == nullptr || name == nullptr) return -1;
  // An absolute name is already a full path: the directory has nothing to add.
  if (directory[0] == '\0' || name[0] == '/') {
    return store(buffer, size, name, std::strlen(name)) ? 0 : 1;
  }

  std::size_t directoryLength = std::strlen(directory);
  while (directoryLength > 0 && directory[directoryLength - 1] == '/') --directoryLength;
  const std::size_t nameLength = std::strlen(name);
  const std::size_t total = directoryLength + 1 + nameLength;
  if (total >= static_cast<std::size_t>(size)) return 1;
  std::memcpy(buffer, directory, directoryLength);
  buffer[directoryLength] = '/';
  std::memcpy(buffer + directoryLength + 1, name, nameLength);
  buffer[total] = '\0';
  return 0;
}
