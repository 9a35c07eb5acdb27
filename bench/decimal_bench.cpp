// QzbReal arithmetic and text conversions against Intel's bid128 (34-digit decimal) and
// double, on money-like operands (2 to 6 fraction digits) and on long ones (30 to 50 digits;
// bid128 rounds those to 34).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qzbase/real.h"

#if QZB_HAVE_BID
#define DECIMAL_CALL_BY_REFERENCE 0
#define DECIMAL_GLOBAL_ROUNDING 1
#define DECIMAL_GLOBAL_ROUNDING_ACCESS_FUNCTIONS 1
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS 1
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS_ACCESS_FUNCTIONS 1
#include <bid_conf.h>
#include <bid_functions.h>
#endif

namespace {

constexpr std::size_t operandCount = 256;  // a power of two

// A fixed pseudo-random sequence, so that every run measures the same operands.
struct Sequence {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint64_t next(std::uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 11) % bound;
  }
  std::string digits(int count) {
    std::string text;
    text += static_cast<char>('1' + next(9));
    while (static_cast<int>(text.size()) < count) text += static_cast<char>('0' + next(10));
    return text;
  }
};

// Money: up to 9 integer digits and 2 to 6 fraction digits, a quarter of them negative.
std::vector<std::string> moneyTexts(std::uint64_t seed) {
  Sequence s;
  s.state += seed;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < operandCount; ++i) {
    const int places = 2 + static_cast<int>(s.next(5));
    std::string text = s.next(4) == 0 ? "-" : "";
    text += s.digits(1 + static_cast<int>(s.next(9)));
    text += "." + s.digits(places);
    texts.push_back(text);
  }
  return texts;
}

// 30 to 50 significant digits with the point somewhere among them.
std::vector<std::string> longTexts(std::uint64_t seed) {
  Sequence s;
  s.state += seed;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < operandCount; ++i) {
    std::string text = s.digits(30 + static_cast<int>(s.next(21)));
    text.insert(1 + s.next(text.size() - 1), ".");
    texts.push_back(text);
  }
  return texts;
}

struct Qzb {
  using Value = QzbReal;
  static Value parse(const std::string& text) {
    QzbReal r;
    r.assign(text.c_str());
    return r;
  }
  static Value add(Value& a, const Value& b) { return a.add(b, nullptr); }
  static Value mul(Value& a, const Value& b) { return a.multiply(b, nullptr); }
  static Value div(Value& a, const Value& b) { return a.divide(b, nullptr); }
  static void sumAdd(Value& s, const Value& x) { s = s.add(x, nullptr); }
  static void sumOperator(Value& s, const Value& x) { s += x; }
  static Value sqrt(const Value& a) { return a.sqrt(nullptr); }
  static Value fromText(const std::string& text) { return parse(text); }
  static QzbString toText(const Value& a) { return a.asString(); }
};

#if QZB_HAVE_BID
struct Bid128 {
  using Value = BID_UINT128;
  static Value parse(const std::string& text) {
    return bid128_from_string(const_cast<char*>(text.c_str()));
  }
  static Value add(Value a, Value b) { return bid128_add(a, b); }
  static Value mul(Value a, Value b) { return bid128_mul(a, b); }
  static Value div(Value a, Value b) { return bid128_div(a, b); }
  static void sumAdd(Value& s, Value x) { s = bid128_add(s, x); }
  static void sumOperator(Value& s, Value x) { s = bid128_add(s, x); }
  static Value sqrt(Value a) { return bid128_sqrt(a); }
  static Value fromText(const std::string& text) { return parse(text); }
  // A string that the caller holds, as asString gives.
  static std::string toText(Value a) {
    char chars[64];
    bid128_to_string(chars, a);
    return chars;
  }
};
#endif

