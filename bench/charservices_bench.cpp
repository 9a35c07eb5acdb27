// Character services against their usual stand-ins: case-insensitive comparison against
// strcasecmp, case mapping against a toupper loop, UTF-8 -> UCS-2 against ICU, and number
// parsing against strtoll and strtod.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/chr/uchar.h"
#include "platform/chr/ucs2.h"
#include "platform/number/numparse.h"

namespace {

// Mixed-case ASCII of the given length and the same text in the other case.
std::pair<std::string, std::string> caseTwins(int bytes) {
  std::string a;
  std::string b;
  for (int i = 0; i < bytes; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    a += i % 3 == 0 ? static_cast<char>(c - 32) : c;
    b += i % 3 == 0 ? c : static_cast<char>(c - 32);
  }
  return {a, b};
}

void qzbIcomp(benchmark::State& state, int bytes) {
  const auto [a, b] = caseTwins(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(np_uchar_icomp(a.c_str(), b.c_str()));
}

void libcIcomp(benchmark::State& state, int bytes) {
  const auto [a, b] = caseTwins(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(strcasecmp(a.c_str(), b.c_str()));
}

void qzbUpper(benchmark::State& state, int bytes) {
  const std::string text = caseTwins(bytes).first;
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        np_uchar_upper(text.c_str(), out.data(), static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
}

void loopUpper(benchmark::State& state, int bytes) {
  const std::string text = caseTwins(bytes).first;
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) out[i] = static_cast<char>(std::toupper(text[i]));
    out[i] = '\0';
    benchmark::ClobberMemory();
  }
}

// Mostly ASCII with a few accented letters and a supplementary character.
std::string mixedText(int bytes) {
  std::string text;
  while (static_cast<int>(text.size()) < bytes) text += "caf\u00E9 cr\u00E8me \U0001F600 ";
  text.resize(static_cast<std::size_t>(bytes) - 4);
  return text;
}

void qzbToUcs2(benchmark::State& state, std::string text) {
  std::vector<std::uint16_t> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        np_utf8_to_ucs2(text.c_str(), -1, out.data(), static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void icuToUcs2(benchmark::State& state, std::string text) {
  std::vector<UChar> out(text.size() + 1);
  for (auto _ : state) {
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = 0;
    benchmark::DoNotOptimize(u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()),
                                                  &length, text.c_str(), -1, 0xFFFD, nullptr,
                                                  &error));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

std::vector<std::uint16_t> ucs2Of(const std::string& text) {
  std::vector<std::uint16_t> units(text.size() + 1);
  units.resize(static_cast<std::size_t>(
      np_utf8_to_ucs2(text.c_str(), -1, units.data(), static_cast<int>(units.size()))));
  return units;
}

void qzbToUtf8(benchmark::State& state, std::string text) {
  const std::vector<std::uint16_t> units = ucs2Of(text);
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        np_ucs2_to_utf8(units.data(), -1, out.data(), static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The counted conversion of the same units, terminator included: the anchor of the
// terminated one.
void countedToUtf8(benchmark::State& state, std::string text) {
  const std::vector<std::uint16_t> units = ucs2Of(text);
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(np_ucs2_to_utf8(units.data(), static_cast<int>(units.size()),
                                             out.data(), static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void icuToUtf8(benchmark::State& state, std::string text) {
  const std::vector<std::uint16_t> units = ucs2Of(text);
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = 0;
    benchmark::DoNotOptimize(u_strToUTF8WithSub(
        out.data(), static_cast<int32_t>(out.size()), &length,
        reinterpret_cast<const UChar*>(units.data()), -1, 0xFFFD, nullptr, &error));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

const char* const kInteger = " -9223372036854775807";
const char* const kDouble = "-12345.678e-3";

void qzbInt64(benchmark::State& state) {
  std::int64_t value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qzs_numparse64(kInteger, &value, 0, 0));
}

void libcInt64(benchmark::State& state) {
  for (auto _ : state) {
    char* end = nullptr;
    benchmark::DoNotOptimize(std::strtoll(kInteger, &end, 10));
    benchmark::DoNotOptimize(end);
  }
}

void qzbDouble(benchmark::State& state) {
  double value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qzs_numparsedbl(kDouble, &value));
}

void libcDouble(benchmark::State& state) {
  for (auto _ : state) {
    char* end = nullptr;
    benchmark::DoNotOptimize(std::strtod(kDouble, &end));
    benchmark::DoNotOptimize(end);
  }
}

int registerAll() {
  for (int bytes : {16, 1024}) {
    const std::string size = std::to_string(bytes);
    benchmark::RegisterBenchmark(("uchar.icomp" + size + "/qzb").c_str(), qzbIcomp, bytes);
    benchmark::RegisterBenchmark(("uchar.icomp" + size + "/strcasecmp").c_str(), libcIcomp, bytes);
    benchmark::RegisterBenchmark(("uchar.upper" + size + "/qzb").c_str(), qzbUpper, bytes);
    benchmark::RegisterBenchmark(("uchar.upper" + size + "/toupper").c_str(), loopUpper, bytes);
  }
  // Conversions at three sizes a factor 10 apart, cost per KiB.
  for (const int bytes : {100, 1000, 10000}) {
    const std::string size = std::to_string(bytes);
    const std::string ascii = caseTwins(bytes).first;
    const std::string mixed = mixedText(bytes);
    for (const bool isMixed : {false, true}) {
      const std::string& text = isMixed ? mixed : ascii;
      const std::string kind = isMixed ? "mixed" : "ascii";
      benchmark::RegisterBenchmark(("ucs2.fromUtf8" + kind + size + "/qzb").c_str(), qzbToUcs2,
                                   text);
      benchmark::RegisterBenchmark(("ucs2.fromUtf8" + kind + size + "/icu").c_str(), icuToUcs2,
                                   text);
      benchmark::RegisterBenchmark(("ucs2.toUtf8" + kind + size + "/qzb").c_str(), qzbToUtf8, text);
      benchmark::RegisterBenchmark(("ucs2.toUtf8" + kind + size + "/icu").c_str(), icuToUtf8, text);
      benchmark::RegisterBenchmark(("ucs2.toUtf8terminated." + kind + size + "/qzb").c_str(),
                                   qzbToUtf8, text);
      benchmark::RegisterBenchmark(("ucs2.toUtf8terminated." + kind + size + "/counted").c_str(),
                                   countedToUtf8, text);
    }
  }
  benchmark::RegisterBenchmark("numparse.int64/qzb", qzbInt64);
  benchmark::RegisterBenchmark("numparse.int64/strtoll", libcInt64);
  benchmark::RegisterBenchmark("numparse.double/qzb", qzbDouble);
  benchmark::RegisterBenchmark("numparse.double/strtod", libcDouble);
  return 0;
}

const int registered = registerAll();

}  // namespace
