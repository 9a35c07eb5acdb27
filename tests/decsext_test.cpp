// The 52-digit decimal engine: case tables generated from an independent implementation
// (tests/decimal/gen_decsext_cases.py), then the parts the tables cannot express.
#include "platform/decimal/decsext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/decimal/decsext_int.h"

namespace {

// One row of a table. The line number serves only the failure messages; result is compared as text
// and status as a complete flag word, so a row passes only when both agree.
struct Case {
  int line;
  std::string op;
  std::string rounding;
  std::vector<std::string> operands;
  std::string result;
  std::uint32_t status;
};

// Two tabs in a row give an empty field and a line without a tab gives one field, so the list is
// never empty: "a", tab, tab, "b" becomes "a", "", "b".
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    // On the last field tab is npos, which makes the count huge; substr then cuts it at the end of
    // the line.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Undoes two escapes, a doubled backslash and \xHH, and copies anything else as it stands. This
// lets an operand hold a tab, which SplitTabs would otherwise take for a separator: \x09 becomes
// one tab after the split.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      // The condition above ensures that two characters follow the x. Skipping 3 here and 1 in the
      // loop header passes the four characters of the escape.
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Reads a table; a malformed line is a test failure.
std::vector<Case> LoadTable(const std::string& path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = SplitTabs(line);
    auto arrow = std::find(f.begin(), f.end(), "->");
    // The shortest row has operation, rounding, one operand, arrow, result and status, hence 6
    // fields. The arrow must be third from the end: add, half_up, 1, 2, ->, 3, 0 has 7 fields with
    // the arrow at index 4, and 7 - 4 = 3.
    if (f.size() < 6 || arrow == f.end() || f.end() - arrow != 3) {
      ADD_FAILURE() << path << ":" << number << ": malformed case";
      continue;
    }
    Case c;
    // Comment lines and blank lines are counted too, so the number matches what an editor shows
    // for the table.
    c.line = number;
    c.op = f[0];
    c.rounding = f[1];
    for (auto it = f.begin() + 2; it != arrow; ++it) c.operands.push_back(Unescape(*it));
    // Unlike the operands, the result is not unescaped: it is compared exactly as the table spells
    // it.
    c.result = arrow[1];
    // The status is hexadecimal without needing a prefix, so "20" is 32.
    c.status = static_cast<std::uint32_t>(std::stoul(arrow[2], nullptr, 16));
    cases.push_back(c);
  }
  return cases;
}

// The index of the name is itself the code handed to decContextSetRounding, so the order of the
// names must follow the DEC_ROUND_ values; "half_even" gives 3. An unknown name gives -1, which
// Check reports.
int RoundingCode(const std::string& name) {
  static const char* const kNames[] = {"ceiling",   "up",   "half_up", "half_even",
                                       "half_down", "down", "floor",   "05up"};
  for (int i = 0; i < 8; ++i) {
    if (name == kNames[i]) return i;
  }
  return -1;
}

// The result is copied into a std::string because the buffer ends with this call.
std::string Text(const decSext& value) {
  char buffer[DECSEXT_String];
  return decSextToString(&value, buffer);
}

// Parses with a context of its own and drops the status, so a caller's flags stay untouched, but
// rounding or a syntax error in the text goes unreported here.
decSext Value(const std::string& text) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext value;
  decSextFromString(&value, text.c_str(), &ctx);
  return value;
}

