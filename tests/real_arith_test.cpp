// QzbReal arithmetic: where the truncated bit lands, error against truncation, the operators,
// comparison with null, and the rounding operations with their own rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "library_fixture.h"
#include "qzbase/real.h"
#include "real_test_support.h"

namespace {

class RealArithmeticTest : public LibraryTest {};

const std::string third = "0." + std::string(52, '3');

TEST_F(RealArithmeticTest, ExactSumHasNoTruncationOrError) {
  QzbReal a = real("0.1");
  bool error = true;
  const QzbReal sum = a.add(real("0.2"), &error);
  EXPECT_EQ(exact(sum), "0.3");
  EXPECT_FALSE(error);
  EXPECT_FALSE(a.truncated());
  EXPECT_FALSE(sum.truncated());
}

TEST_F(RealArithmeticTest, RoundingSetsTheReceiversBit) {
  QzbReal one = real("1");
  bool error = true;
  const QzbReal q = one.divide(real("3"), &error);
  EXPECT_EQ(rendered(q), third);
  EXPECT_TRUE(one.truncated());
  EXPECT_FALSE(q.truncated());
  EXPECT_FALSE(error);

  // The next call clears the bit first.
  one.add(real("1"), &error);
  EXPECT_FALSE(one.truncated());

  // 1E+60 + 1 needs 61 digits.
  QzbReal big = real("1E+60");
  const QzbReal sum = big.add(real("1"), &error);
  EXPECT_TRUE(big.truncated());
  EXPECT_FALSE(error);
  EXPECT_EQ(exact(sum), "1.000000000000000000000000000000000000000000000000000E+60");

  // The plain operators report it on their left operand too.
  QzbReal two = real("2");
  const QzbReal root = two / real("7");
  EXPECT_TRUE(two.truncated());
  EXPECT_FALSE(root.truncated());
}

TEST_F(RealArithmeticTest, CompoundOperatorsLeaveTheBitClear) {
  QzbReal r = real("1");
  const QzbReal returned = r /= real("3");
  EXPECT_EQ(rendered(r), third);
  EXPECT_FALSE(r.truncated());
  EXPECT_EQ(rendered(returned), third);

  r = real("10");
  r += real("2.5");
  r -= real("0.5");
  r *= real("3");
  EXPECT_EQ(exact(r), "36.0");
  r += 0.1;
  r -= 1.0;
  r *= 2.0;
  r /= 4.0;
  EXPECT_EQ(exact(r), "17.55");
}

TEST_F(RealArithmeticTest, CopiesCarryValueAndStatus) {
  QzbReal rounded = real("1");
  rounded.divide(real("3"), nullptr);
  ASSERT_TRUE(rounded.truncated());
  const std::uint32_t conditions = rounded.conditions();

  QzbReal copy(rounded);
  QzbReal assigned = real("7");
  assigned = rounded;
  QzbReal moved(std::move(copy));
  QzbReal moveAssigned = real("7");
  moveAssigned = std::move(assigned);
  QzbReal& self = moved;
  moved = self;
  for (const QzbReal* r : {&moved, &moveAssigned}) {
    EXPECT_EQ(exact(*r), "1");
    EXPECT_TRUE(r->truncated());
    EXPECT_EQ(r->conditions(), conditions);
  }
  // A running sum assigned to its own operand.
  QzbReal sum = real("0");
  for (const char* x : {"0.1", "0.25", "-1.05"}) sum = sum.add(real(x), nullptr);
  EXPECT_EQ(exact(sum), "-0.70");
}

TEST_F(RealArithmeticTest, FailuresAreErrorsAndKeepTheResult) {
  struct Case {
    const char* a;
    char op;
    const char* b;
    const char* result;
    bool error;
    bool truncated;
  } cases[] = {
      {"1", '/', "0", "Infinity", true, false},
      {"-1", '/', "0", "-Infinity", true, false},
      {"0", '/', "0", "NaN", true, false},
      {"Infinity", '-', "Infinity", "NaN", true, false},
      {"Infinity", '*', "0", "NaN", true, false},
      // Overflow comes with Inexact: truncated, not an error.
      {"9E+98304", '*', "10", "Infinity", false, true},
      // Any other condition is an error, also for an exact result: a rounding that dropped
      // only zeros, a clamped exponent, an exact subnormal result.
      {"1E+60", '+', "0", "1.000000000000000000000000000000000000000000000000000E+60", true, false},
      {"-5E+100", '+', "0", "-5.000000000000000000000000000000000000000000000000000E+100", true,
       false},
      {"1E+98253", '*', "1E+10", "1.0000000000E+98263", true, false},
      {"1E-98354", '+', "1E-98354", "2E-98354", true, false},
      {"1E-98303", '-', "1E-98304", "9E-98304", true, false},
      // A null operand gives null quietly.
      {"NaN", '+', "1", "NaN", false, false},
  };
  for (const Case& c : cases) {
    QzbReal a = real(c.a);
    const QzbReal b = real(c.b);
    bool error = !c.error;
    QzbReal result;
    switch (c.op) {
      case '+':
        result = a.add(b, &error);
        break;
      case '-':
        result = a.subtract(b, &error);
        break;
      case '*':
        result = a.multiply(b, &error);
        break;
      default:
        result = a.divide(b, &error);
    }
    EXPECT_EQ(exact(result), c.result) << c.a << c.op << c.b;
    EXPECT_EQ(error, c.error) << c.a << c.op << c.b;
    EXPECT_EQ(a.truncated(), c.truncated) << c.a << c.op << c.b;
  }
  QzbReal one = real("1");
  EXPECT_EQ(exact(one.divide(real("0"), nullptr)), "Infinity") << "null error pointer";
}

TEST_F(RealArithmeticTest, ConditionsExplainTheOutcome) {
  constexpr std::uint32_t overflow = QzbReal::conditionOverflow;
  constexpr std::uint32_t underflow = QzbReal::conditionUnderflow;
  constexpr std::uint32_t rounded = QzbReal::conditionRounded;
  constexpr std::uint32_t inexact = QzbReal::conditionInexact;
  constexpr std::uint32_t clamped = QzbReal::conditionClamped;
  constexpr std::uint32_t subnormal = QzbReal::conditionSubnormal;
  struct Case {
    const char* a;
    char op;
    const char* b;
    std::uint32_t conditions;  // on the receiver
  } cases[] = {
      {"0.1", '+', "0.2", 0},
      {"1E+60", '+', "0", rounded},
      {"1", '/', "3", inexact | rounded},
      {"9E+98304", '*', "10", overflow | inexact | rounded},
      {"1", '/', "0", QzbReal::conditionDivisionByZero},
      {"0", '/', "0", QzbReal::conditionInvalid},
      {"1E-98354", '*', "0.1", underflow | subnormal | inexact | rounded | clamped},
      {"1E+98253", '*', "1E+10", clamped},
      {"1E-98354", '+', "1E-98354", subnormal},
      {"1E-98303", '/', "3", underflow | subnormal | inexact | rounded},
  };
  for (const Case& c : cases) {
    QzbReal a = real(c.a);
    const QzbReal b = real(c.b);
    const QzbReal result = c.op == '+'   ? a.add(b, nullptr)
                           : c.op == '*' ? a.multiply(b, nullptr)
                                         : a.divide(b, nullptr);
    EXPECT_EQ(a.conditions(), c.conditions) << c.a << c.op << c.b;
    EXPECT_EQ(result.conditions(), 0u) << c.a << c.op << c.b;
  }
  // Text, and the operations that report on their result.
  EXPECT_EQ(real("1E98400").conditions(), overflow | inexact | rounded);
  EXPECT_EQ(real("  12.50").conditions(), 0u);
  EXPECT_EQ(real("2").sqrt(nullptr).conditions(), inexact | rounded);
  EXPECT_EQ(real("-4").sqrt(nullptr).conditions(), QzbReal::conditionInvalid);
  EXPECT_EQ(real("7").modulo(real("0")).conditions(), QzbReal::conditionInvalid);
  EXPECT_EQ(real("2.345").round(2).conditions(), inexact | rounded);
  EXPECT_EQ(real("1").round(INT32_MIN).conditions(), QzbReal::conditionInvalid);
  // A compound operator takes the result's status: no conditions.
  QzbReal r = real("1");
  r /= real("3");
  EXPECT_EQ(r.conditions(), 0u);
  // The next assignment clears them.
  QzbReal s = real("1E98400");
  s.assign(int64{5});
  EXPECT_EQ(s.conditions(), 0u);
}

TEST_F(RealArithmeticTest, OperatorsWithDoubles) {
  QzbReal r = real("3");
  EXPECT_EQ(exact(r + 0.1), "3.1");
  EXPECT_EQ(exact(r - 0.5), "2.5");
  EXPECT_EQ(exact(r * 2.5), "7.5");
  EXPECT_EQ(exact(r / 4.0), "0.75");
  EXPECT_TRUE(r > 2.5);
  EXPECT_TRUE(r >= 3.0);
  EXPECT_TRUE(r == 3.0);
  EXPECT_FALSE(r != 3.0);
  EXPECT_TRUE(r < 3.5);
  EXPECT_TRUE(r <= 3.0);
  EXPECT_TRUE(QzbReal() > 2.5) << "null compares greater";
  EXPECT_TRUE(QzbReal() != 2.5);
  EXPECT_FALSE(QzbReal() < 2.5);
  EXPECT_TRUE(real("0.1") == 0.1) << "0.1 is one tenth";
}

TEST_F(RealArithmeticTest, OperatorsWithIntegersAreExact) {
  // Plain int literals pick the int overloads: no ambiguity, no detour through double.
  QzbReal r(5);
  EXPECT_EQ(exact(r), "5");
  EXPECT_TRUE(r == 5);
  EXPECT_TRUE(r != 4);
  EXPECT_TRUE(r < 6 && r <= 5 && r > 4 && r >= 5);
  EXPECT_EQ(exact(r + 5), "10");
  EXPECT_EQ(exact(r - 7), "-2");
  EXPECT_EQ(exact(r * -3), "-15");
  EXPECT_EQ(exact(r / 4), "1.25");
  r = 7;
  EXPECT_EQ(exact(r), "7");
  r += 1;
  r *= 3;
  r -= 4;
  r /= 5;
  EXPECT_EQ(exact(r), "4");
  EXPECT_TRUE(QzbReal() != 5) << "null is never equal";
  EXPECT_TRUE(QzbReal() > 5) << "null compares greater";

  // 2^53 + 1 has no double: the int64 forms keep every digit.
  const int64 big = (int64{1} << 53) + 1;
  QzbReal b(big);
  EXPECT_EQ(exact(b), "9007199254740993");
  EXPECT_TRUE(b == big);
  EXPECT_FALSE(b == big - 1);
  EXPECT_TRUE(b != big - 1);
  EXPECT_TRUE(b > big - 1 && b >= big && b < big + 1 && b <= big);
  EXPECT_EQ(exact(b + big), "18014398509481986");
  EXPECT_EQ(exact(b - big), "0");
  EXPECT_EQ(exact(b * big), "81129638414606699710187514626049");
  EXPECT_EQ(exact(b / int64{3}), "3002399751580331");
  b = INT64_MIN;
  EXPECT_EQ(exact(b), "-9223372036854775808");
  EXPECT_TRUE(b == INT64_MIN);
  b += INT64_MAX;
  EXPECT_EQ(exact(b), "-1");
  b = big;
  b *= big;
  b -= big;
  b /= big;
  EXPECT_EQ(exact(b), "9007199254740992");
  QzbReal assigned;
  assigned.assign(12);
  EXPECT_EQ(exact(assigned), "12");
}

TEST_F(RealArithmeticTest, ComparisonsAndNull) {
  const QzbReal null;
  const QzbReal five = real("5");
  EXPECT_EQ(null.compare(null), 1);
  EXPECT_EQ(null.compare(five), 1);
  EXPECT_EQ(five.compare(null), 1);
  EXPECT_FALSE(null == null);
  EXPECT_TRUE(null != null);
  EXPECT_FALSE(null < five);
  EXPECT_FALSE(five < null);
  EXPECT_TRUE(five > null);
  EXPECT_TRUE(null > five);

  EXPECT_EQ(real("1.50").compare(real("1.5")), 0);
  EXPECT_EQ(real("-0").compare(real("0")), 0);
  EXPECT_EQ(real("-7").compare(real("2")), -1);
  EXPECT_EQ(real("Infinity").compare(real("1E+98000")), 1);
  EXPECT_TRUE(real("1.5") == real("1.50"));
  EXPECT_TRUE(real("1") < real("1.000000000000000000000000000000000000000000000000001"));
  EXPECT_TRUE(real("2") <= real("2"));
  EXPECT_TRUE(real("2") >= real("-2"));
}

TEST_F(RealArithmeticTest, SignOperations) {
  EXPECT_EQ(exact(real("2.50").negative()), "-2.5");
  EXPECT_EQ(exact(real("-3").negative()), "3");
  EXPECT_TRUE(QzbReal().negative().isNull());
  EXPECT_EQ(exact(real("-3.25").absolute()), "3.25");
  EXPECT_TRUE(QzbReal().absolute().isNull());
}

TEST_F(RealArithmeticTest, FloorCeilingRound) {
  struct Case {
    const char* value;
    const char* floor;
    const char* ceiling;
  } cases[] = {
      {"2.5", "2", "3"},  {"-2.5", "-2", "-2"}, {"-0.5", "-0", "-0"},        {"7", "7", "7"},
      {"-7", "-7", "-7"}, {"0.999", "0", "1"},  {"1E+60", "1E+60", "1E+60"}, {"NaN", "NaN", "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exact(real(c.value).floor()), c.floor) << c.value;
    EXPECT_EQ(exact(real(c.value).ceiling()), c.ceiling) << c.value;
  }
  EXPECT_EQ(rendered(real("-0.5").floor()), "0");

  struct RoundCase {
    const char* value;
    int places;
    const char* result;
  } rounds[] = {
      {"2.5", 0, "2.5"},      {"2.25", 1, "2.3"},      {"-2.25", 1, "-2.3"}, {"2.345", 2, "2.35"},
      {"-2.345", 2, "-2.35"}, {"1250", -2, "1.3E+3"},  {"2.3", 3, "2.300"},  {"0.004", 2, "0.00"},
      {"1E+60", 10, "NaN"},   {"1", 98400, "NaN"},     {"1", -98400, "NaN"}, {"Infinity", 2, "NaN"},
      {"NaN", 2, "NaN"},      {"1", INT32_MIN, "NaN"},
  };
  for (const RoundCase& c : rounds)
    EXPECT_EQ(exact(real(c.value).round(c.places)), c.result) << c.value << " " << c.places;
  EXPECT_EQ(rendered(real("1250").round(-2)), "1300");
}

TEST_F(RealArithmeticTest, ModuloTowardsTheNearestMultiple) {
  struct Case {
    const char* a;
    const char* b;
    const char* result;
  } cases[] = {
      {"7", "4", "-1"},
      {"5", "4", "1"},
      {"6", "4", "-2"},
      {"10", "4", "2"},
      {"-7", "4", "1"},
      {"7.5", "2", "-0.5"},
      {"NaN", "4", "NaN"},
      {"Infinity", "4", "NaN"},
      {"1E-98303", "3", "1E-98303"},
      // Any condition gives null: a zero divisor, a quotient beyond 52 digits, and also an
      // exact subnormal remainder.
      {"7", "0", "NaN"},
      {"1E+60", "7", "NaN"},
      {"1E-98354", "3", "NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exact(real(c.a).modulo(real(c.b))), c.result) << c.a << " mod " << c.b;
}

TEST_F(RealArithmeticTest, SquareRoot) {
  bool error = true;
  const QzbReal root = real("2").sqrt(&error);
  EXPECT_FALSE(error);
  EXPECT_TRUE(root.truncated()) << "sqrt sets the bit on its result";
  EXPECT_EQ(exact(root), "1.414213562373095048801688724209698078569671875376948");

  const QzbReal four = real("4");
  const QzbReal two = four.sqrt(&error);
  EXPECT_EQ(exact(two), "2");
  EXPECT_FALSE(two.truncated());
  EXPECT_FALSE(four.truncated());

  EXPECT_TRUE(real("-4").sqrt(&error).isNull());
  EXPECT_TRUE(error);
  error = false;
  EXPECT_TRUE(QzbReal().sqrt(&error).isNull());
  EXPECT_TRUE(error);
  EXPECT_EQ(exact(real("-0").sqrt(&error)), "-0");
  EXPECT_FALSE(error);
  EXPECT_EQ(exact(real("Infinity").sqrt(nullptr)), "Infinity");
}

}  // namespace
