// QzbReal: the null value, text and raw conversions, the database numeric record, integers
// and doubles, and the width-bounded rendering.
#include "qzbase/real.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "library_fixture.h"
#include "real_test_support.h"

namespace {

class RealTest : public LibraryTest {};

static_assert(std::is_nothrow_move_constructible_v<QzbReal> &&
              std::is_nothrow_move_assignable_v<QzbReal>);

TEST_F(RealTest, DefaultIsNullAndConversionsReportIt) {
  QzbReal r;
  EXPECT_TRUE(r.isNull());
  EXPECT_FALSE(r.truncated());
  EXPECT_TRUE(r.asString().isNull());
  bool error = false;
  EXPECT_EQ(r.asInt64(&error), 0);
  EXPECT_TRUE(error);
  error = false;
  EXPECT_EQ(r.asDouble(&error), 0.0);
  EXPECT_TRUE(error);
  EXPECT_EQ(r.asInt64(nullptr), 0) << "a null error pointer is not written";
}

TEST_F(RealTest, TextIsReducedAfterLeadingWhiteSpace) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"  12.50", "12.5"},
      {"\t\n 1.500", "1.5"},
      {"\xE3\x80\x80"
       "7",
       "7"},  // ideographic space
      {"100", "1E+2"},
      {"-0.000", "-0"},
      {"1.2e3", "1.2E+3"},
      {"1.20e3", "1.2E+3"},
      {"-7E-3", "-0.007"},
      {"+.5", "0.5"},
      {"-Infinity", "-Infinity"},
      {"12.5 ", "NaN"},
      {"abc", "NaN"},
      {"", "NaN"},
      {"1.2.3", "NaN"},
      {"-NaN123", "NaN"},
      {"sNaN", "NaN"},
  };
  for (const Case& c : cases) {
    const QzbReal r = real(c.text);
    EXPECT_EQ(exact(r), c.value) << c.text;
    EXPECT_FALSE(r.truncated()) << c.text;
  }
  QzbReal r;
  r.assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(r.isNull());
}

TEST_F(RealTest, TextBeyond52DigitsIsRoundedAndTruncated) {
  const std::string sixty(60, '7');
  QzbReal r = real(sixty.c_str());
  EXPECT_TRUE(r.truncated());
  EXPECT_EQ(exact(r), "7.777777777777777777777777777777777777777777777777778E+59");

  // Rounding that leaves trailing zeros: stored reduced.
  r = real(std::string(60, '9').c_str());
  EXPECT_TRUE(r.truncated());
  EXPECT_EQ(exact(r), "1E+60");
  r = real(("1" + std::string(51, '0') + "1").c_str());
  EXPECT_TRUE(r.truncated());
  EXPECT_EQ(exact(r), "1E+52");

  // Dropped zeros only: rounded but exact.
  r = real((std::string(52, '1') + "00000000").c_str());
  EXPECT_FALSE(r.truncated());

  // Every other assignment clears the bit; a copy takes it over.
  r = real(sixty.c_str());
  const QzbReal copy(r);
  EXPECT_TRUE(copy.truncated());
  r.assign(int64{5});
  EXPECT_FALSE(r.truncated());
  r = real(sixty.c_str());
  r = 2.5;
  EXPECT_FALSE(r.truncated());
}

TEST_F(RealTest, NullKeepsTheStatus) {
  QzbReal r = real(std::string(60, '7').c_str());
  r.setNull();
  EXPECT_TRUE(r.isNull());
  EXPECT_TRUE(r.truncated());
}

