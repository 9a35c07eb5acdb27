// Text files and directory listings against the standard library, stdio and iconv: reading
// a 200 MiB UTF-8 file line by line, reading a UTF-16 file into UTF-8, listing 10 000 files
// with a status per entry; reading byte by byte in long and short lines, and writing in
// place against writing a replacement. The files are made at the first use in /tmp and removed
// when the run ends.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qzbase/directory.h"
#include "qzbase/txtfile.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory that lives as long as the run.
class Scratch {
 public:
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  const fs::path& path() const { return path_; }

  // 200 MiB of lines of 20 to 140 bytes, about one in ten characters not ASCII.
  const std::string& utf8File() {
    if (utf8_.empty()) {
      utf8_ = (path_ / "lines.txt").string();
      std::ofstream out(utf8_, std::ios::binary);
      std::mt19937 random(7);
      const char* words[] = {"alpha",        "b\xC3\xA9ta", "gamma", "delta",
                             "\xE2\x82\xAC", "value=42",    "key",   "\xE6\x97\xA5\xE6\x9C\xAC",
                             "option"};
      std::string line;
      std::size_t written = 0;
      while (written < (200u << 20)) {
        line.clear();
        const std::size_t length = 20 + random() % 120;
        while (line.size() < length) {
          line += words[random() % 9];
          line += ' ';
        }
        line += '\n';
        out << line;
        written += line.size();
      }
    }
    return utf8_;
  }

  // 32 MiB of UTF-16LE with its mark, from the start of the UTF-8 file.
  const std::string& utf16File() {
    if (utf16_.empty()) {
      utf16_ = (path_ / "lines16.txt").string();
      QzbTxtFile in;
      QzbTxtFile out;
      in.open(utf8File().c_str(), QzbTxtFile::Read, -1, 1);
      out.open(utf16_.c_str(), QzbTxtFile::Write, 2, 2);
      std::vector<char> buffer(1 << 16);
      while (out.size() < (32 << 20)) {
        const int n = in.read(buffer.data(), static_cast<unsigned int>(buffer.size()));
        if (n <= 0) break;
        out.write(buffer.data(), n);
      }
      out.close();
    }
    return utf16_;
  }

  // 10 000 empty files.
  std::string listingDirectory() {
    const fs::path directory = path_ / "listing";
    if (!fs::exists(directory)) {
      fs::create_directory(directory);
      for (int i = 0; i < 10000; ++i) std::ofstream(directory / ("file" + std::to_string(i)));
    }
    return directory.string();
  }

