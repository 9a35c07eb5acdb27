// Arbitrary bytes read through the text layer in every encoding: lines and block reads
// must give the same valid UTF-8 text without line-end bytes left in lines, stop at the
// same place on an invalid sequence, and never read outside their buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chr/encoding.h"
#include "platform/chr/uchar.h"
#include "platform/fio/fio_text.h"
#include "platform/os/os.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = "/tmp/qzb-text-fuzz-" + std::to_string(np_os().getpid()) + ".txt";
  return path;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// The text as lines deliver it, line ends as "\n"; *failed when reading stopped on an error.
std::string byLines(np_fio_text* f, int size, bool* failed) {
  std::string text;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  for (;;) {
    int complete = 0;
    const int n = np_fio_text_readline(f, buffer.data(), size, &complete);
    if (n < 0) {
      *failed = true;
      return text;
    }
    if (n == 0 && complete == 0) return text;
    check(n < size && buffer[static_cast<std::size_t>(n)] == '\0');
    check(std::memchr(buffer.data(), '\n', static_cast<std::size_t>(n)) == nullptr);
    check(std::memchr(buffer.data(), '\r', static_cast<std::size_t>(n)) == nullptr);
    text.append(buffer.data(), static_cast<std::size_t>(n));
    if (complete != 0) text += '\n';
  }
}

std::string byBlocks(np_fio_text* f, int size, bool* failed) {
  std::string text;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  for (;;) {
    const int n = np_fio_text_read(f, -1, buffer.data(), size);
    if (n < 0) {
      *failed = true;
      return text;
    }
    if (n == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the buffer sizes; the rest is the file.
  const int lineSize = 2 + data[0] % 64;
  const int blockSize = 1 + data[0] / 4;
  FILE* out = std::fopen(scratchPath().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  for (int encoding = NP_ENC_DETECT; encoding <= NP_ENC_IBM850; ++encoding) {
    if (encoding == 0) continue;
    np_fio_text* f = nullptr;
    if (np_fio_text_open(scratchPath().c_str(), 9, encoding, NP_FIO_TEXT_SKIPMARK, &f) != 0)
      std::abort();
    bool lineFailed = false;
    const std::string lines = byLines(f, lineSize, &lineFailed);
    const std::int64_t lineError = np_fio_text_errpos(f);
    check(np_uchar_validlength(lines.data(), static_cast<long>(lines.size())) ==
          static_cast<long>(lines.size()));
    check(np_fio_text_rewind(f) == 0);
    bool blockFailed = false;
    const std::string blocks = byBlocks(f, blockSize, &blockFailed);
    check(blocks == lines && blockFailed == lineFailed);
    check(np_fio_text_errpos(f) == lineError);
    check(lineError < static_cast<std::int64_t>(size));
    np_fio_text_close(f);
  }
  std::remove(scratchPath().c_str());
  return 0;
}
