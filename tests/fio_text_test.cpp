// The text layer's cost: reading a few bytes at a time costs the same in a long line as in
// short ones (a read looks only as far as it can deliver).
#include "platform/fio/fio_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "test_support.h"

namespace {

// The shortest of a few runs of reading the whole file one byte at a time, in seconds.
double secondsReadingByteByByte(const std::string& path) {
  constexpr int kRuns = 5;
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    np_fio_text* file = nullptr;
    EXPECT_EQ(np_fio_text_open(path.c_str(), NP_FIO_EXISTING | NP_FIO_READ, -1, 0, &file), 0);
    if (file == nullptr) return 0;
    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    while (np_fio_text_read(file, -1, &byte, 1) == 1) {
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    np_fio_text_close(file);
    best = std::min(best, spent.count());
  }
  return best;
}

TEST(FioTextSize, ByteReadsCostTheSameInLongAndShortLines) {
  ScratchDirectory dir;
  constexpr std::size_t kBytes = 1 << 20;
  const std::string longLine = dir.file("long");
  putFile(longLine, std::string(kBytes, 'x'));
  std::string lines;
  while (lines.size() < kBytes) lines += "short line\n";
  const std::string shortLines = dir.file("short");
  putFile(shortLines, lines.substr(0, kBytes));
  const double ratio = secondsReadingByteByByte(longLine) / secondsReadingByteByByte(shortLines);
  EXPECT_LT(ratio, 4.0) << "a long line costs " << ratio << " times as much";
}

}  // namespace
