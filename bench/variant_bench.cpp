// QzbDatavar copy against copying a std::shared_ptr, and an Integer's text against
// std::to_string.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "qzbase/variant.h"

namespace {

constexpr int64 kNumber = 1234567890123;

const QzbDatavar& sharedVariant() {
  static const QzbDatavar source = [] {
    QzbDatavar v;
    v.assign(kNumber);
    return v;
  }();
  return source;
}

// Copy and destroy: one atomic increment and one decrement on either side.
void qzbCopy(benchmark::State& state) {
  const QzbDatavar& source = sharedVariant();
  for (auto _ : state) {
    QzbDatavar copy(source);
    benchmark::DoNotOptimize(copy);
  }
}

// libstdc++ counts without atomic operations while the process has never had a second
// thread; a variant is shared between threads, so the anchor is measured in a process that
// has had one, where its counts are atomic as the variant's always are.
void sharedPtrCopy(benchmark::State& state) {
  static const bool threaded = [] {
    std::thread([] {}).join();
    return true;
  }();
  benchmark::DoNotOptimize(threaded);
  static const std::shared_ptr<int64> source = std::make_shared<int64>(kNumber);
  for (auto _ : state) {
    std::shared_ptr<int64> copy(source);
    benchmark::DoNotOptimize(copy);
  }
}

void qzbIntegerText(benchmark::State& state) {
  QzbDatavar v;
  v.assign(kNumber);
  for (auto _ : state) {
    QzbString text = v.asString();
    benchmark::DoNotOptimize(text);
  }
}

void stdIntegerText(benchmark::State& state) {
  int64 value = kNumber;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    std::string text = std::to_string(value);
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(qzbCopy)->Name("variant.copy/qzb");
BENCHMARK(sharedPtrCopy)->Name("variant.copy/shared_ptr");
BENCHMARK(qzbCopy)->Name("variant.copy/qzb")->Threads(4);
BENCHMARK(sharedPtrCopy)->Name("variant.copy/shared_ptr")->Threads(4);
BENCHMARK(qzbIntegerText)->Name("variant.asStringInteger/qzb");
BENCHMARK(stdIntegerText)->Name("variant.asStringInteger/to_string");

}  // namespace