struct Double {
  using Value = double;
  static Value parse(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
  static Value add(Value a, Value b) { return a + b; }
  static Value mul(Value a, Value b) { return a * b; }
  static Value div(Value a, Value b) { return a / b; }
  static void sumAdd(Value& s, Value x) { s = s + x; }
  static void sumOperator(Value& s, Value x) { s += x; }
  static Value sqrt(Value a) { return std::sqrt(a); }
  static Value fromText(const std::string& text) {
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
  }
  static std::string toText(Value a) {
    char chars[32];
    return std::string(chars, std::to_chars(chars, chars + sizeof chars, a).ptr);
  }
};

template <class Kind>
std::vector<typename Kind::Value> parseAll(const std::vector<std::string>& texts) {
  std::vector<typename Kind::Value> values;
  for (const std::string& text : texts) values.push_back(Kind::parse(text));
  return values;
}

enum class Op { add, mul, div };

// x = a op b, the result assigned to a variable that exists already, as user code does.
template <class Kind>
void binary(benchmark::State& state, Op op, bool longOperands) {
  std::vector<typename Kind::Value> a = parseAll<Kind>(longOperands ? longTexts(1) : moneyTexts(1));
  const std::vector<typename Kind::Value> b =
      parseAll<Kind>(longOperands ? longTexts(2) : moneyTexts(2));
  std::vector<typename Kind::Value> x = a;
  std::size_t i = 0;
  for (auto _ : state) {
    x[i] = op == Op::add   ? Kind::add(a[i], b[i])
           : op == Op::mul ? Kind::mul(a[i], b[i])
                           : Kind::div(a[i], b[i]);
    benchmark::DoNotOptimize(x[i]);
    i = (i + 1) & (operandCount - 1);
  }
}

// A running sum of money amounts, restarted after every pass over the operands so that
// each pass adds the same values: s = s.add(x), or s += x `byOperator`.
template <class Kind, bool byOperator>
void runningSum(benchmark::State& state) {
  const std::vector<typename Kind::Value> x = parseAll<Kind>(moneyTexts(5));
  const typename Kind::Value start = Kind::parse("0");
  typename Kind::Value s = start;
  std::size_t i = 0;
  for (auto _ : state) {
    if constexpr (byOperator)
      Kind::sumOperator(s, x[i]);
    else
      Kind::sumAdd(s, x[i]);
    benchmark::DoNotOptimize(s);
    i = (i + 1) & (operandCount - 1);
    if (i == 0) s = start;
  }
}

template <class Kind>
void squareRoot(benchmark::State& state) {
  const std::vector<typename Kind::Value> a = parseAll<Kind>(longTexts(3));
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = Kind::sqrt(a[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (operandCount - 1);
  }
}

// Money and long texts alternating.
std::vector<std::string> mixedTexts() {
  std::vector<std::string> texts = moneyTexts(4);
  const std::vector<std::string> longs = longTexts(4);
  for (std::size_t i = 1; i < operandCount; i += 2) texts[i] = longs[i];
  return texts;
}

template <class Kind>
void fromText(benchmark::State& state) {
  const std::vector<std::string> texts = mixedTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = Kind::fromText(texts[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (operandCount - 1);
  }
}

// Texts of `digits` significant digits (beyond 52 the reading rounds; bid128 rounds beyond
// 34), so that the cost per byte shows how reading grows with the text.
template <class Kind>
void fromTextSized(benchmark::State& state, int digits) {
  Sequence s;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < operandCount; ++i) {
    std::string text = s.digits(digits);
    text.insert(1 + s.next(text.size() - 1), ".");
    texts.push_back(text);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = Kind::fromText(texts[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (operandCount - 1);
  }
  state.SetBytesProcessed(state.iterations() * (digits + 1));
}

template <class Kind>
void toText(benchmark::State& state) {
  const std::vector<typename Kind::Value> a = parseAll<Kind>(mixedTexts());
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = Kind::toText(a[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (operandCount - 1);
  }
}

template <class Kind>
void registerKind(const std::string& anchor) {
  const struct {
    const char* name;
    Op op;
  } ops[] = {{"add", Op::add}, {"mul", Op::mul}, {"div", Op::div}};
  for (const auto& o : ops) {
    const Op op = o.op;
    benchmark::RegisterBenchmark(("real." + std::string(o.name) + "/" + anchor).c_str(),
                                 [op](benchmark::State& s) { binary<Kind>(s, op, false); });
    benchmark::RegisterBenchmark(("real." + std::string(o.name) + ".long/" + anchor).c_str(),
                                 [op](benchmark::State& s) { binary<Kind>(s, op, true); });
  }
  benchmark::RegisterBenchmark(("real.sum.add/" + anchor).c_str(), runningSum<Kind, false>);
  benchmark::RegisterBenchmark(("real.sum.operator/" + anchor).c_str(), runningSum<Kind, true>);
  benchmark::RegisterBenchmark(("real.sqrt/" + anchor).c_str(), squareRoot<Kind>);
  benchmark::RegisterBenchmark(("real.fromstring/" + anchor).c_str(), fromText<Kind>);
  for (const int digits : {5, 50, 500}) {
    benchmark::RegisterBenchmark(
        ("real.fromstring" + std::to_string(digits) + "digits/" + anchor).c_str(),
        [digits](benchmark::State& s) { fromTextSized<Kind>(s, digits); });
  }
  benchmark::RegisterBenchmark(("real.tostring/" + anchor).c_str(), toText<Kind>);
}

int registerAll() {
  registerKind<Qzb>("qzb");
#if QZB_HAVE_BID
  registerKind<Bid128>("bid128");
#endif
  registerKind<Double>("double");
  return 0;
}

const int registered = registerAll();

}  // namespace
