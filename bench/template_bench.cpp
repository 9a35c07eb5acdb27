// Templates at 4 KiB, 40 KiB, 400 KiB and 10 MiB with one variable per 80 bytes or so.
// Parse + render is set against a hand-written scan for "{name}" that looks each name up in
// a hash map and appends the pieces; render alone against std::string concatenation of the
// same pieces; parse alone against a plain split into pieces and a name table. Bytes per
// second give the cost per KiB, which should not grow with the size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "qzbase/template.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kSizes[] = {4 * kKiB, 40 * kKiB, 400 * kKiB, 10 * kKiB* kKiB};
// 50 variables in 4 KiB.
constexpr std::size_t kBytesPerVariable = 4 * kKiB / 50;

struct Pieces {
  std::string text;                  // the template
  std::vector<std::string> literal;  // literal pieces, one before each variable and a last one
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::unordered_map<std::string, std::string> valueOf;
  std::string rendered;  // what rendering gives
};

// Literal runs of equal length between "{var_NN}" placeholders, filling `bytes`.
Pieces makePieces(std::size_t bytes) {
  Pieces p;
  const std::size_t variables = bytes / kBytesPerVariable;
  for (std::size_t i = 0; i < variables; ++i) {
    p.names.push_back("var_" + std::to_string(i));
    p.values.push_back("value number " + std::to_string(i));
    p.valueOf.emplace(p.names.back(), p.values.back());
  }
  std::size_t placeholders = 0;
  for (const std::string& name : p.names) placeholders += name.size() + 2;
  const std::size_t literalBytes = bytes - placeholders;
  const std::size_t run = literalBytes / (variables + 1);
  const std::string filler = "Dear customer, your order has shipped and will arrive soon.\n";
  auto piece = [&filler](std::size_t length) {
    std::string out;
    while (out.size() < length) out += filler;
    out.resize(length);
    return out;
  };
  for (std::size_t i = 0; i < variables; ++i) p.literal.push_back(piece(run));
  // The last piece takes what the equal runs leave over.
  p.literal.push_back(piece(literalBytes - run * variables));
  for (std::size_t i = 0; i < variables; ++i) {
    p.text += p.literal[i] + "{" + p.names[i] + "}";
    p.rendered += p.literal[i] + p.values[i];
  }
  p.text += p.literal.back();
  p.rendered += p.literal.back();
  return p;
}

const Pieces& pieces(std::size_t bytes) {
  static std::map<std::size_t, Pieces> made;
  auto found = made.find(bytes);
  if (found == made.end()) found = made.emplace(bytes, makePieces(bytes)).first;
  return found->second;
}

QzbString qzbText(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

// Values from a hash map of ready strings, as the hand-written scan finds them in its own:
// filled in the same (text) order, so that both maps lie alike in memory, and the key made
// from the name's bytes and size, as the scan makes it from the text.
class MapValues : public QzbTemplateValueCB {
 public:
  explicit MapValues(const Pieces& p) {
    for (std::size_t i = 0; i < p.names.size(); ++i)
      values_.emplace(p.names[i], qzbText(p.values[i]));
  }
  bool getValue(const QzbString& name, QzbString* value, QzbString*) override {
    const auto found = values_.find(std::string(name.asCstr(), name.cStrSize() - 1));
    if (found == values_.end()) return false;
    *value = found->second;
    return true;
  }

 private:
  std::unordered_map<std::string, QzbString> values_;
};

// Checks once per setup that our output is the anchor's.
bool sameOutput(benchmark::State& state, const QzbString& ours, const std::string& anchor) {
  if (ours.isNull() || anchor != ours.asCstr()) {
    state.SkipWithError("the output differs from the anchor's");
    return false;
  }
  return true;
}

void countBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void qzbParseRender(benchmark::State& state, std::size_t bytes) {
  const Pieces& p = pieces(bytes);
  MapValues values(p);
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  const QzbString source = qzbText(p.text);
  QzbString error;
  t->parse(source, &error);
  if (sameOutput(state, t->render(&error), p.rendered)) {
    for (auto _ : state) {
      t->parse(source, &error);
      QzbString out = t->render(&error);
      benchmark::DoNotOptimize(out.asCstr());
    }
  }
  countBytes(state, bytes);
  t->release();
}

// The scan a program would write: literal text up to each "{", the name up to "}" looked up
// in the map, both appended.
std::string handScan(const std::string& text,
                     const std::unordered_map<std::string, std::string>& values) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t open; (open = text.find('{', start)) != std::string::npos;) {
    const std::size_t close = text.find('}', open);
    out.append(text, start, open - start);
    out += values.at(text.substr(open + 1, close - open - 1));
    start = close + 1;
  }
  out.append(text, start);
  return out;
}