// Runs one case; returns an empty string when it passes, else what went wrong.
std::string Check(const Case& c) {
  // Status flags accumulate, so this context is given to the tested operation alone; the operands
  // are parsed with others.
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  const int round = RoundingCode(c.rounding);
  if (round < 0) return "unknown rounding " + c.rounding;
  decContextSetRounding(&ctx, round);
  std::vector<decSext> x;
  // For fromstring the parsing is itself under test: the raw text goes to the call below with ctx,
  // and x stays empty.
  if (c.op != "fromstring") {
    for (const std::string& text : c.operands) {
      decContext parse;
      decContextDefault(&parse, DEC_INIT_DECIMAL192);
      x.emplace_back();
      decSextFromString(&x.back(), text.c_str(), &parse);
      // A subnormal operand can still be exact, so that flag is tolerated. Any other flag, such as
      // one for rounding or bad syntax, means the operand is not the number in the table, and the
      // comparison would prove nothing.
      if ((parse.status & ~DEC_Subnormal) != 0) return "operand " + text + " is not exact";
    }
  }
  // Each branch checks the count together with the name before it indexes x. A known name with a
  // wrong count therefore falls through and ends as an unknown operation instead of reading past
  // the vector.
  auto arity = [&](std::size_t n) { return c.operands.size() == n; };
  decSext r;
  std::string got;
  const std::string& op = c.op;
  if (op == "fromstring" && arity(1)) {
    got = Text(*decSextFromString(&r, c.operands[0].c_str(), &ctx));
  } else if (op == "toint64" && arity(1)) {
    // The conversions to integers take the rounding as an argument besides the context; both get
    // the row's rounding.
    got = std::to_string(decSextToInt64(&x[0], &ctx, round));
  } else if (op == "touint32" && arity(1)) {
    got = std::to_string(decSextToUInt32(&x[0], &ctx, round));
  } else if (op == "tointegral" && arity(1)) {
    got = Text(*decSextToIntegralValue(&r, &x[0], &ctx, round));
  } else if (op == "sqrt" && arity(1)) {
    got = Text(*decSextSquareRoot(&r, &x[0], &ctx));
  } else if (op == "reduce" && arity(1)) {
    got = Text(*decSextReduce(&r, &x[0], &ctx));
  } else if (op == "minus" && arity(1)) {
    got = Text(*decSextMinus(&r, &x[0], &ctx));
  } else if (op == "abs" && arity(1)) {
    got = Text(*decSextAbs(&r, &x[0], &ctx));
  } else if (op == "fma" && arity(3)) {
    got = Text(*decSextFMA(&r, &x[0], &x[1], &x[2], &ctx));
  } else if (arity(2)) {
    using Binary = decSext* (*)(decSext*, const decSext*, const decSext*, decContext*);
    // These operations share one signature, so a name lookup replaces a branch for each.
    static const std::pair<const char*, Binary> kBinary[] = {
        {"add", decSextAdd},
        {"subtract", decSextSubtract},
        {"multiply", decSextMultiply},
        {"divide", decSextDivide},
        {"divideint", decSextDivideInteger},
        {"remainder", decSextRemainder},
        {"remaindernear", decSextRemainderNear},
        {"compare", decSextCompare},
        {"quantize", decSextQuantize},
    };
    Binary fn = nullptr;
    for (const auto& [name, f] : kBinary) {
      if (op == name) fn = f;
    }
    // Also reached by a one-operand name that comes with two operands, such as sqrt.
    if (fn == nullptr) return "unknown operation " + op;
    got = Text(*fn(&r, &x[0], &x[1], &ctx));
  } else {
    return "unknown operation " + op;
  }
  // The status must be equal as a whole: a flag too many fails the case just as a missing one
  // does.
  if (got == c.result && ctx.status == c.status) return "";
  char status[16];
  std::snprintf(status, sizeof status, "%x", ctx.status);
  std::string text = c.op + " " + c.rounding;
  // Operands are cut to 80 characters because a table may hold very long ones.
  for (const std::string& o : c.operands) text += " [" + o.substr(0, 80) + "]";
  return text + ": got " + got + " status " + status + ", expected " + c.result;
}

// Counts each failing case but prints at most 20 of them, so a broad breakage stays readable: 25
// failures give 20 messages and a final one with the total 25.
void RunTable(const std::string& path) {
  std::vector<Case> cases = LoadTable(path);
  // Without this a table that cannot be opened or holds no rows would pass.
  EXPECT_FALSE(cases.empty()) << path;
  int failures = 0;
  for (const Case& c : cases) {
    std::string problem = Check(c);
    if (problem.empty()) continue;
    if (++failures <= 20) ADD_FAILURE() << path << ":" << c.line << ": " << problem;
  }
  EXPECT_EQ(failures, 0) << path << ": " << cases.size() << " cases";
}

// Gives the file stems, so "add.txt" would become "add". The error_code form makes an unreadable
// directory yield an empty list instead of an exception, which matters because gtest calls this
// while registering tests, outside any test body.
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(QZB_TEST_DATA_DIR "/decsext", error)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the order of the tests the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

class DecSextTable : public testing::TestWithParam<std::string> {};

TEST_P(DecSextTable, MatchesOracle) {
  RunTable(QZB_TEST_DATA_DIR "/decsext/" + GetParam() + ".txt");
}

