// QzbString comparison, searching, replacement and case mapping against std::string,
// std::string_view, strcasecmp and ICU called directly.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "qzbase/string.h"

namespace {

QzbString qzbOf(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

// Option keys as the library compares them: a shared prefix, differing near the end.
std::vector<std::string> keys(bool mixedCase) {
  std::vector<std::string> out;
  for (int i = 0; i < 64; ++i) {
    std::string key = "BASE/OPTION_NAME_" + std::to_string(i % 10) + std::to_string(i / 10);
    if (mixedCase && i % 2 == 1) std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    out.push_back(key);
  }
  return out;
}

// ASCII keys of `size` bytes (at least 2) differing in their last two, every other one in
// lower case.
std::vector<std::string> sizedKeys(std::size_t size) {
  std::vector<std::string> out;
  for (int i = 0; i < 64; ++i) {
    std::string key;
    while (key.size() + 2 < size) key += "OPTION_NAME/"[key.size() % 12];
    key += static_cast<char>('A' + i % 8);
    key += static_cast<char>('A' + i / 8);
    if (i % 2 == 1) std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    out.push_back(key);
  }
  return out;
}

// Non-ASCII keys whose folded forms meet only near the end.
std::vector<std::string> mixedKeys() {
  std::vector<std::string> out;
  for (int i = 0; i < 64; ++i) {
    const bool upper = i % 2 == 1;
    out.push_back(std::string(upper ? "STRASSE/\xC3\x89T\xC3\x89/"
                                    : "stra\xC3\x9F"
                                      "e/\xC3\xA9t\xC3\xA9/") +
                  std::to_string(i % 10) + std::to_string(i / 10));
  }
  return out;
}

// Each iteration compares every key with its neighbour.
template <typename Compare, typename Key>
void compareNeighbours(benchmark::State& state, const std::vector<Key>& keys, Compare compare) {
  for (auto _ : state) {
    int sum = 0;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) sum += compare(keys[i], keys[i + 1]) < 0;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size() - 1));
}

void qzbCompare(benchmark::State& state) {
  std::vector<QzbString> k;
  for (const std::string& key : keys(false)) k.push_back(qzbOf(key));
  compareNeighbours(state, k,
                    [](const QzbString& a, const QzbString& b) { return a.compare(b, true); });
}

void stdCompare(benchmark::State& state) {
  compareNeighbours(state, keys(false),
                    [](const std::string& a, const std::string& b) { return a.compare(b); });
}

void viewCompare(benchmark::State& state) {
  const std::vector<std::string> owned = keys(false);
  const std::vector<std::string_view> k(owned.begin(), owned.end());
  compareNeighbours(state, k, [](std::string_view a, std::string_view b) { return a.compare(b); });
}

// Code point order, which is the byte order of UTF-8.
void icuCompare(benchmark::State& state) {
  std::vector<icu::UnicodeString> k;
  for (const std::string& key : keys(false)) k.push_back(icu::UnicodeString::fromUTF8(key));
  compareNeighbours(state, k, [](const icu::UnicodeString& a, const icu::UnicodeString& b) {
    return a.compareCodePointOrder(b);
  });
}

void qzbCompareInsensitive(benchmark::State& state, bool mixed) {
  std::vector<QzbString> k;
  for (const std::string& key : mixed ? mixedKeys() : keys(true)) k.push_back(qzbOf(key));
  compareNeighbours(state, k,
                    [](const QzbString& a, const QzbString& b) { return a.compare(b, false); });
}

void qzbCompareSized(benchmark::State& state, std::size_t size) {
  std::vector<QzbString> k;
  for (const std::string& key : sizedKeys(size)) k.push_back(qzbOf(key));
  compareNeighbours(state, k,
                    [](const QzbString& a, const QzbString& b) { return a.compare(b, false); });
}

void strcasecmpSized(benchmark::State& state, std::size_t size) {
  compareNeighbours(state, sizedKeys(size), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
  });
}

void strcasecmpCompare(benchmark::State& state) {
  compareNeighbours(state, keys(true), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
  });
}