void handScanRender(benchmark::State& state, std::size_t bytes) {
  const Pieces& p = pieces(bytes);
  for (auto _ : state) {
    std::string out = handScan(p.text, p.valueOf);
    benchmark::DoNotOptimize(out.data());
  }
  countBytes(state, bytes);
}

void qzbRender(benchmark::State& state, std::size_t bytes) {
  const Pieces& p = pieces(bytes);
  MapValues values(p);
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  const QzbString source = qzbText(p.text);
  QzbString error;
  t->parse(source, &error);
  if (sameOutput(state, t->render(&error), p.rendered)) {
    for (auto _ : state) {
      QzbString out = t->render(&error);
      benchmark::DoNotOptimize(out.asCstr());
    }
  }
  countBytes(state, bytes);
  t->release();
}

std::string concatenate(const Pieces& p) {
  std::string out;
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    out += p.literal[i];
    out += p.values[i];
  }
  out += p.literal.back();
  return out;
}

void stringConcatenation(benchmark::State& state, std::size_t bytes) {
  const Pieces& p = pieces(bytes);
  for (auto _ : state) {
    std::string out = concatenate(p);
    benchmark::DoNotOptimize(out.data());
  }
  countBytes(state, bytes);
}

void qzbParse(benchmark::State& state, std::size_t bytes) {
  QzbTemplate* t = qzbCreateBasicTemplate(nullptr, nullptr);
  const QzbString source = qzbText(pieces(bytes).text);
  QzbString error;
  for (auto _ : state) benchmark::DoNotOptimize(t->parse(source, &error));
  countBytes(state, bytes);
  t->release();
}

// Pieces between braces into a vector, names into a map: the work of a parse without its
// checks.
void stringSplit(benchmark::State& state, std::size_t bytes) {
  const std::string& text = pieces(bytes).text;
  for (auto _ : state) {
    std::vector<std::string> tokens;
    std::map<std::string, bool> names;
    std::size_t start = 0;
    for (std::size_t open; (open = text.find('{', start)) != std::string::npos;) {
      const std::size_t close = text.find('}', open);
      tokens.emplace_back(text, start, open - start);
      tokens.emplace_back(text, open + 1, close - open - 1);
      names.emplace(tokens.back(), false);
      start = close + 1;
    }
    tokens.emplace_back(text, start);
    benchmark::DoNotOptimize(tokens.data());
  }
  countBytes(state, bytes);
}

std::string sizeName(std::size_t bytes) {
  return bytes >= kKiB * kKiB ? std::to_string(bytes / (kKiB * kKiB)) + "MiB"
                              : std::to_string(bytes / kKiB) + "KiB";
}

// Every case at every size, named CASE_SIZE/IMPL.
const bool registered = [] {
  struct Case {
    const char* name;
    void (*ours)(benchmark::State&, std::size_t);
    const char* anchorName;
    void (*anchor)(benchmark::State&, std::size_t);
  };
  const Case cases[] = {
      {"template.parse_render_", qzbParseRender, "hand_scan", handScanRender},
      {"template.render_", qzbRender, "std_string", stringConcatenation},
      {"template.parse_", qzbParse, "std_split", stringSplit},
  };
  for (const Case& c : cases) {
    for (const std::size_t bytes : kSizes) {
      const std::string name = c.name + sizeName(bytes);
      benchmark::RegisterBenchmark((name + "/qzb").c_str(), c.ours, bytes)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/" + c.anchorName).c_str(), c.anchor, bytes)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
