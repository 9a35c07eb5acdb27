// QzbString copy, assignment and append against std::string.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "qzbase/string.h"

namespace {

std::string textOf(int bytes) {
  return std::string(static_cast<std::size_t>(bytes), 'x');
}

void qzbCopy(benchmark::State& state, int bytes) {
  const std::string text = textOf(bytes);
  QzbString source;
  source.assign(text.c_str());
  for (auto _ : state) {
    QzbString copy(source);
    benchmark::DoNotOptimize(copy);
  }
}

void stdCopy(benchmark::State& state, int bytes) {
  const std::string source = textOf(bytes);
  for (auto _ : state) {
    std::string copy(source);
    benchmark::DoNotOptimize(copy);
  }
}

void qzbAssign(benchmark::State& state, int bytes) {
  const std::string text = textOf(bytes);
  QzbString a;
  QzbString b;
  a.assign(text.c_str());
  b.assign("other");
  for (auto _ : state) {
    b = a;
    benchmark::DoNotOptimize(b);
    b = QzbString();
  }
}

void stdAssign(benchmark::State& state, int bytes) {
  const std::string a = textOf(bytes);
  std::string b = "other";
  for (auto _ : state) {
    b = a;
    benchmark::DoNotOptimize(b);
    b = std::string();
  }
}

// Builds a text of 16 pieces, from empty, each iteration. (Texts that grow past 64 KiB
// cross glibc's mmap threshold, which then dominates both sides.)
void qzbAppend(benchmark::State& state, int bytes) {
  const std::string piece = textOf(bytes);
  for (auto _ : state) {
    QzbString s;
    s.assign("");
    for (int i = 0; i < 16; ++i) s.append(piece.c_str(), nullptr);
    benchmark::DoNotOptimize(s);
  }
}

void stdAppend(benchmark::State& state, int bytes) {
  const std::string piece = textOf(bytes);
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 16; ++i) s.append(piece.c_str());
    benchmark::DoNotOptimize(s);
  }
}

// Builds a text of `count` pieces of ten bytes, from empty, each iteration: the piece
// measured by the string (`counted` false) or its length given.
void qzbAppendMany(benchmark::State& state, int count, bool counted) {
  const std::string piece = textOf(10);
  for (auto _ : state) {
    QzbString s;
    s.assign("");
    for (int i = 0; i < count; ++i) {
      if (counted)
        s.append(piece.c_str(), 10, nullptr);
      else
        s.append(piece.c_str(), nullptr);
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void stdAppendMany(benchmark::State& state, int count, bool counted) {
  const std::string piece = textOf(10);
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      if (counted)
        s.append(piece.c_str(), 10);
      else
        s.append(piece.c_str());
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// A string handed into a function and returned from it: moves in, out and into the
// variable it came from, no copy. Out of line, so that the moves are really made.
template <typename String>
[[gnu::noinline]] String passOn(String s) {
  return s;
}

// A string made in a function and returned from it into an existing variable.
[[gnu::noinline]] std::string madeStd(const char* text) {
  std::string s;
  s.assign(text);
  return s;
}

[[gnu::noinline]] QzbString madeQzb(const char* text) {
  QzbString s;
  s.assign(text);
  return s;
}

void qzbReturnMoved(benchmark::State& state) {
  QzbString held;
  held.assign(textOf(40).c_str());
  for (auto _ : state) {
    held = passOn(std::move(held));
    benchmark::DoNotOptimize(held);
  }
}

void stdReturnMoved(benchmark::State& state) {
  std::string held = textOf(40);
  for (auto _ : state) {
    held = passOn(std::move(held));
    benchmark::DoNotOptimize(held);
  }
}

void qzbReturnMade(benchmark::State& state) {
  const std::string text = textOf(40);
  QzbString held;
  for (auto _ : state) {
    held = madeQzb(text.c_str());
    benchmark::DoNotOptimize(held);
  }
}

void stdReturnMade(benchmark::State& state) {
  const std::string text = textOf(40);
  std::string held;
  for (auto _ : state) {
    held = madeStd(text.c_str());
    benchmark::DoNotOptimize(held);
  }
}

int registerAll() {
  for (int bytes : {10, 1024}) {
    const std::string size = std::to_string(bytes);
    benchmark::RegisterBenchmark(("string.copy" + size + "/qzb").c_str(), qzbCopy, bytes);
    benchmark::RegisterBenchmark(("string.copy" + size + "/std").c_str(), stdCopy, bytes);
    benchmark::RegisterBenchmark(("string.assign" + size + "/qzb").c_str(), qzbAssign, bytes);
    benchmark::RegisterBenchmark(("string.assign" + size + "/std").c_str(), stdAssign, bytes);
    benchmark::RegisterBenchmark(("string.append16x" + size + "/qzb").c_str(), qzbAppend, bytes);
    benchmark::RegisterBenchmark(("string.append16x" + size + "/std").c_str(), stdAppend, bytes);
  }
  for (const int count : {1000, 10000, 100000}) {
    for (const bool counted : {false, true}) {
      const std::string name =
          "string.append" + std::to_string(count) + "x10" + (counted ? ".counted/" : "/");
      benchmark::RegisterBenchmark((name + "qzb").c_str(), qzbAppendMany, count, counted);
      benchmark::RegisterBenchmark((name + "std").c_str(), stdAppendMany, count, counted);
    }
  }
  benchmark::RegisterBenchmark("string.return.moved40/qzb", qzbReturnMoved);
  benchmark::RegisterBenchmark("string.return.moved40/std", stdReturnMoved);
  benchmark::RegisterBenchmark("string.return.made40/qzb", qzbReturnMade);
  benchmark::RegisterBenchmark("string.return.made40/std", stdReturnMade);
  return 0;
}

const int registered = registerAll();

}  // namespace