// The stem becomes the last part of the test name. Googletest accepts only letters, digits and
// underscores there, so a table file must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Oracle, DecSextTable, testing::ValuesIn(TableNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A table named by QZB_DECSEXT_CASES (the long differential run of diff_decsext.py).
TEST(DecSextTable, CasesFromEnvironment) {
  const char* path = std::getenv("QZB_DECSEXT_CASES");
  if (path == nullptr) GTEST_SKIP() << "QZB_DECSEXT_CASES not set";
  RunTable(path);
}

TEST(DecSextContext, DefaultsAndStatus) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  EXPECT_EQ(ctx.digits, 52);
  EXPECT_EQ(ctx.emax, 98304);
  // The smallest exponent is 1 - emax: 1 - 98304 = -98303.
  EXPECT_EQ(ctx.emin, -98303);
  EXPECT_EQ(ctx.round, DEC_ROUND_HALF_EVEN);
  EXPECT_EQ(ctx.clamp, 1);
  EXPECT_EQ(decContextGetStatus(&ctx), 0u);
  // The rounding codes run from 0 to 7, so 9 is refused: the old rounding stays and the refusal
  // shows only as a status flag.
  decContextSetRounding(&ctx, 9);
  EXPECT_EQ(ctx.round, DEC_ROUND_HALF_EVEN);
  EXPECT_EQ(decContextTestStatus(&ctx, DEC_Invalid_context), DEC_Invalid_context);
  decContextClearStatus(&ctx, DEC_Invalid_context);
  EXPECT_EQ(decContextGetStatus(&ctx), 0u);
  decContextSetRounding(&ctx, DEC_ROUND_FLOOR);
  EXPECT_EQ(decContextGetRounding(&ctx), DEC_ROUND_FLOOR);
  // 128 is not a format this context knows, and that too is reported through the status.
  decContextDefault(&ctx, 128);
  EXPECT_EQ(ctx.status, DEC_Invalid_context);
}

TEST(DecSextEncoding, LayoutAndByteSwap) {
  decSext one;
  decSextFromInt32(&one, 1);
  // Coefficient 1 in byte 0; biased exponent 98354 at bits 173..190.
  std::uint8_t expected[24] = {1};
  // Bytes 16 to 23 hold bits 128 to 191, so bit 173 is bit 45 of this word. Copying it with memcpy
  // expects a little-endian host.
  const std::uint64_t top = static_cast<std::uint64_t>(DECSEXT_Bias) << 45;
  std::memcpy(expected + 16, &top, 8);
  EXPECT_EQ(std::memcmp(one.bytes, expected, 24), 0);

  // A coefficient of the full 52 digits fills the bytes with varied values, so a misplaced byte
  // shows.
  decSext v = Value("-1234567890123456789012345678901234567890123456789012E-7");
  decSext swapped = v;
  decSextByteSwap(&swapped);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(swapped.bytes[i], v.bytes[23 - i]);
  decSextByteSwap(&swapped);
  EXPECT_EQ(std::memcmp(swapped.bytes, v.bytes, 24), 0);

  // The top byte is the sign, then 11110 for infinity or 11111 for NaN, then a bit that marks a
  // signaling NaN: 1 11110 00 is F8, 0 11111 00 is 7C and 0 11111 10 is 7E.
  EXPECT_EQ(Value("-Infinity").bytes[23], 0xF8);
  EXPECT_EQ(Value("NaN").bytes[23], 0x7C);
  EXPECT_EQ(Value("sNaN").bytes[23], 0x7E);
}

TEST(DecSextEncoding, NonCanonicalCoefficientsReadAsZero) {
  decSext v = Value("1E+3");
  // Coefficient field 2^173 - 1, above 10^52 - 1.
  for (int i = 0; i < 21; ++i) v.bytes[i] = 0xFF;
  // 21 bytes give 168 bits and these five make 173; the upper three bits of the byte already
  // belong to the exponent and must stay.
  v.bytes[21] |= 0x1F;
  // Only the coefficient is read as zero; the exponent 3 survives.
  EXPECT_EQ(Text(v), "0E+3");
  EXPECT_TRUE(decSextIsZero(&v));
  // The large-coefficient form (bits 190..189 set): exponent in bits 171..188.
  decSext w{};
  // In this word bits 61 and 62 are bits 189 and 190 of the value, and bit 43 is bit 171. The
  // stored exponent Bias - 2 means -2, hence two decimals in the text.
  const std::uint64_t top = (3ULL << 61) | (static_cast<std::uint64_t>(DECSEXT_Bias - 2) << 43);
  std::memcpy(w.bytes + 16, &top, 8);
  EXPECT_EQ(Text(w), "0.00");
}