void icuCompareInsensitive(benchmark::State& state, bool mixed) {
  std::vector<icu::UnicodeString> k;
  for (const std::string& key : mixed ? mixedKeys() : keys(true))
    k.push_back(icu::UnicodeString::fromUTF8(key));
  compareNeighbours(state, k, [](const icu::UnicodeString& a, const icu::UnicodeString& b) {
    return a.caseCompare(b, U_FOLD_CASE_DEFAULT);
  });
}

// A text of about 1 KB with the needle near its end; mixed texts carry two-byte letters.
std::string haystack(bool mixed, std::size_t bytes) {
  const std::string word = mixed ? "caf\xC3\xA9 na\xC3\xAFve " : "words and more ";
  std::string text;
  while (text.size() < bytes) text += word;
  return text + "needle.";
}

void qzbFind(benchmark::State& state, bool mixed, std::size_t bytes) {
  const QzbString text = qzbOf(haystack(mixed, bytes));
  const QzbString needle = qzbOf("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle, 0));
}

void viewFind(benchmark::State& state, bool mixed, std::size_t bytes) {
  const std::string owned = haystack(mixed, bytes);
  const std::string_view text = owned;
  const std::string_view needle = "needle";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(text.find(needle));
  }
}

void stdFind(benchmark::State& state, bool mixed, std::size_t bytes) {
  const std::string text = haystack(mixed, bytes);
  const std::string needle = "needle";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(text.find(needle));
  }
}

void icuFind(benchmark::State& state, bool mixed, std::size_t bytes) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(haystack(mixed, bytes));
  const icu::UnicodeString needle = icu::UnicodeString::fromUTF8("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.indexOf(needle));
}

// About 1 MB of mixed text with a needle in every kilobyte or so.
std::string findAllText() {
  std::string text;
  for (int word = 0; text.size() < (1u << 20); ++word)
    text += word % 80 == 79 ? "needle " : "caf\xC3\xA9 na\xC3\xAFve ";
  return text;
}

// Every match, each search starting one character after the one before.
void qzbFindAll(benchmark::State& state) {
  const QzbString text = qzbOf(findAllText());
  const QzbString needle = qzbOf("needle");
  for (auto _ : state) {
    int count = 0;
    for (int at = text.find(needle, 0); at >= 0; at = text.find(needle, at + 1)) ++count;
    benchmark::DoNotOptimize(count);
  }
}

void viewFindAll(benchmark::State& state) {
  const std::string owned = findAllText();
  const std::string_view text = owned;
  const std::string_view needle = "needle";
  for (auto _ : state) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1))
      ++count;
    benchmark::DoNotOptimize(count);
  }
}

// About 1 KB; the mixed text carries two-byte letters around the matches.
std::string replaceText(bool mixed) {
  std::string text;
  while (text.size() < 1024) text += mixed ? "b\xC3\xA0nana spl\xC3\xAFt, " : "banana split, ";
  return text;
}

void qzbReplace(benchmark::State& state, bool mixed) {
  QzbString text = qzbOf(replaceText(mixed));
  const QzbString from = qzbOf("an");
  const QzbString to = qzbOf("AN!");
  for (auto _ : state) benchmark::DoNotOptimize(text.replace(from, to, 0, -1));
}

void stdReplace(benchmark::State& state, bool mixed) {
  const std::string text = replaceText(mixed);
  const std::string from = "an";
  const std::string to = "AN!";
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    for (std::size_t at; (at = text.find(from, p)) != std::string::npos; p = at + from.size()) {
      out.append(text, p, at - p);
      out += to;
    }
    out.append(text, p, std::string::npos);
    benchmark::DoNotOptimize(out);
  }
}

void icuReplace(benchmark::State& state) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(replaceText(false));
  const icu::UnicodeString from = icu::UnicodeString::fromUTF8("an");
  const icu::UnicodeString to = icu::UnicodeString::fromUTF8("AN!");
  for (auto _ : state) {
    icu::UnicodeString out(text);
    out.findAndReplace(from, to);
    benchmark::DoNotOptimize(out);
  }
}

