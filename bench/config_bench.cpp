// Option sets against std::map with a case-insensitive order; option files against reading
// their lines with std::getline; a whole start-up on a home with 200 macro files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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

void GetOption_qzb(benchmark::State& state) {
  const std::vector<std::string> texts = keyTexts();
  std::vector<QzbString> keys;
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString("bench get", true));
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
BENCHMARK(GetOption_qzb)->Name("config.getOption/qzb");

void GetOption_map(benchmark::State& state) {
  const std::vector<std::string> keys = keyTexts();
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
BENCHMARK(GetOption_map)->Name("config.getOption/std_map");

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

// A 10 MiB option file of comments and entries with distinct keys, made once.
const fs::path& bigOptionFile() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / "qzb_bench_options.cfg";
    std::ofstream out(file);
    for (int i = 0; out.tellp() < 10 * 1024 * 1024; ++i) {
      out << "# option number " << i << "\nBASE/KEY_" << i << " = value " << i
          << " with some text\n";
    }
    return file;
  }();
  return path;
}

void ReadOptionFile_qzb(benchmark::State& state) {
  const QzbString path(bigOptionFile().c_str(), false);
  for (auto _ : state) {
    QzbConfigFile file;
    benchmark::DoNotOptimize(file.read(path));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(fs::file_size(bigOptionFile())));
}
BENCHMARK(ReadOptionFile_qzb)->Name("config.read10MiB/qzb")->Unit(benchmark::kMillisecond);

void ReadOptionFile_getline(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(bigOptionFile());
    std::string line;
    std::size_t count = 0;
    while (std::getline(in, line)) count += line.size();
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(fs::file_size(bigOptionFile())));
}
BENCHMARK(ReadOptionFile_getline)->Name("config.read10MiB/getline")->Unit(benchmark::kMillisecond);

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
