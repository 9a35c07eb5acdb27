// Rows from a producer thread to a consumer thread: a shared buffer manager with 4 buffers
// of 1 000 rows x 8 columns against a std::mutex + std::condition_variable queue of rows
// bounded to the same 4 000 rows, the rows made of the same QzbDatavar cells (the same
// work on the values, so that the ratio is the hand-over's) or of std::variant.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "qzbase/shared_buffer.h"

namespace {

constexpr int kBuffers = 4;
constexpr int kBufferRows = 1000;
constexpr int kColumns = 8;
constexpr int64 kRows = 100000;  // per iteration

// Columns of a mixed row: six integers, a short text and a boolean; otherwise eight integers.
constexpr int kTextColumn = 6;
constexpr int kBoolColumn = 7;

// Room for "row " and any int64.
constexpr int kTextBytes = 32;

int rowText(int64 row, char* text) {
  return std::snprintf(text, kTextBytes, "row %lld", static_cast<long long>(row));
}

class GoOn : public SharedBufferWaitCB {
 public:
  unsigned char check() override { return goOn; }
};

void fillRow(QzbDatavar* row, int64 n, bool mixed) {
  if (!mixed) {
    for (int c = 0; c < kColumns; ++c) row[c].assign(n * kColumns + c);
    return;
  }
  for (int c = 0; c < kTextColumn; ++c) row[c].assign(n * kColumns + c);
  char text[kTextBytes];
  rowText(n, text);
  row[kTextColumn].assign(text);
  row[kBoolColumn].assign(n % 2 == 0);
}

int64 readRow(const QzbDatavar* row, bool mixed) {
  int64 sum = 0;
  const int integers = mixed ? kTextColumn : kColumns;
  for (int c = 0; c < integers; ++c) sum += row[c].asInt64(nullptr);
  if (mixed) sum += row[kTextColumn].length() + (row[kBoolColumn].asBool(nullptr) ? 1 : 0);
  return sum;
}

void qzbRows(benchmark::State& state, bool mixed) {
  SharedBufferManager* manager = ssSharedBufferManager(kBuffers, kBufferRows, kColumns, 0, 0, 0);
  if (manager == nullptr) {
    state.SkipWithError("no manager");
    return;
  }
  GoOn goOn;
  for (auto _ : state) {
    std::thread producer([&] {
      for (int64 n = 0; n < kRows;) {
        SharedBuffer* buffer = nullptr;
        manager->waitInputOrOutput(&goOn, &buffer, nullptr);
        while (n < kRows) {
          QzbDatavar* row = buffer->nextRow();
          if (row == nullptr) break;
          fillRow(row, n++, mixed);
        }
        buffer->giveBack();
      }
    });
    int64 sum = 0;
    for (int64 seen = 0; seen < kRows;) {
      SharedBuffer* buffer = manager->waitReadyInput(&goOn);
      while (const QzbDatavar* row = buffer->nextRow()) {
        sum += readRow(row, mixed);
        ++seen;
      }
      buffer->giveBack();
    }
    producer.join();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  manager->release();
}

using Value = std::variant<std::monostate, bool, int64, double, std::string>;
using Row = std::vector<Value>;

// The usual bounded queue: one lock, one condition for each side.
template <typename Row>
class RowQueue {
 public:
  explicit RowQueue(std::size_t capacity) : capacity_(capacity) {}
  void push(Row&& row) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      notFull_.wait(lock, [this] { return rows_.size() < capacity_; });
      rows_.push_back(std::move(row));
    }
    notEmpty_.notify_one();
  }
  Row pop() {
    Row row;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      notEmpty_.wait(lock, [this] { return !rows_.empty(); });
      row = std::move(rows_.front());
      rows_.pop_front();
    }
    notFull_.notify_one();
    return row;
  }

 private:
  std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  std::deque<Row> rows_;
  const std::size_t capacity_;
};

using DatavarRow = std::vector<QzbDatavar>;

DatavarRow makeDatavarRow(int64 n, bool mixed) {
  DatavarRow row(kColumns);
  fillRow(row.data(), n, mixed);
  return row;
}

Row makeRow(int64 n, bool mixed) {
  Row row;
  row.reserve(kColumns);
  if (!mixed) {
    for (int c = 0; c < kColumns; ++c) row.emplace_back(n * kColumns + c);
    return row;
  }
  for (int c = 0; c < kTextColumn; ++c) row.emplace_back(n * kColumns + c);
  char text[kTextBytes];
  row.emplace_back(std::string(text, static_cast<std::size_t>(rowText(n, text))));
  row.emplace_back(n % 2 == 0);
  return row;
}

int64 readRow(const Row& row, bool mixed) {
  int64 sum = 0;
  const int integers = mixed ? kTextColumn : kColumns;
  for (int c = 0; c < integers; ++c) sum += std::get<int64>(row[c]);
  if (mixed)
    sum += static_cast<int64>(std::get<std::string>(row[kTextColumn]).size()) +
           (std::get<bool>(row[kBoolColumn]) ? 1 : 0);
  return sum;
}

template <typename Row, Row (*make)(int64, bool)>
void queueRows(benchmark::State& state, bool mixed) {
  RowQueue<Row> queue(kBuffers * kBufferRows);
  for (auto _ : state) {
    std::thread producer([&] {
      for (int64 n = 0; n < kRows; ++n) queue.push(make(n, mixed));
    });
    int64 sum = 0;
    for (int64 seen = 0; seen < kRows; ++seen) {
      const Row row = queue.pop();
      if constexpr (std::is_same_v<Row, DatavarRow>)
        sum += readRow(row.data(), mixed);
      else
        sum += readRow(row, mixed);
    }
    producer.join();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

int registerAll() {
  for (bool mixed : {false, true}) {
    const std::string name = mixed ? "shared_buffer.rows_mixed8" : "shared_buffer.rows_int8";
    benchmark::RegisterBenchmark((name + "/qzb").c_str(), qzbRows, mixed)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/datavar_queue").c_str(),
                                 queueRows<DatavarRow, makeDatavarRow>, mixed)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/variant_queue").c_str(), queueRows<Row, makeRow>, mixed)
        ->UseRealTime();
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