std::string caseText(bool mixed) {
  const std::string word = mixed ? "Stra\xC3\x9F"
                                   "e \xC3\x89T\xC3\x89 "
                                 : "Some Words ";
  std::string text;
  while (text.size() < 256) text += word;
  return text;
}

void qzbLower(benchmark::State& state, bool mixed) {
  const QzbString text = qzbOf(caseText(mixed));
  for (auto _ : state) {
    QzbString s(text);
    s.lowercase();
    benchmark::DoNotOptimize(s);
  }
}

void stdLower(benchmark::State& state) {
  const std::string text = caseText(false);
  for (auto _ : state) {
    std::string s(text);
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    benchmark::DoNotOptimize(s);
  }
}

void icuLower(benchmark::State& state, bool mixed) {
  const std::string text = caseText(mixed);
  for (auto _ : state) {
    std::string s(text.size() * 3, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n =
        icu::CaseMap::utf8ToLower("", 0, text.data(), static_cast<int32_t>(text.size()), s.data(),
                                  static_cast<int32_t>(s.size()), nullptr, error);
    s.resize(static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(s);
  }
}

int registerAll() {
  benchmark::RegisterBenchmark("string.compare/qzb", qzbCompare);
  benchmark::RegisterBenchmark("string.compare/string_view", viewCompare);
  benchmark::RegisterBenchmark("string.compare/std", stdCompare);
  benchmark::RegisterBenchmark("string.compare/icu", icuCompare);
  benchmark::RegisterBenchmark("string.icompare.ascii/qzb", qzbCompareInsensitive, false);
  benchmark::RegisterBenchmark("string.icompare.ascii/strcasecmp", strcasecmpCompare);
  benchmark::RegisterBenchmark("string.icompare.ascii/icu", icuCompareInsensitive, false);
  for (const std::size_t size : {4u, 8u, 12u, 15u, 16u, 160u, 1600u}) {
    const std::string name = "string.icompare.ascii" + std::to_string(size) + "/";
    benchmark::RegisterBenchmark((name + "qzb").c_str(), qzbCompareSized, size);
    benchmark::RegisterBenchmark((name + "strcasecmp").c_str(), strcasecmpSized, size);
  }
  benchmark::RegisterBenchmark("string.icompare.mixed/qzb", qzbCompareInsensitive, true);
  benchmark::RegisterBenchmark("string.icompare.mixed/icu", icuCompareInsensitive, true);
  for (const std::size_t bytes : {32u, 1024u}) {
    for (const bool mixed : {false, true}) {
      const std::string name =
          "string.find." + std::string(mixed ? "mixed" : "ascii") + std::to_string(bytes) + "/";
      benchmark::RegisterBenchmark((name + "qzb").c_str(), qzbFind, mixed, bytes);
      benchmark::RegisterBenchmark((name + "string_view").c_str(), viewFind, mixed, bytes);
      benchmark::RegisterBenchmark((name + "std").c_str(), stdFind, mixed, bytes);
      benchmark::RegisterBenchmark((name + "icu").c_str(), icuFind, mixed, bytes);
    }
  }
  benchmark::RegisterBenchmark("string.findall.mixed1M/qzb", qzbFindAll);
  benchmark::RegisterBenchmark("string.findall.mixed1M/string_view", viewFindAll);
  benchmark::RegisterBenchmark("string.replace/qzb", qzbReplace, false);
  benchmark::RegisterBenchmark("string.replace/std", stdReplace, false);
  benchmark::RegisterBenchmark("string.replace/icu", icuReplace);
  benchmark::RegisterBenchmark("string.replace.mixed/qzb", qzbReplace, true);
  benchmark::RegisterBenchmark("string.replace.mixed/std", stdReplace, true);
  benchmark::RegisterBenchmark("string.lower.ascii/qzb", qzbLower, false);
  benchmark::RegisterBenchmark("string.lower.ascii/std", stdLower);
  benchmark::RegisterBenchmark("string.lower.ascii/icu", icuLower, false);
  benchmark::RegisterBenchmark("string.lower.mixed/qzb", qzbLower, true);
  benchmark::RegisterBenchmark("string.lower.mixed/icu", icuLower, true);
  return 0;
}

const int registered = registerAll();

}  // namespace