TEST(DecSextParts, PredicatesExponentsAndDigits) {
  decSext v = Value("-12.500");
  EXPECT_TRUE(decSextIsSigned(&v));
  EXPECT_TRUE(decSextIsFinite(&v));
  EXPECT_FALSE(decSextIsZero(&v));
  // The value is held as 12500 with exponent -3: trailing zeros count as digits.
  EXPECT_EQ(decSextDigits(&v), 5u);
  EXPECT_EQ(decSextGetExponent(&v), -3);
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  // The coefficient is kept and only the exponent replaced: 12500E+2 prints as 1.2500E+6.
  decSextSetExponent(&v, &ctx, 2);
  EXPECT_EQ(Text(v), "-1.2500E+6");
  // With 52 digits the largest stored exponent is 98304 - 51 = 98253. 98300 lies 47 above it, so
  // 47 zeros are appended to the 5 digits, which just fills 52.
  decSextSetExponent(&v, &ctx, 98300);  // folded down into range
  EXPECT_EQ(Text(v), "-1.250000000000000000000000000000000000000000000000000E+98304");
  EXPECT_EQ(ctx.status, DEC_Clamped);
  decSextSetExponent(&v, &ctx, 98301);
  EXPECT_TRUE(decSextIsInfinite(&v));
  // Masked, because the flag from the folding above is still set in ctx.
  EXPECT_EQ(ctx.status & DEC_Overflow, DEC_Overflow);

  decSext z;
  decSextZero(&z);
  EXPECT_EQ(Text(z), "0");
  decSext n;
  decSextNaN(&n);
  EXPECT_EQ(Text(n), "NaN");
  EXPECT_TRUE(decSextIsNaN(&n));
  EXPECT_FALSE(decSextIsSignaling(&n));
  EXPECT_EQ(decSextGetExponent(&n), DECSEXT_qNaN);
  decSext s = Value("-sNaN12");
  EXPECT_TRUE(decSextIsSignaling(&s));
  EXPECT_EQ(decSextDigits(&s), 2u);
  EXPECT_EQ(decSextGetExponent(&s), DECSEXT_sNaN);
  decSext inf = Value("Infinity");
  EXPECT_EQ(decSextGetExponent(&inf), DECSEXT_Inf);
  // Infinity has no coefficient but still reports one digit.
  EXPECT_EQ(decSextDigits(&inf), 1u);

  decSext copy;
  // The copies work on the sign alone and take no context, so a signaling NaN stays signaling.
  EXPECT_EQ(Text(*decSextCopyAbs(&copy, &s)), "sNaN12");
  EXPECT_EQ(Text(*decSextCopyNegate(&copy, &z)), "-0");
  // v is the negative infinity left by the overflow above.
  EXPECT_EQ(Text(*decSextCopy(&copy, &v)), "-Infinity");
}

TEST(DecSextParts, BCD) {
  decSext v = Value("-123.45");
  std::int32_t exp;
  std::uint8_t bcd[52];
  EXPECT_EQ(decSextToBCD(&v, &exp, bcd), 1);
  EXPECT_EQ(exp, -2);
  const std::uint8_t tail[5] = {1, 2, 3, 4, 5};
  // One digit per byte, right-aligned in 52: 12345 takes the indexes 47 to 51, and the return
  // value 1 is the sign.
  EXPECT_EQ(std::memcmp(bcd + 47, tail, 5), 0);
  EXPECT_TRUE(std::all_of(bcd, bcd + 47, [](std::uint8_t d) { return d == 0; }));

  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext full = Value("9876543210987654321098765432109876543210987654321098E+40");
  EXPECT_EQ(decSextToBCD(&full, &exp, bcd), 0);
  decSext back;
  decSextFromBCD(&back, exp, bcd, 0, &ctx);
  EXPECT_EQ(std::memcmp(back.bytes, full.bytes, 24), 0);

  decSext nan = Value("-NaN77");
  EXPECT_EQ(decSextToBCD(&nan, &exp, bcd), 1);
  EXPECT_EQ(exp, DECSEXT_qNaN);
  EXPECT_EQ(bcd[50] * 10 + bcd[51], 77);
  // exp still holds DECSEXT_qNaN and bcd the payload, so the special value travels through the
  // same pair as a number.
  decSextFromBCD(&back, exp, bcd, 1, &ctx);
  EXPECT_EQ(Text(back), "-NaN77");

  bcd[3] = 10;  // not a digit
  decSextFromBCD(&back, 0, bcd, 0, &ctx);
  EXPECT_TRUE(decSextIsNaN(&back));
  // Exact equality also shows that the earlier conversions through this context raised nothing.
  EXPECT_EQ(ctx.status, DEC_Invalid_operation);
}

