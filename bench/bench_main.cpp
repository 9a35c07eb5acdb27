// The benchmarks' main. With --qzb_plan=FILE it runs the benchmarks that the plan names,
// one line after another, and appends one line per run to --qzb_results=FILE; scripts/bench
// writes plans in which each case's implementations run next to each other, round after
// round, so that ours and its anchors meet the same machine state. Without a plan it runs
// as Google Benchmark's own main does. The library stays initialised for the whole run, so
// that every benchmark and each of its threads can use the memory pool and strings.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "qzbase/lifecycle.h"

namespace {

struct LibraryForBenchmarks {
  LibraryForBenchmarks() {
    const char* error = nullptr;
    qzbInitialize("/opt/qz/bin/qzbase_bench", &error);
  }
  ~LibraryForBenchmarks() { qzbShutdown(); }
};

const LibraryForBenchmarks library;

// One plan line: the round it belongs to and the full name of one benchmark.
struct Step {
  std::string round;
  std::string name;
};

// Writes each run as "round <TAB> name <TAB> ns per iteration <TAB> ns per item <TAB> ns
// per byte <TAB> error"; a unit's cost is empty when the benchmark counts no such units.
class ResultWriter : public benchmark::BenchmarkReporter {
 public:
  explicit ResultWriter(std::ostream& out) : out_(out) {}
  void setRound(const std::string& round) { round_ = round; }
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double perIteration =
          run.iterations > 0 ? run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations)
                             : 0;
      out_ << round_ << '\t' << run.benchmark_name() << '\t' << perIteration << '\t'
           << perUnit(run, "items_per_second") << '\t' << perUnit(run, "bytes_per_second") << '\t'
           << (run.error_occurred ? run.error_message : "") << '\n';
      std::cerr << round_ << ' ' << run.benchmark_name() << ' ' << perIteration << " ns\n";
    }
    out_.flush();
  }

 private:
  // Nanoseconds per unit from a rate counter, in the time base Google Benchmark gave it.
  static std::string perUnit(const Run& run, const char* rate) {
    const auto found = run.counters.find(rate);
    if (found == run.counters.end() || found->second.value <= 0) return "";
    return std::to_string(1e9 / found->second.value);
  }

  std::ostream& out_;
  std::string round_;
};

// The plan's name as a filter that matches it alone.
std::string exactFilter(std::string_view name) {
  std::string filter = "^";
  for (const char c : name) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) filter += '\\';
    filter += c;
  }
  return filter + "$";
}

std::string optionValue(int argc, char** argv, std::string_view option) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, option.size()) == option)
      return std::string(argument.substr(option.size()));
  }
  return "";
}

int runPlan(const std::string& planPath, const std::string& resultsPath) {
  std::ifstream plan(planPath);
  std::ofstream results(resultsPath, std::ios::app);
  if (!plan || !results) {
    std::cerr << "cannot open " << (plan ? resultsPath : planPath) << "\n";
    return 1;
  }
  std::vector<Step> steps;
  for (std::string line; std::getline(plan, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) steps.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  ResultWriter writer(results);
  for (const Step& step : steps) {
    writer.setRound(step.round);
    if (benchmark::RunSpecifiedBenchmarks(&writer, exactFilter(step.name)) == 0) {
      std::cerr << "no benchmark named " << step.name << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string plan = optionValue(argc, argv, "--qzb_plan=");
  const std::string results = optionValue(argc, argv, "--qzb_results=");
  // Our own options are left out of what Google Benchmark parses.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]).substr(0, 6) != "--qzb_") arguments.push_back(argv[i]);
  }
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  if (plan.empty()) {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  const int status = runPlan(plan, results);
  benchmark::Shutdown();
  return status;
}
