// Text files in other encodings: the same lines written as UTF-16LE with a byte-order mark
// and as windows-1252, then read back as UTF-8, the encoding found from the mark.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <string>

namespace {

bool writeLines(const std::string& path, int encoding, int options) {
  QzbTxtFile file;
  if (!file.open(path.c_str(), QzbTxtFile::Write, encoding, options)) {
    std::fprintf(stderr, "%s\n", file.getErrorMessage().asCstr());
    return false;
  }
  const bool written = file.writeln("Grüße aus Köln") && file.writeln("prix: 5 €");
  return file.close() && written;
}

void readLines(const std::string& path, int encoding) {
  QzbTxtFile file;
  if (!file.open(path.c_str(), QzbTxtFile::Read, encoding, QzbTxtFileSkipMark)) {
    std::fprintf(stderr, "%s\n", file.getErrorMessage().asCstr());
    return;
  }
  std::printf("%s: %lld bytes, encoding %s\n", path.substr(path.rfind('/') + 1).c_str(),
              static_cast<long long>(file.size()), qzbEncodingName(file.getencoding()));
  char line[256];
  while (file.readln(line, sizeof line, nullptr) >= 0) std::printf("  %s\n", line);
  file.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: text_encodings DIRECTORY\n");
    return 2;
  }
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  const std::string utf16 = std::string(argv[1]) + "/greeting-utf16.txt";
  const std::string latin = std::string(argv[1]) + "/greeting-1252.txt";
  const bool ok = writeLines(utf16, QzbEncodingUtf16LE, QzbTxtFileWriteMark) &&
                  writeLines(latin, QzbEncodingWindows1252, 0);
  if (ok) {
    readLines(utf16, QzbEncodingDetect);  // the mark says UTF-16LE
    readLines(latin, QzbEncodingWindows1252);
  }
  qzbShutdown();
  return ok ? 0 : 1;
}