// Coefficients of every length, each digit position non-zero somewhere: the digits come out
// right-aligned as BCD and as text, with their count, and the BCD reads back to the same value.
TEST(DecSextParts, DigitsOfEveryLength) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  const std::string pattern = "9876543210123456789019283746556473829101928374655647";
  for (int length = 1; length <= 52; ++length) {
    // For each length a mixed coefficient, the largest and the smallest: 987, 999 and 100 for
    // length 3. None starts with zero, so the length is also the digit count.
    for (const std::string& coefficient : {pattern.substr(0, length), std::string(length, '9'),
                                           "1" + std::string(length - 1, '0')}) {
      const decSext v = Value("-" + coefficient + "E-7");
      std::int32_t exp = 0;
      std::int32_t count = 0;
      char text[52];
      ASSERT_EQ(decSextToDigits(&v, &exp, text, &count), 1);
      EXPECT_EQ(exp, -7);
      ASSERT_EQ(count, length);
      // The text has no terminator, so it is always read with its length of 52.
      EXPECT_EQ(std::string(text, 52), std::string(52 - length, '0') + coefficient);
      std::uint8_t bcd[52];
      ASSERT_EQ(decSextToBCD(&v, &exp, bcd), 1);
      for (int i = 0; i < 52; ++i) EXPECT_EQ(bcd[i] + '0', text[i]) << coefficient << " " << i;
      decSext back;
      decSextFromBCD(&back, exp, bcd, 1, &ctx);
      EXPECT_EQ(std::memcmp(back.bytes, v.bytes, 24), 0) << coefficient;
    }
  }
  const decSext zero = Value("0E+5");
  std::int32_t exp = 0;
  std::int32_t count = 0;
  char text[52];
  EXPECT_EQ(decSextToDigits(&zero, &exp, text, &count), 0);
  // A zero counts as one digit although its 52 positions are all '0'.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(exp, 5);
  EXPECT_EQ(std::string(text, 52), std::string(52, '0'));
  EXPECT_EQ(ctx.status, 0u);
}

// Digit counts of one-limb values at every power of ten, its neighbours and zero.
TEST(DecSextParts, DigitsOfOneLimb) {
  EXPECT_EQ(decsext::DigitsU64(0), 0);
  EXPECT_EQ(decsext::DigitsU64(~0ULL), 20);
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits, power *= 10) {
    SCOPED_TRACE(digits);
    EXPECT_EQ(decsext::DigitsU64(power), digits);
    EXPECT_EQ(decsext::DigitsU64(power * 10 - 1), digits);
    if (digits > 1) {
      EXPECT_EQ(decsext::DigitsU64(power - 1), digits - 1);
    }
  }
}

TEST(DecSextConversions, IntegerLimits) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext v;
  const std::int64_t kLimits[] = {std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max(), -1, 0};
  for (std::int64_t limit : kLimits) {
    decSextFromInt64(&v, limit);
    EXPECT_EQ(Text(v), std::to_string(limit));
    EXPECT_EQ(decSextToInt64(&v, &ctx, DEC_ROUND_FLOOR), limit);
  }
  EXPECT_EQ(Text(*decSextFromInt32(&v, std::numeric_limits<std::int32_t>::min())), "-2147483648");
  EXPECT_EQ(Text(*decSextFromUInt32(&v, std::numeric_limits<std::uint32_t>::max())), "4294967295");
  EXPECT_EQ(decSextToUInt32(&v, &ctx, DEC_ROUND_DOWN), 4294967295u);
  EXPECT_EQ(ctx.status, 0u);
  v = Value("-9223372036854775808.5");
  // Rounding comes before the range check: the ceiling is exactly the minimum and fits, without an
  // inexact flag. The floor below is one less, does not fit, and gives 0 with Invalid_operation.
  EXPECT_EQ(decSextToInt64(&v, &ctx, DEC_ROUND_CEILING), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ctx.status, 0u);
  EXPECT_EQ(decSextToInt64(&v, &ctx, DEC_ROUND_FLOOR), 0);
  EXPECT_EQ(ctx.status, DEC_Invalid_operation);
}

