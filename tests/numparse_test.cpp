// Locale-independent number parsing of the string services.
#include "platform/number/numparse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct IntegerCase {
  const char* text;
  bool ok;
  std::int64_t value;
};

TEST(NumParse, Int32) {
  const IntegerCase cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-42", true, -42},
      {"+7", true, 7},
      {"  12  ", true, 12},
      {"\t-3\r\n", true, -3},
      {"007", true, 7},
      {"-0", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"3000000000", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"--1", false, 0},
      {"- 1", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"1,000", false, 0},
      {"\u0661\u0662", false, 0},  // Arabic-Indic digits
      {"\u00A012", false, 0},      // no-break space is not a blank here
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t value = 99;
    EXPECT_EQ(qzs_numparse(c.text, &value, 0, 0) > 0, c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 99);  // untouched on failure
  }
}

TEST(NumParse, Int64) {
  const IntegerCase cases[] = {
      {"3000000000", true, 3000000000},
      {"-3000000000", true, -3000000000},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {" +0009223372036854775807 ", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"18446744073709551615", false, 0},
      {"18446744073709551616", false, 0},
      {"1x", false, 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t value = 99;
    EXPECT_EQ(qzs_numparse64(c.text, &value, 0, 0) > 0, c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 99);
  }
}

TEST(NumParse, ArgumentsOutsideTheContract) {
  std::int32_t value = 0;
  std::int64_t wide = 0;
  double real = 0;
  EXPECT_GT(qzs_numparse("5", &value, 0, 10), 0);
  EXPECT_EQ(qzs_numparse("5", &value, 0, 16), 0);
  EXPECT_EQ(qzs_numparse("5", &value, 1, 0), 0);
  EXPECT_EQ(qzs_numparse(nullptr, &value, 0, 0), 0);
  EXPECT_EQ(qzs_numparse("5", nullptr, 0, 0), 0);
  EXPECT_EQ(qzs_numparse64(nullptr, &wide, 0, 0), 0);
  EXPECT_EQ(qzs_numparsedbl(nullptr, &real), 0);
  EXPECT_EQ(qzs_numparsedbl("5", nullptr), 0);
}

struct DoubleCase {
  const char* text;
  bool ok;
  double value;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumParse, Double) {
  const DoubleCase cases[] = {
      {"2.5", true, 2.5},
      {"-2.5", true, -2.5},
      {"+.5", true, 0.5},
      {"5.", true, 5.0},
      {"0.1", true, 0.1},
      {"1e3", true, 1000.0},
      {"1E-3", true, 0.001},
      {"2.5e+2", true, 250.0},
      {"  3.25\t", true, 3.25},
      {"42", true, 42.0},
      {"007.50", true, 7.5},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"4e-320", true, 4e-320},  // subnormal
      {"1e-400", true, 0.0},     // too small: the nearest value
      {"0.000000000000000000000000000000000000000000000000000000000001e-300", true, 0.0},
      {"0e999999999999", true, 0.0},
      {"inf", true, kInf},
      {"-Infinity", true, -kInf},
      {"+INF", true, kInf},
      {"1e309", false, 0},
      {"123456789e301", false, 0},
      {"1e99999999999999999999", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {".", false, 0},
      {"-.", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.2.3", false, 0},
      {"2,5", false, 0},
      {"0x1p3", false, 0},
      {"nan(1)", false, 0},
      {"infinit", false, 0},
      {"infinityy", false, 0},
      {"--1", false, 0},
      {"1 e3", false, 0},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 99;
    EXPECT_EQ(qzs_numparsedbl(c.text, &value) > 0, c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 99);
  }
}

// Long mantissas with four-digit exponents: whether the value is too large or too small
// follows from the leading digit's position and the whole exponent together.
TEST(NumParse, DoubleLongMantissaWithLargeExponent) {
  const std::string tooLarge = "0." + std::string(1999, '0') + "1e2400";  // 1e400
  const std::string tooSmall = "1" + std::string(2000, '0') + "e-2400";   // 1e-400
  const std::string large = "0." + std::string(1999, '0') + "1e2300";     // 1e300
  double value = 99;
  EXPECT_EQ(qzs_numparsedbl(tooLarge.c_str(), &value), 0);
  EXPECT_EQ(value, 99);
  ASSERT_GT(qzs_numparsedbl(tooSmall.c_str(), &value), 0);
  EXPECT_EQ(value, 0.0);
  ASSERT_GT(qzs_numparsedbl(large.c_str(), &value), 0);
  EXPECT_EQ(value, 1e300);
}

TEST(NumParse, DoubleSignsOfZeroAndNan) {
  double value = 0;
  ASSERT_GT(qzs_numparsedbl("-0", &value), 0);
  EXPECT_TRUE(std::signbit(value));
  ASSERT_GT(qzs_numparsedbl("-1e-400", &value), 0);
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(std::signbit(value));
  ASSERT_GT(qzs_numparsedbl(" NaN ", &value), 0);
  EXPECT_TRUE(std::isnan(value));
  ASSERT_GT(qzs_numparsedbl("-nan", &value), 0);
  EXPECT_TRUE(std::isnan(value));
}

// Switches the whole C locale for one test and restores it afterwards.
class GermanLocale : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(GermanLocale, DecimalPointStaysAPoint) {
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  double value = 0;
  ASSERT_GT(qzs_numparsedbl("2.5", &value), 0);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(qzs_numparsedbl("2,5", &value), 0);
  std::int64_t wide = 0;
  EXPECT_EQ(qzs_numparse64("1.000", &wide, 0, 0), 0);
}

}  // namespace
