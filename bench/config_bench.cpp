// Option sets against std::map with a case-insensitive order; option files against a
// std::getline reader that keeps the same lines and entries in standard containers, at three
// sizes; a whole start-up on a home with 200 macro files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qzbase/config.h"
#include "qzbase/lifecycle.h"
#include "qzbase/startup.h"

namespace {

namespace fs = std::filesystem;

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
  }
};

constexpr int kKeys = 1000;

std::vector<std::string> keyTexts() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("BASE/OPTION_" + std::to_string(i * 7919));
  return keys;
}

// getOption over the options of `texts` in a set of its own, and the same look-ups in a
// std::map with a case-insensitive order.
void getOptionOf(benchmark::State& state, const std::vector<std::string>& texts,
                 const std::string& setName) {
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString(setName.c_str(), false));
  std::vector<QzbString> keys;
  for (const std::string& text : texts) {
    keys.emplace_back(text.c_str(), false);
    options->setOption(keys.back(), QzbString("value", true));
  }
  QzbString value;
  std::size_t i = 0;
  for (auto _ : state) {
    options->getOption(keys[i++ % kKeys], &value);
    benchmark::DoNotOptimize(value);
  }
}

void getOptionOfMap(benchmark::State& state, const std::vector<std::string>& keys) {
  std::map<std::string, std::string, CaseInsensitiveLess> options;
  for (const std::string& key : keys) options[key] = "value";
  std::string value;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto found = options.find(keys[i++ % kKeys]);
    if (found != options.end()) value = found->second;
    benchmark::DoNotOptimize(value);
  }
}

void GetOption_qzb(benchmark::State& state) {
  getOptionOf(state, keyTexts(), "bench get");
}
BENCHMARK(GetOption_qzb)->Name("config.getOption/qzb");

void GetOption_map(benchmark::State& state) {
  getOptionOfMap(state, keyTexts());
}
BENCHMARK(GetOption_map)->Name("config.getOption/std_map");

// Keys of `size` bytes (8 and more), a shared prefix and the number at the end.
std::vector<std::string> sizedKeyTexts(std::size_t size) {
  const std::string prefix = "BASE/OPTION_NAME/WITH_A_LONG_PREFIX/AND_MORE/";
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) {
    const std::string number = std::to_string(1000000 + i * 7919);
    keys.push_back(prefix.substr(0, size - number.size()) + number);
  }
  return keys;
}

const int registeredSized = [] {
  for (const std::size_t size : {11u, 16u, 40u}) {
    const std::string name = "config.getOption.key" + std::to_string(size) + "/";
    benchmark::RegisterBenchmark((name + "qzb").c_str(), [size](benchmark::State& state) {
      getOptionOf(state, sizedKeyTexts(size), "bench get " + std::to_string(size));
    });
    benchmark::RegisterBenchmark((name + "std_map").c_str(), [size](benchmark::State& state) {
      getOptionOfMap(state, sizedKeyTexts(size));
    });
  }
  return 0;
}();

void SetOption_qzb(benchmark::State& state) {
  const std::vector<std::string> texts = keyTexts();
  std::vector<QzbString> keys;
  for (const std::string& text : texts) keys.emplace_back(text.c_str(), false);
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString("bench set", true));
  const QzbString value("value", true);
  std::size_t i = 0;
  for (auto _ : state) options->setOption(keys[i++ % kKeys], value);
}
BENCHMARK(SetOption_qzb)->Name("config.setOption/qzb");

void SetOption_map(benchmark::State& state) {
  const std::vector<std::string> keys = keyTexts();
  std::map<std::string, std::string, CaseInsensitiveLess> options;
  std::size_t i = 0;
  for (auto _ : state) options[keys[i++ % kKeys]] = "value";
}
BENCHMARK(SetOption_map)->Name("config.setOption/std_map");

// Deleting every option of a set of N, in a shuffled order.
std::vector<std::string> shuffledKeys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back("BASE/OPTION_" + std::to_string(i));
  std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
  return keys;
}

template <int N>
void DeleteOptions_qzb(benchmark::State& state) {
  std::vector<QzbString> keys;
  for (const std::string& text : shuffledKeys(N)) keys.emplace_back(text.c_str(), false);
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString("bench delete", true));
  const QzbString value("value", true);
  for (auto _ : state) {
    state.PauseTiming();
    for (const QzbString& key : keys) options->setOption(key, value);
    state.ResumeTiming();
    for (const QzbString& key : keys) options->deleteOption(key);
  }
  state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void DeleteOptions_map(benchmark::State& state) {
  const std::vector<std::string> keys = shuffledKeys(N);
  std::map<std::string, std::string, CaseInsensitiveLess> options;
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& key : keys) options[key] = "value";
    state.ResumeTiming();
    for (const std::string& key : keys) options.erase(key);
  }
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(DeleteOptions_qzb<1000>)->Name("config.deleteOption1k/qzb");
BENCHMARK(DeleteOptions_map<1000>)->Name("config.deleteOption1k/std_map");
BENCHMARK(DeleteOptions_qzb<10000>)->Name("config.deleteOption10k/qzb");
BENCHMARK(DeleteOptions_map<10000>)->Name("config.deleteOption10k/std_map");
BENCHMARK(DeleteOptions_qzb<100000>)->Name("config.deleteOption100k/qzb");
BENCHMARK(DeleteOptions_map<100000>)->Name("config.deleteOption100k/std_map");

