// Reading and rendering dates as a user does: QzbDate::assign of a text (to the date's serial
// number) against strptime with the same pattern and timegm (to the instant), and
// QzbDate::asString(true) against gmtime_r and strftime; the reader at three text sizes a
// factor 10 apart, with its cost per byte.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "qzbase/date.h"

namespace {

void qzbParse(benchmark::State& state, const std::string& text) {
  QzbDate date;
  for (auto _ : state) {
    date.assign(text.c_str(), qzbDateOrderMDY);
    benchmark::DoNotOptimize(date);
  }
  if (date.isNull()) state.SkipWithError("the text does not read as a date");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Both sides store an instant: ours the serial number, the anchor the seconds since 1970.
void libcParse(benchmark::State& state, const std::string& text, const char* pattern) {
  time_t instant = 0;
  for (auto _ : state) {
    struct tm record {};
    if (strptime(text.c_str(), pattern, &record) != nullptr) instant = timegm(&record);
    benchmark::DoNotOptimize(instant);
  }
  if (instant == 0) state.SkipWithError("the text does not read as a date");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void qzbIsoString(benchmark::State& state) {
  const QzbDate date(1989, 2, 3, 19, 5, 6);
  for (auto _ : state) benchmark::DoNotOptimize(date.asString(true));
}

// The anchor does the same work: from the instant to its elements, then to text.
void libcIsoString(benchmark::State& state) {
  const time_t instant = 602535906;  // 1989-02-03 19:05:06 UTC
  for (auto _ : state) {
    struct tm record;
    char buffer[128];
    gmtime_r(&instant, &record);
    const size_t n = strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &record);
    benchmark::DoNotOptimize(std::string(buffer, n));
  }
}

int registerAll() {
  const std::string iso = "1989-02-03T19:05:06";
  benchmark::RegisterBenchmark("date.parse_iso/qzb", qzbParse, iso);
  benchmark::RegisterBenchmark("date.parse_iso/strptime_timegm", libcParse, iso,
                               "%Y-%m-%dT%H:%M:%S");
  const std::string named = "Feb 3 1989 19:05:06";
  benchmark::RegisterBenchmark("date.parse_named/qzb", qzbParse, named);
  benchmark::RegisterBenchmark("date.parse_named/strptime_timegm", libcParse, named,
                               "%b %d %Y %H:%M:%S");
  benchmark::RegisterBenchmark("date.as_string_iso/qzb", qzbIsoString);
  benchmark::RegisterBenchmark("date.as_string_iso/strftime", libcIsoString);
  // Long texts: a date after blanks (strptime skips them too for the blank in its pattern),
  // and a date-time with a long fraction of a second, which only ours reads.
  for (int bytes : {100, 1000, 10000}) {
    const std::string size = std::to_string(bytes);
    const std::string padded = std::string(bytes - 10, ' ') + "1989-02-03";
    benchmark::RegisterBenchmark(("date.parse_blanks_" + size + "/qzb").c_str(), qzbParse, padded);
    benchmark::RegisterBenchmark(("date.parse_blanks_" + size + "/strptime_timegm").c_str(),
                                 libcParse, padded, " %Y-%m-%d");
    const std::string fraction = "1989-02-03T19:05:06." + std::string(bytes - 20, '0');
    benchmark::RegisterBenchmark(("date.parse_fraction_" + size + "/qzb").c_str(), qzbParse,
                                 fraction);
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
