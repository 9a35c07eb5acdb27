// Reading and rendering dates: qzs_string_to_date against strptime with the same ISO
// pattern, QzbDate::asString(true) against gmtime_r and strftime, and the reader's cost per
// byte from 10 bytes to 1 MB.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "platform/date/date.h"
#include "qzbase/date.h"

namespace {

struct Parsed {
  int year, month, day, hour, minute, second;
};

int parse(const char* text, Parsed* p) {
  return qzs_string_to_date(text, &p->year, &p->month, &p->day, &p->hour, &p->minute, &p->second,
                            QZS_DATE_ORDER_MDY);
}

void qzbParse(benchmark::State& state, const std::string& text) {
  Parsed p{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(parse(text.c_str(), &p));
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void libcParse(benchmark::State& state, const std::string& text, const char* pattern) {
  struct tm record {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(strptime(text.c_str(), pattern, &record));
    benchmark::DoNotOptimize(record);
  }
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
  benchmark::RegisterBenchmark("date.parse_iso/strptime", libcParse, iso, "%Y-%m-%dT%H:%M:%S");
  const std::string named = "Feb 3 1989 19:05:06";
  benchmark::RegisterBenchmark("date.parse_named/qzb", qzbParse, named);
  benchmark::RegisterBenchmark("date.parse_named/strptime", libcParse, named, "%b %d %Y %H:%M:%S");
  benchmark::RegisterBenchmark("date.as_string_iso/qzb", qzbIsoString);
  benchmark::RegisterBenchmark("date.as_string_iso/strftime", libcIsoString);
  // Long texts: a date after blanks (strptime skips them too for the blank in its pattern),
  // and a date-time with a long fraction of a second, which only ours reads.
  for (int bytes : {10, 100, 1000, 10000, 100000, 1000000}) {
    const std::string size = std::to_string(bytes);
    const std::string padded = std::string(bytes - 10, ' ') + "1989-02-03";
    benchmark::RegisterBenchmark(("date.parse_blanks_" + size + "/qzb").c_str(), qzbParse, padded);
    benchmark::RegisterBenchmark(("date.parse_blanks_" + size + "/strptime").c_str(), libcParse,
                                 padded, " %Y-%m-%d");
    if (bytes >= 100) {
      const std::string fraction = "1989-02-03T19:05:06." + std::string(bytes - 20, '0');
      benchmark::RegisterBenchmark(("date.parse_fraction_" + size + "/qzb").c_str(), qzbParse,
                                   fraction);
    }
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