// An option file of about `kib` KiB of comments and entries with distinct keys, made once.
const fs::path& optionFile(int kib) {
  static std::map<int, fs::path> files;
  fs::path& path = files[kib];
  if (path.empty()) {
    path = fs::temp_directory_path() / ("qzb_bench_options_" + std::to_string(kib) + ".cfg");
    std::ofstream out(path);
    for (int i = 0; out.tellp() < std::streamoff{kib} * 1024; ++i) {
      out << "# option number " << i << "\nBASE/KEY_" << i << " = value " << i
          << " with some text\n";
    }
  }
  return path;
}

template <int KiB>
void ReadOptionFile_qzb(benchmark::State& state) {
  const QzbString path(optionFile(KiB).c_str(), false);
  for (auto _ : state) {
    QzbConfigFile file;
    benchmark::DoNotOptimize(file.read(path));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(fs::file_size(optionFile(KiB))));
}

std::string_view trimmedAscii(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// What QzbConfigFile keeps of a file, in standard containers: every line (an entry's as its
// key), and each entry's key, value and comment found by its lower-case key.
struct StoredOptionFile {
  struct Entry {
    std::string key;
    std::string value;
    std::string comment;
    std::size_t line;
  };
  std::vector<std::string> lines;
  std::unordered_map<std::string, Entry> entries;
};

template <int KiB>
void ReadOptionFile_getline(benchmark::State& state) {
  for (auto _ : state) {
    StoredOptionFile stored;
    std::ifstream in(optionFile(KiB));
    std::string text;
    std::string comment;
    while (std::getline(in, text)) {
      const std::string_view line = trimmedAscii(text);
      const std::size_t equals = line.find('=');
      if (!line.empty() && line.front() == '#') {
        comment.assign(line.substr(1));
        stored.lines.emplace_back(line);
        continue;
      }
      if (equals == std::string_view::npos) {
        comment.clear();
        stored.lines.emplace_back(line);
        continue;
      }
      const std::string_view key = trimmedAscii(line.substr(0, equals));
      std::string lower(key);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      stored.entries[std::move(lower)] = {std::string(key),
                                          std::string(trimmedAscii(line.substr(equals + 1))),
                                          comment, stored.lines.size()};
      stored.lines.emplace_back(key);
      comment.clear();
    }
    benchmark::DoNotOptimize(stored);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(fs::file_size(optionFile(KiB))));
}
BENCHMARK(ReadOptionFile_qzb<100>)->Name("config.read100KiB/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOptionFile_getline<100>)
    ->Name("config.read100KiB/getline_stored")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOptionFile_qzb<1024>)->Name("config.read1MiB/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOptionFile_getline<1024>)
    ->Name("config.read1MiB/getline_stored")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOptionFile_qzb<10240>)->Name("config.read10MiB/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOptionFile_getline<10240>)
    ->Name("config.read10MiB/getline_stored")
    ->Unit(benchmark::kMillisecond);

// A home with 200 macro files of 20 entries each.
const fs::path& macroHome() {
  static const fs::path home = [] {
    const fs::path directory = fs::temp_directory_path() / "qzb_bench_home";
    fs::remove_all(directory);
    fs::create_directories(directory / "etc/macros");
    fs::create_directories(directory / "share/msg");
    std::ofstream(directory / "etc/app.cfg") << "BASE/NAME=bench\n";
    for (int f = 0; f < 200; ++f) {
      std::ofstream out(directory / "etc/macros" / ("m" + std::to_string(f) + ".cfg"));
      for (int k = 0; k < 20; ++k) out << "MACRO_" << f << "_" << k << "=value " << k << "\n";
    }
    return directory;
  }();
  return home;
}

void Startup_qzb(benchmark::State& state) {
  setenv("QZEXEC_HOME", macroHome().c_str(), 1);
  int status = 0;
  qzbStartupAddOption("BASE/PLUGIN_PATH", QZB_BENCH_BIN_DIR, &status);
  for (auto _ : state) {
    const char* error = nullptr;
    if (qzbStartup(&error, 0) != 0) state.SkipWithError(error);
  }
}
BENCHMARK(Startup_qzb)->Name("config.startup200MacroFiles/qzb")->Unit(benchmark::kMillisecond);

}  // namespace