 private:
  Scratch() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("qzb-bench-files-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path path_;
  std::string utf8_;
  std::string utf16_;
};

void qzbReadLines(benchmark::State& state) {
  const std::string& path = Scratch::get().utf8File();
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    QzbTxtFile file;
    file.open(path.c_str(), QzbTxtFile::Read, -1, 1);
    long long bytes = 0;
    bool complete = false;
    int n;
    while ((n = file.readln(buffer.data(), 4096, &complete)) != -2) bytes += n;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void getlineReadLines(benchmark::State& state) {
  const std::string& path = Scratch::get().utf8File();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long long bytes = 0;
    while (std::getline(in, line)) bytes += static_cast<long long>(line.size());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void fgetsReadLines(benchmark::State& state) {
  const std::string& path = Scratch::get().utf8File();
  char buffer[4096];
  for (auto _ : state) {
    FILE* in = std::fopen(path.c_str(), "rb");
    long long lines = 0;
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) ++lines;
    std::fclose(in);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void qzbReadUtf16(benchmark::State& state) {
  const std::string& path = Scratch::get().utf16File();
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    QzbTxtFile file;
    file.open(path.c_str(), QzbTxtFile::Read, -1, 1);
    long long bytes = 0;
    int n;
    while ((n = file.read(buffer.data(), static_cast<unsigned int>(buffer.size()))) > 0) bytes += n;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void iconvReadUtf16(benchmark::State& state) {
  const std::string& path = Scratch::get().utf16File();
  std::vector<char> raw(1 << 16);
  std::vector<char> text(1 << 17);
  for (auto _ : state) {
    FILE* in = std::fopen(path.c_str(), "rb");
    std::fseek(in, 2, SEEK_SET);  // after the mark
    iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
    long long bytes = 0;
    std::size_t kept = 0;
    std::size_t got;
    while ((got = std::fread(raw.data() + kept, 1, raw.size() - kept, in)) > 0) {
      char* source = raw.data();
      std::size_t sourceLeft = kept + got;
      char* target = text.data();
      std::size_t targetLeft = text.size();
      iconv(converter, &source, &sourceLeft, &target, &targetLeft);
      bytes += static_cast<long long>(text.size() - targetLeft);
      std::copy(source, source + sourceLeft, raw.data());
      kept = sourceLeft;
    }
    iconv_close(converter);
    std::fclose(in);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void qzbListing(benchmark::State& state) {
  QzbString directory;
  directory.assign(Scratch::get().listingDirectory().c_str());
  for (auto _ : state) {
    QzbDirectoryListing listing;
    listing.init(directory, 1);
    unsigned long total = 0;
    while (listing.next()) total += listing.getSize() + listing.getName().length();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

void filesystemListing(benchmark::State& state) {
  const std::string directory = Scratch::get().listingDirectory();
  for (auto _ : state) {
    std::uintmax_t total = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      const fs::file_status status = entry.status();
      total += fs::is_directory(status) ? 0 : entry.path().filename().native().size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

// Reading 1 MiB one byte at a time, from one long line and from short lines: a read looks
// only as far as it can deliver, so the two cost the same.
void qzbByteReads(benchmark::State& state, const std::string& text, const char* name) {
  const std::string path = (Scratch::get().path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  for (auto _ : state) {
    QzbTxtFile in;
    in.open(path.c_str(), QzbTxtFile::Read, -1, 0);
    char byte = 0;
    while (in.read(&byte, 1) == 1) benchmark::DoNotOptimize(byte);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void qzbByteReadsLongLine(benchmark::State& state) {
  qzbByteReads(state, std::string(1 << 20, 'x'), "long-line.txt");
}

void qzbByteReadsShortLines(benchmark::State& state) {
  std::string text;
  while (text.size() < (1u << 20)) text += "short line\n";
  qzbByteReads(state, text, "short-lines.txt");
}

// Writing 1 MiB of text as a replacement (a private temporary file, flushed to disk and
// renamed over the target) against writing the file in place.
void qzbWriteMiB(benchmark::State& state, QzbTxtFile::Mode mode) {
  const std::string path = (Scratch::get().path() / "written.txt").string();
  const std::string line(127, 'x');
  for (auto _ : state) {
    QzbTxtFile out;
    out.open(path.c_str(), mode, -1, 0);
    for (int i = 0; i < 8192; ++i) out.writeln(line.c_str());
    out.close();
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void qzbWriteInPlace(benchmark::State& state) {
  qzbWriteMiB(state, QzbTxtFile::Write);
}

void qzbWriteReplacing(benchmark::State& state) {
  qzbWriteMiB(state, QzbTxtFile::Replace);
}

BENCHMARK(qzbReadLines)->Name("files.readln_utf8_200MiB/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(getlineReadLines)
    ->Name("files.readln_utf8_200MiB/std_getline")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fgetsReadLines)->Name("files.readln_utf8_200MiB/fgets")->Unit(benchmark::kMillisecond);
BENCHMARK(qzbReadUtf16)->Name("files.read_utf16_32MiB/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(iconvReadUtf16)->Name("files.read_utf16_32MiB/iconv")->Unit(benchmark::kMillisecond);
BENCHMARK(qzbListing)->Name("files.list_10000/qzb")->Unit(benchmark::kMicrosecond);
BENCHMARK(filesystemListing)
    ->Name("files.list_10000/std_filesystem")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(qzbByteReadsLongLine)
    ->Name("files.read_bytes_1MiB/long_line")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qzbByteReadsShortLines)
    ->Name("files.read_bytes_1MiB/short_lines")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qzbWriteInPlace)->Name("files.write_1MiB/in_place")->Unit(benchmark::kMillisecond);
BENCHMARK(qzbWriteReplacing)->Name("files.write_1MiB/replacing")->Unit(benchmark::kMillisecond);

}  // namespace