// The expected texts are the shortest that read back as the same double, not its exact binary
// value, which for 0.1 would run to many more digits.
TEST(DecSextConversions, FromDoubleIsShortest) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext v;
  const std::pair<double, const char*> kCases[] = {
      {0.1, "0.1"},
      {100.0, "100"},
      {-2.5, "-2.5"},
      {1e22, "1E+22"},
      {1.0 / 3, "0.3333333333333333"},
      {-0.0, "-0"},
      {5e-324, "5E-324"},
      {DBL_MAX, "1.7976931348623157E+308"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [value, text] : kCases) {
    EXPECT_EQ(Text(*decSextFromDouble(&v, value, &ctx)), text) << value;
  }
  EXPECT_EQ(ctx.status, 0u);
}

TEST(DecSextConversions, ToDoubleRoundsCorrectly) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  // Above 2^53 = 9007199254740992 doubles are 2 apart, so ...993 is a tie that a single 1 far
  // behind the point must break upwards. The other pairs straddle the halfway points to overflow
  // and to the smallest subnormal.
  const std::pair<const char*, double> kCases[] = {
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // tie: to even
      {"9007199254740993.000000000000000000000000000000001", 9007199254740994.0},
      {"9007199254740994.999999999999999999999999999999999", 9007199254740994.0},
      {"1.7976931348623158E+308", DBL_MAX},
      {"1.7976931348623159E+308", std::numeric_limits<double>::infinity()},
      {"1E+98304", std::numeric_limits<double>::infinity()},
      {"2.4703282292062328E-324", 5e-324},
      {"2.4703282292062327E-324", 0.0},
      {"-1E-98354", -0.0},
      {"-Infinity", -std::numeric_limits<double>::infinity()},
  };
  for (const auto& [text, expected] : kCases) {
    decSext v = Value(text);
    double got = decSextToDouble(&v, &ctx);
    EXPECT_EQ(got, expected) << text;
    // -0.0 == 0.0 holds, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
  }
  decSext nan = Value("NaN");
  EXPECT_TRUE(std::isnan(decSextToDouble(&nan, &ctx)));
  // Rounding, overflow to infinity and a quiet NaN leave the status alone; only the signaling NaN
  // below sets a flag.
  EXPECT_EQ(ctx.status, 0u);
  decSext snan = Value("sNaN");
  EXPECT_TRUE(std::isnan(decSextToDouble(&snan, &ctx)));
  EXPECT_EQ(ctx.status, DEC_Invalid_operation);
}

TEST(DecSextConversions, HugeAndMalformedTexts) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL192);
  decSext v;
  // The exponent moves the point back behind the second digit, so the value is 12.22... with a
  // million decimals. Those beyond 52 digits are dropped downwards.
  std::string digits = "1" + std::string(1000000, '2') + "7E-1000000";
  decSextFromString(&v, digits.c_str(), &ctx);
  EXPECT_EQ(Text(v), "12.22222222222222222222222222222222222222222222222222");
  EXPECT_EQ(ctx.status, DEC_Inexact | DEC_Rounded);

  decContextZeroStatus(&ctx);
  // The value is 15E-1000002 before the written exponent and 15E-2 after it. Limiting either part
  // before they are added would lose the 0.15.
  std::string small = "0." + std::string(1000000, '0') + "15E+1000000";
  decSextFromString(&v, small.c_str(), &ctx);
  EXPECT_EQ(Text(v), "0.15");
  EXPECT_EQ(ctx.status, 0u);

  std::string zeros = std::string(1000000, '0') + "." + std::string(1000000, '0');
  decSextFromString(&v, zeros.c_str(), &ctx);
  EXPECT_EQ(Text(v), "0E-98354");  // exponent -1000000, clamped to the smallest
  EXPECT_EQ(ctx.status, DEC_Clamped);

  decContextZeroStatus(&ctx);
  // A null text is handled as a syntax error, not dereferenced.
  decSextFromString(&v, nullptr, &ctx);
  EXPECT_TRUE(decSextIsNaN(&v));
  EXPECT_EQ(ctx.status, DEC_Conversion_syntax);

  decContextZeroStatus(&ctx);
  // The bad character comes long after the 52 digits that count, so the text must be checked to
  // its end.
  std::string bad = std::string(1000000, '5') + "x";
  decSextFromString(&v, bad.c_str(), &ctx);
  EXPECT_TRUE(decSextIsNaN(&v));
  EXPECT_EQ(ctx.status, DEC_Conversion_syntax);
}

}  // namespace