TEST_F(RealTest, IntegersAndDoubles) {
  EXPECT_EQ(exact(QzbReal(int64{-1234567890123456789})), "-1234567890123456789");
  EXPECT_EQ(exact(QzbReal(int64{100})), "100") << "exponent 0, not reduced";
  EXPECT_EQ(exact(QzbReal(0.1)), "0.1");
  EXPECT_EQ(exact(QzbReal(100.0)), "100");
  EXPECT_EQ(exact(QzbReal(-2.5)), "-2.5");

  struct Case {
    const char* text;
    int64 value;
    bool error;
  } cases[] = {
      {"2.7", 2, false},
      {"-2.7", -3, false},
      {"-2", -2, false},
      {"9223372036854775807", INT64_MAX, false},
      {"-9223372036854775808.5", 0, true},
      {"1E+19", 0, true},
      {"Infinity", 0, true},
  };
  for (const Case& c : cases) {
    bool error = !c.error;
    EXPECT_EQ(real(c.text).asInt64(&error), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  bool error = true;
  EXPECT_EQ(real("0.1").asDouble(&error), 0.1);
  EXPECT_FALSE(error);
  EXPECT_EQ(real("-1E+400").asDouble(&error), -std::numeric_limits<double>::infinity());
  EXPECT_FALSE(error);
}

TEST_F(RealTest, RenderingPicksPlainOrScientificForm) {
  const std::string threes = "0." + std::string(52, '3');
  QzbReal third = real("1");
  third = third / real("3");
  const std::string d51 = "123456789012345678901234567890123456789012345678901";
  struct Case {
    QzbReal value;
    int width;
    std::string text;
  } cases[] = {
      {real("1.500"), 61, "1.5"},
      {real("100"), 61, "100"},
      {real("1E+51"), 61, "1" + std::string(51, '0')},
      {real("1E+52"), 61, "1E+52"},
      {real("-0.5"), 61, "-0.5"},
      {third, 61, threes},
      {real("123.456"), 5, "123.4"},
      {real("123.456"), 4, "123"},
      {real("123.456"), 3, "123"},
      {real("123.456"), 2, "(null)"},
      {real("1.0001"), 4, "1.0"},
      {real("0.5"), 2, "(null)"},
      {real("0.5"), 3, "0.5"},
      {real("0.0001234"), 5, "1.234E-4"},
      {real("0.0001234"), 6, "0.0001"},
      {real("0.0001234"), 4, "1.23E-4"},
      {real("0.0001234"), 3, "(null)"},
      {real("-5E+100"), 6, "-5E+100"},
      {real("-5E+100"), 5, "(null)"},
      {real("12345600"), 7, "(null)"},
      {real("12345600"), 8, "12345600"},
      {real((d51 + "00").c_str()), 61, "1." + d51.substr(1) + "E+52"},
      {real("1E-98354"), 61, "1E-98354"},
      {real("-0.000"), 61, "0"},
      {real("0E+7"), 1, "0"},
      {real("7"), 0, "(null)"},
      {real("7"), -3, "(null)"},
      {third, 1000, threes},
      {real("Infinity"), 8, "Infinity"},
      {real("-Infinity"), 8, "(null)"},
      {QzbReal(), 61, "(null)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rendered(c.value, c.width), c.text) << exact(c.value) << " width " << c.width;
}

TEST_F(RealTest, RenderingDoesNotReduceTheReceiver) {
  bool error;
  QzbReal a = real("1.25");
  const QzbReal sum = a.add(real("1.25"), &error);
  EXPECT_EQ(rendered(sum), "2.5");
  EXPECT_EQ(exact(sum), "2.50");
}

QZ_SQL_NUMERIC_STRUCT numericOf(unsigned char precision, signed char scale, unsigned char sign,
                                std::initializer_list<unsigned char> magnitude) {
  QZ_SQL_NUMERIC_STRUCT n{};
  n.precision = precision;
  n.scale = scale;
  n.sign = sign;
  int i = 0;
  for (unsigned char b : magnitude) n.val[i++] = b;
  return n;
}

bool sameRecord(const QZ_SQL_NUMERIC_STRUCT& a, const QZ_SQL_NUMERIC_STRUCT& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(RealTest, SqlNumericFitsAndFailures) {
  const QZ_SQL_NUMERIC_STRUCT zeroed = numericOf(0, 0, 1, {});
  const unsigned char all[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  QZ_SQL_NUMERIC_STRUCT maxRecord = numericOf(39, 0, 1, {});
  std::memcpy(maxRecord.val, all, 16);
  struct Case {
    const char* value;
    int precision;
    int scale;
    bool error;
    QZ_SQL_NUMERIC_STRUCT record;
  } cases[] = {
      {"123.456", 10, 2, false, numericOf(10, 2, 1, {0x3A, 0x30})},
      {"-123.456", 10, 2, false, numericOf(10, 2, 0, {0x3A, 0x30})},
      {"123.455", 10, 2, false, numericOf(10, 2, 1, {0x3A, 0x30})},  // half even
      {"123.465", 10, 2, false, numericOf(10, 2, 1, {0x3A, 0x30})},
      {"12.5", -1, -1, false, numericOf(38, 10, 1, {0x00, 0xA2, 0x94, 0x1A, 0x1D})},
      {"1E+3", 4, 0, false, numericOf(4, 0, 1, {0xE8, 0x03})},
      {"340282366920938463463374607431768211455", 39, 0, false, maxRecord},
      {"123.456", 4, 2, true, zeroed},
      {"0", 10, 2, false, zeroed},
      {"-0.00", 10, 2, false, zeroed},
      {"0.001", 10, 2, true, zeroed},
      {"0.999", 2, 2, true, zeroed},  // rounds to 1.00: three digits
      {"1", 2, 3, true, zeroed},      // scale above precision
      {"Infinity", 38, 0, true, zeroed},
      {"NaN", 38, 0, true, zeroed},
      // Sound limits: the 128-bit magnitude and the record's byte fields.
      {"340282366920938463463374607431768211456", 50, 0, true, zeroed},
      {"1", 300, 0, true, zeroed},
      {"1", 200, 128, true, zeroed},
  };
  for (const Case& c : cases) {
    QZ_SQL_NUMERIC_STRUCT out;
    std::memset(&out, 0xAB, sizeof out);
    bool error = !c.error;
    real(c.value).asSQLNumeric(&out, &error, c.precision, c.scale);
    EXPECT_EQ(error, c.error) << c.value;
    EXPECT_TRUE(sameRecord(out, c.record)) << c.value;
  }
  QZ_SQL_NUMERIC_STRUCT out;
  bool error = false;
  QzbReal().asSQLNumeric(&out, &error, 10, 2);
  EXPECT_TRUE(error);
  EXPECT_TRUE(sameRecord(out, zeroed));
  QzbReal().asSQLNumeric(nullptr, &error, 10, 2);
  EXPECT_TRUE(error);
}

TEST_F(RealTest, SqlNumericIn) {
  struct Case {
    QZ_SQL_NUMERIC_STRUCT record;
    const char* value;
  } cases[] = {
      {numericOf(5, 2, 0, {0x39, 0x30}), "-123.45"},
      {numericOf(5, 2, 1, {0x39, 0x30}), "123.45"},
      {numericOf(0, 0, 1, {0x39, 0x30}), "12345"},  // precision byte not read
      {numericOf(5, -3, 1, {0x07}), "7E+3"},
      {numericOf(5, 2, 0, {}), "0.00"},
      {numericOf(5, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       "79228162514264337593543950336"},
  };
  for (const Case& c : cases) {
    QzbReal r = real(std::string(60, '7').c_str());
    r.assign(&c.record);
    EXPECT_EQ(exact(r), c.value);
    EXPECT_FALSE(r.truncated());
  }
  QZ_SQL_NUMERIC_STRUCT max = numericOf(0, 0, 1, {});
  std::memset(max.val, 0xFF, sizeof max.val);
  QzbReal r;
  r.assign(&max);
  EXPECT_EQ(exact(r), "340282366920938463463374607431768211455");

  // A value that fits comes back unchanged.
  QZ_SQL_NUMERIC_STRUCT out;
  bool error = true;
  real("-98765432109876543210.123456").asSQLNumeric(&out, &error, 38, 6);
  ASSERT_FALSE(error);
  r.assign(&out);
  EXPECT_EQ(exact(r), "-98765432109876543210.123456");
}

TEST_F(RealTest, RawFormRoundTrip) {
  bool error;
  QzbReal a = real("1.25");
  QzbReal sum = a.add(real("1.25"), &error);
  uint64 raw[3];
  sum.asFD(&raw);
  EXPECT_EQ(exact(sum), "2.5") << "asFD reduces the own value";
  QzbReal b = real(std::string(60, '7').c_str());
  b.assign(&raw, false);
  EXPECT_FALSE(b.truncated());
  EXPECT_EQ(exact(b), "2.5");

  // A positive exponent becomes coefficient digits.
  QzbReal hundred = real("1E+2");
  hundred.asFD(&raw);
  EXPECT_EQ(exact(hundred), "100");
  b.assign(&raw, false);
  EXPECT_EQ(exact(b), "100");

  // The other byte order.
  uint64 swapped[3];
  unsigned char* from = reinterpret_cast<unsigned char*>(raw);
  unsigned char* to = reinterpret_cast<unsigned char*>(swapped);
  for (int i = 0; i < 24; ++i) to[i] = from[23 - i];
  b.assign(&swapped, true);
  EXPECT_EQ(exact(b), "100");

  // Any NaN, also a signalling one with a payload, becomes the null value.
  decSext nan;
  decContext ctx = freshContext();
  decSextFromString(&nan, "-sNaN77", &ctx);
  std::memcpy(raw, nan.bytes, 24);
  b.assign(&raw, false);
  EXPECT_TRUE(b.isNull());
  QzbReal standard;
  uint64 nullRaw[3];
  standard.asFD(&nullRaw);
  b.asFD(&raw);
  EXPECT_EQ(std::memcmp(raw, nullRaw, sizeof raw), 0);
}

}  // namespace
