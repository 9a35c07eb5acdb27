// The qzb tool's reader of delimited text on arbitrary input, fed whole and in pieces of
// arbitrary sizes. Checks that both give the same fields and records, and that the reader
// ends in an error or a consistent state.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The reader is part of the tool, not of the library; its one source is compiled in here.
#include "tools/qzb/delimited.cpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

struct Outcome {
  std::vector<std::string> events;
  bool ok = true;
  std::string error;
};

// First input byte: the delimiter; then a piece size (1 to 16) for the second pass.
Outcome read(char delimiter, const std::string& text, std::size_t piece) {
  Outcome outcome;
  qzb::DelimitedReader::Sink sink;
  sink.field = [&](std::size_t column, const std::string& field) {
    outcome.events.push_back(std::to_string(column) + ":" + field);
  };
  sink.recordEnd = [&] { outcome.events.emplace_back("\n"); };
  qzb::DelimitedReader reader(delimiter, sink);
  for (std::size_t i = 0; i < text.size() && outcome.ok; i += piece)
    outcome.ok = reader.feed(text.data() + i, std::min(piece, text.size() - i));
  if (outcome.ok) outcome.ok = reader.finish();
  outcome.error = reader.error();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char delimiter = static_cast<char>(data[0]);
  if (delimiter == '"' || delimiter == '\n' || delimiter == '\r') return 0;
  const std::size_t piece = 1 + data[1] % 16;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const Outcome whole = read(delimiter, text, text.size() + 1);
  const Outcome pieces = read(delimiter, text, piece);
  check(whole.ok == pieces.ok);
  check(whole.error == pieces.error);
  check(whole.events == pieces.events);
  check(whole.ok == whole.error.empty());
  // Every record's columns count up from 0.
  std::size_t next = 0;
  for (const std::string& event : whole.events) {
    if (event == "\n") {
      next = 0;
      continue;
    }
    check(event.compare(0, std::to_string(next).size() + 1, std::to_string(next) + ":") == 0);
    ++next;
  }
  return 0;
}
