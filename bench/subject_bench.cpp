// The process-wide subject's access and release against a mutex-guarded std::shared_ptr
// copy, from one thread and from four at once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "qzbase/config.h"
#include "qzbase/subject.h"

namespace {

namespace fs = std::filesystem;

QzbString text(const std::string& value) {
  QzbString result;
  result.assign(value.c_str());
  return result;
}

// Logs a user of a scratch credential store in once for the whole run; the subject stays
// installed after the store is gone.
bool subjectInstalled() {
  static const bool installed = [] {
    const fs::path directory =
        fs::temp_directory_path() / ("qzb-subject-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(directory);
    qzbGetConfigOptions(QzbString())
        ->setOption(QzbString("BASE/AUTH_SERVER_LOC", true),
                    text("file=" + (directory / "users.db").string()));
    QzbString error;
    const bool done = qzbAuthSetUser(text("bench"), QzbString(), text("pass"), nullptr, &error) &&
                      qzbSubjectAuthenticate(text("bench"), text("pass"), nullptr, &error);
    fs::remove_all(directory);
    return done;
  }();
  return installed;
}

void AccessRelease_qzb(benchmark::State& state) {
  if (!subjectInstalled()) {
    state.SkipWithError("no subject could be installed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(qzbSubjectAccess());
    qzbSubjectRelease();
  }
}
BENCHMARK(AccessRelease_qzb)->Name("subject.accessRelease/qzb")->Threads(1)->Threads(4);

std::mutex sharedLock;
std::shared_ptr<int> sharedSubject = std::make_shared<int>(1);

void AccessRelease_sharedPtr(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<int> held;
    {
      const std::lock_guard<std::mutex> hold(sharedLock);
      held = sharedSubject;
    }
    benchmark::DoNotOptimize(held.get());
  }
}
BENCHMARK(AccessRelease_sharedPtr)
    ->Name("subject.accessRelease/std_shared_ptr")
    ->Threads(1)
    ->Threads(4);

}  // namespace
