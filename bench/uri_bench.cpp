// Parsing and rendering repository and data URIs against a plain std::string split and
// concatenation of the same texts. Each iteration handles the whole set of 1 000 000 texts;
// items per second is URIs per second.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "qzbase/uri.h"

namespace {

constexpr int kTexts = 1000000;

// Half repository objects, half data sources of both schemes, with varying names.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    out.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 4) {
        case 0:
          out.push_back("qzr://main/jobs/daily/load" + n + "(Job)");
          break;
        case 1:
          out.push_back("qzr://repository" + n + "/folders/sales/region/report(Folder)");
          break;
        case 2:
          out.push_back("qzd://sales.ODBC/catalog/dbo/orders/id" + n);
          break;
        default:
          out.push_back("qzf://host" + n + ".csv/D:/data/2024/q1/file.csv");
          break;
      }
    }
    return out;
  }();
  return all;
}

const std::vector<QzbString>& qzbTexts() {
  static const std::vector<QzbString> all = [] {
    std::vector<QzbString> out;
    out.reserve(kTexts);
    for (const std::string& text : texts()) {
      QzbString s;
      s.assign(text.c_str());
      out.push_back(s);
    }
    return out;
  }();
  return all;
}

// The components of one URI, as the plain split finds them.
struct Parts {
  std::string scheme, server, path, type;
  std::string sourceName, sourceType, level1, level2, level3, item, hostName;
};

// The plain split: scheme, server and path, then the type of a repository object or the
// server name and type and the path segments of a data source.
void split(const std::string& text, Parts* p) {
  const std::size_t end = text.find("://");
  p->scheme.assign(text, 0, end);
  const std::size_t slash = text.find('/', end + 3);
  p->server.assign(text, end + 3, slash - end - 3);
  const std::string rest = text.substr(slash + 1);
  if (p->scheme == "qzr") {
    const std::size_t open = rest.rfind('(');
    const std::size_t close = rest.rfind(')');
    p->path.assign(rest, 0, open);
    p->type.assign(rest, open + 1, close - open - 1);
    return;
  }
  const std::size_t dot = p->server.find('.');
  std::string* name = p->scheme == "qzd" ? &p->sourceName : &p->hostName;
  name->assign(p->server, 0, dot);
  p->sourceType.assign(p->server, dot + 1);
  std::string* segments[] = {&p->sourceName, &p->level1, &p->level2, &p->level3, &p->item};
  std::size_t at = 0;
  for (std::size_t k = p->scheme == "qzd" ? 1 : 0; k < 5; ++k) {
    const std::size_t next = k == 4 ? std::string::npos : rest.find('/', at);
    segments[k]->assign(rest, at, next == std::string::npos ? std::string::npos : next - at);
    at = next + 1;
  }
  p->path.assign(rest, 0, rest.rfind('/') + 1);
}

std::string render(const Parts& p) {
  if (p.scheme == "qzr") return "qzr://" + p.server + "/" + p.path + "(" + p.type + ")";
  if (p.scheme == "qzd")
    return "qzd://" + p.sourceName + "." + p.sourceType + "/" + p.level1 + "/" + p.level2 + "/" +
           p.level3 + "/" + p.item;
  return "qzf://" + p.hostName + "." + p.sourceType + "/" + p.sourceName + "/" + p.level1 + "/" +
         p.level2 + "/" + p.level3 + "/" + p.item;
}

