// Template rendering and parsing. Rendering a 4 KiB template with 50 variables is set
// against std::string concatenation of the same pieces; parsing against a plain std::string
// split of the same text into pieces and a name table.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "qzbase/lifecycle.h"
#include "qzbase/template.h"

namespace {

constexpr int kVariables = 50;
constexpr std::size_t kTemplateBytes = 4096;

struct Pieces {
  std::string text;                  // the template
  std::vector<std::string> literal;  // literal pieces, one before each variable and a last one
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// Literal runs of equal length between "{var_NN}" placeholders, filling 4 KiB.
Pieces makePieces() {
  Pieces p;
  for (int i = 0; i < kVariables; ++i) {
    p.names.push_back("var_" + std::to_string(i));
    p.values.push_back("value number " + std::to_string(i));
  }
  std::size_t placeholders = 0;
  for (const std::string& name : p.names) placeholders += name.size() + 2;
  const std::size_t run = (kTemplateBytes - placeholders) / (kVariables + 1);
  const std::string filler = "Dear customer, your order has shipped and will arrive soon.\n";
  for (int i = 0; i <= kVariables; ++i) {
    std::string piece;
    while (piece.size() < run) piece += filler;
    piece.resize(run);
    p.literal.push_back(piece);
  }
  p.literal.back().resize(kTemplateBytes - placeholders - run * kVariables);
  for (int i = 0; i < kVariables; ++i) p.text += p.literal[i] + "{" + p.names[i] + "}";
  p.text += p.literal.back();
  return p;
}

const Pieces& pieces() {
  static const Pieces p = makePieces();
  return p;
}

class MapValues : public QzbTemplateValueCB {
 public:
  bool getValue(const QzbString& name, QzbString* value, QzbString*) override {
    const Pieces& p = pieces();
    for (int i = 0; i < kVariables; ++i) {
      if (p.names[i] == name.asCstr()) {
        value->assign(p.values[i].c_str());
        return true;
      }
    }
    return false;
  }
};

// The library brackets each benchmark, as a program would.
struct Library {
  Library() {
    const char* error = nullptr;
    qzbInitialize("/opt/qz/bin/qzbase_bench", &error);
  }
  ~Library() { qzbShutdown(); }
};

void qzbRender(benchmark::State& state) {
  Library library;
  MapValues values;
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  QzbString source;
  source.assign(pieces().text.c_str());
  QzbString error;
  if (!t->parse(source, &error) || t->render(&error).isNull()) state.SkipWithError("render");
  for (auto _ : state) {
    QzbString out = t->render(&error);
    benchmark::DoNotOptimize(out.asCstr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTemplateBytes));
  t->release();
}

void stringConcatenation(benchmark::State& state) {
  const Pieces& p = pieces();
  for (auto _ : state) {
    std::string out;
    for (int i = 0; i < kVariables; ++i) {
      out += p.literal[i];
      out += p.values[i];
    }
    out += p.literal.back();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTemplateBytes));
}

void qzbParse(benchmark::State& state) {
  Library library;
  QzbTemplate* t = qzbCreateBasicTemplate(nullptr, nullptr);
  QzbString source;
  source.assign(pieces().text.c_str());
  QzbString error;
  for (auto _ : state) benchmark::DoNotOptimize(t->parse(source, &error));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTemplateBytes));
  t->release();
}

// Pieces between braces into a vector, names into a map: the work of a parse without its
// checks.
void stringSplit(benchmark::State& state) {
  const std::string& text = pieces().text;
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
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTemplateBytes));
}

}  // namespace

BENCHMARK(qzbRender)->Name("template.render_4k_50vars/qzb");
BENCHMARK(stringConcatenation)->Name("template.render_4k_50vars/std_string");
BENCHMARK(qzbParse)->Name("template.parse_4k_50vars/qzb");
BENCHMARK(stringSplit)->Name("template.parse_4k_50vars/std_split");