void qzbParse(benchmark::State& state) {
  const std::vector<QzbString>& all = qzbTexts();
  for (auto _ : state) {
    for (const QzbString& text : all) {
      QzURI* uri = getURIFromURIString(text);
      benchmark::DoNotOptimize(uri->getServer());
      benchmark::DoNotOptimize(uri->getPath());
      if (QzReposURI* repository = uri->asReposURI()) {
        benchmark::DoNotOptimize(repository->getObjectType());
      } else if (QzDataURI* data = uri->asDataURI()) {
        benchmark::DoNotOptimize(data->getSourceName());
        benchmark::DoNotOptimize(data->getLevel3());
        benchmark::DoNotOptimize(data->getItemName());
      }
      uri->release();
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}

void stdParse(benchmark::State& state) {
  const std::vector<std::string>& all = texts();
  for (auto _ : state) {
    for (const std::string& text : all) {
      Parts parts;
      split(text, &parts);
      benchmark::DoNotOptimize(parts);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}

// The components of one URI as the caller holds them for building.
struct QzbParts {
  bool repository;
  QzbString scheme, server, path, type;
  QzbString sourceName, sourceType, level1, level2, level3, item, hostName;
};

// Rendering builds a new URI from the components of each text and asks for its text.
void qzbRender(benchmark::State& state) {
  std::vector<QzbParts> all;
  all.reserve(kTexts);
  for (const QzbString& text : qzbTexts()) {
    QzURI* uri = getURIFromURIString(text);
    QzbParts p;
    p.repository = uri->asReposURI() != nullptr;
    p.scheme = uri->getScheme();
    p.server = uri->getServer();
    p.path = uri->getPath();
    if (QzReposURI* r = uri->asReposURI()) {
      p.type = r->getObjectType();
    } else if (QzDataURI* d = uri->asDataURI()) {
      p.sourceName = d->getSourceName();
      p.sourceType = d->getSourceType();
      p.level1 = d->getLevel1();
      p.level2 = d->getLevel2();
      p.level3 = d->getLevel3();
      p.item = d->getItemName();
      p.hostName = d->getHostName();
    }
    uri->release();
    all.push_back(p);
  }
  for (auto _ : state) {
    for (const QzbParts& p : all) {
      QzURI* built =
          p.repository ? static_cast<QzURI*>(getReposURIFromComponents(p.server, p.path, p.type))
                       : getDataURIFromComponents(p.scheme, p.hostName, p.sourceName, p.sourceType,
                                                  p.level1, p.level2, p.level3, p.item);
      benchmark::DoNotOptimize(built->getURIString());
      built->release();
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}

void stdRender(benchmark::State& state) {
  std::vector<Parts> parsed(texts().size());
  for (std::size_t i = 0; i < parsed.size(); ++i) split(texts()[i], &parsed[i]);
  for (auto _ : state) {
    for (const Parts& parts : parsed) benchmark::DoNotOptimize(render(parts));
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}

// Repository URIs whose paths have 3, 30 and 300 segments: parsing, parsing and rendering
// the text again, and building from the components and rendering, each against the plain
// split and concatenation. Items per second give the cost per segment, which should not
// grow with their number.
constexpr int kSegmentCounts[] = {3, 30, 300};
constexpr int kSegmentTexts = 1000;

const std::vector<std::string>& segmentTexts(int segments) {
  static std::map<int, std::vector<std::string>> made;
  std::vector<std::string>& out = made[segments];
  if (out.empty()) {
    for (int i = 0; i < kSegmentTexts; ++i) {
      std::string text = "qzr://server" + std::to_string(i) + "/";
      for (int k = 0; k < segments; ++k) text += (k > 0 ? "/" : "") + ("seg" + std::to_string(k));
      out.push_back(text + "(Job)");
    }
  }
  return out;
}

std::vector<QzbString> qzbSegmentTexts(int segments) {
  std::vector<QzbString> out;
  for (const std::string& text : segmentTexts(segments)) {
    QzbString s;
    s.assign(text.c_str());
    out.push_back(s);
  }
  return out;
}

void countSegments(benchmark::State& state, int segments) {
  state.SetItemsProcessed(state.iterations() * kSegmentTexts * segments);
}

void qzbParseSegments(benchmark::State& state, int segments) {
  const std::vector<QzbString> all = qzbSegmentTexts(segments);
  for (auto _ : state) {
    for (const QzbString& text : all) {
      QzURI* uri = getURIFromURIString(text);
      benchmark::DoNotOptimize(uri->getServer());
      benchmark::DoNotOptimize(uri->getPath());
      benchmark::DoNotOptimize(uri->asReposURI()->getObjectType());
      uri->release();
    }
  }
  countSegments(state, segments);
}

void stdParseSegments(benchmark::State& state, int segments) {
  const std::vector<std::string>& all = segmentTexts(segments);
  for (auto _ : state) {
    for (const std::string& text : all) {
      Parts parts;
      split(text, &parts);
      benchmark::DoNotOptimize(parts);
    }
  }
  countSegments(state, segments);
}

// Parsed, then asked for a text built anew from its parts (the escaped form, which is not
// kept).
void qzbParseRenderSegments(benchmark::State& state, int segments) {
  const std::vector<QzbString> all = qzbSegmentTexts(segments);
  for (auto _ : state) {
    for (const QzbString& text : all) {
      QzURI* uri = getURIFromURIString(text);
      benchmark::DoNotOptimize(uri->getEscapedURIString());
      uri->release();
    }
  }
  countSegments(state, segments);
}

void stdParseRenderSegments(benchmark::State& state, int segments) {
  const std::vector<std::string>& all = segmentTexts(segments);
  for (auto _ : state) {
    for (const std::string& text : all) {
      Parts parts;
      split(text, &parts);
      benchmark::DoNotOptimize(render(parts));
    }
  }
  countSegments(state, segments);
}

void qzbBuildSegments(benchmark::State& state, int segments) {
  std::vector<QzbParts> all;
  for (const QzbString& text : qzbSegmentTexts(segments)) {
    QzURI* uri = getURIFromURIString(text);
    QzbParts p;
    p.server = uri->getServer();
    p.path = uri->getPath();
    p.type = uri->asReposURI()->getObjectType();
    uri->release();
    all.push_back(p);
  }
  for (auto _ : state) {
    for (const QzbParts& p : all) {
      QzURI* built = getReposURIFromComponents(p.server, p.path, p.type);
      benchmark::DoNotOptimize(built->getURIString());
      built->release();
    }
  }
  countSegments(state, segments);
}

void stdBuildSegments(benchmark::State& state, int segments) {
  std::vector<Parts> parsed(segmentTexts(segments).size());
  for (std::size_t i = 0; i < parsed.size(); ++i) split(segmentTexts(segments)[i], &parsed[i]);
  for (auto _ : state) {
    for (const Parts& parts : parsed) benchmark::DoNotOptimize(render(parts));
  }
  countSegments(state, segments);
}

const bool registered = [] {
  struct Case {
    const char* name;
    void (*ours)(benchmark::State&, int);
    const char* anchorName;
    void (*anchor)(benchmark::State&, int);
  };
  const Case cases[] = {
      {"uri.parse_", qzbParseSegments, "std_split", stdParseSegments},
      {"uri.parse_render_", qzbParseRenderSegments, "std_split_concat", stdParseRenderSegments},
      {"uri.build_render_", qzbBuildSegments, "std_concat", stdBuildSegments},
  };
  for (const Case& c : cases) {
    for (const int segments : kSegmentCounts) {
      const std::string name = c.name + std::to_string(segments) + "segments";
      benchmark::RegisterBenchmark((name + "/qzb").c_str(), c.ours, segments)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/" + c.anchorName).c_str(), c.anchor, segments)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

BENCHMARK(qzbParse)->Name("uri.parse/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(stdParse)->Name("uri.parse/std_split")->Unit(benchmark::kMillisecond);
BENCHMARK(qzbRender)->Name("uri.render/qzb")->Unit(benchmark::kMillisecond);
BENCHMARK(stdRender)->Name("uri.render/std_concat")->Unit(benchmark::kMillisecond);

}  // namespace
