#include "qzbase/variant.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "src/values/variant_internal.h"
#include "test_support.h"

namespace {

using VariantTest = LibraryTest;

// 1989-02-03 19:05:06 as a serial number.
const QzbDate referenceDate(1989, 2, 3, 19, 5, 6);

std::string outcome(const std::string& value, bool error) {
  return error ? "error" : value;
}

std::string numberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Every conversion of a variant, as text: "error" where the conversion reported one.
struct Conversions {
  std::string asBool, asInt, asInt64, asDouble, asReal, asDate, asString;
};

Conversions convert(const QzbDatavar& v) {
  Conversions c;
  bool error = true;
  const bool b = v.asBool(&error);
  c.asBool = outcome(b ? "true" : "false", error);
  error = true;
  const int i = v.asInt(&error);
  c.asInt = outcome(std::to_string(i), error);
  error = true;
  const int64 l = v.asInt64(&error);
  c.asInt64 = outcome(std::to_string(l), error);
  error = true;
  const double d = v.asDouble(&error);
  c.asDouble = outcome(numberText(d), error);
  bool floatError = true;
  EXPECT_EQ(v.asFloat(&floatError), static_cast<float>(d));
  EXPECT_EQ(floatError, error);
  error = true;
  const QzbReal r = v.asReal(&error);
  c.asReal = outcome(textOf(r.asString()), error);
  c.asDate = textOf(v.asDate().asString(true));
  c.asString = textOf(v.asString());
  return c;
}

QzbDatavar variantOf(const char* text) {
  QzbDatavar v;
  v.assign(text);
  return v;
}

QzbDatavar realOf(const char* text) {
  QzbReal r;
  r.assign(text);
  QzbDatavar v;
  v.assign(r);
  return v;
}

template <typename T>
QzbDatavar valueOf(T value) {
  QzbDatavar v;
  v.assign(value);
  return v;
}

QzbDatavar rawOf(qzbType type, const void* raw, unsigned int size) {
  QzbDatavar v;
  v.assign(type, raw, size);
  return v;
}

TEST_F(VariantTest, TypeNames) {
  const char* const names[] = {"Unknown", "Boolean", "Integer", "Real", "String", "Date"};
  for (int type = 0; type <= 5; ++type)
    EXPECT_STREQ(qzbTypeToString(static_cast<qzbType>(type)), names[type]);
  EXPECT_STREQ(qzbTypeToString(static_cast<qzbType>(6)), "");
  EXPECT_STREQ(qzbTypeToString(static_cast<qzbType>(-1)), "");

  struct Case {
    const char* text;
    qzbType type;
    int order;
  };
  const Case cases[] = {
      {"Unknown", qzbTypeUnknown, 0}, {"boolean", qzbTypeBoolean, 0},
      {"INTEGER", qzbTypeInteger, 0}, {"Real", qzbTypeReal, 0},
      {"string", qzbTypeString, 0},   {"date", qzbTypeDate, 0},
      {"Date (MDY)", qzbTypeDate, 0}, {"date (dmy)", qzbTypeDate, 1},
      {"DATE (YMD)", qzbTypeDate, 2}, {"Date(YMD)", qzbTypeUnknown, 0},
      {"Real ", qzbTypeUnknown, 0},   {"", qzbTypeUnknown, 0},
      {nullptr, qzbTypeUnknown, 0},
  };
  for (const Case& c : cases) {
    int order = 7;
    EXPECT_EQ(qzbTypeFromString(c.text, &order), c.type) << (c.text ? c.text : "null");
    EXPECT_EQ(order, c.order) << (c.text ? c.text : "null");
    EXPECT_EQ(qzbTypeFromString(c.text), c.type);
  }
}

TEST_F(VariantTest, NullStates) {
  const QzbDatavar none;
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(none.type(), qzbTypeUnknown);
  EXPECT_EQ(none.length(), -1);
  unsigned int size = 9;
  EXPECT_EQ(none.getRaw(&size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(none.getRaw(nullptr), nullptr);

  // Null values of the other types leave the variant without an instance.
  QzbDatavar v = valueOf(7);
  v.assign(QzbReal());
  EXPECT_EQ(QzbDatavarAccess::instance(v), nullptr);
  v.assign(7);
  v.assign(QzbDate());
  EXPECT_EQ(QzbDatavarAccess::instance(v), nullptr);
  v.assign(7);
  v.assign(QzbString());
  EXPECT_EQ(QzbDatavarAccess::instance(v), nullptr);
  v.assign(7);
  v.assign(static_cast<const char*>(nullptr));
  EXPECT_EQ(QzbDatavarAccess::instance(v), nullptr);
  v.assign(7);
  v.setNull();
  EXPECT_TRUE(v.isNull());

  // A Real holding the null value keeps its instance but reads as null.
  v.assign(0.0 / 0.0);
  EXPECT_EQ(v.type(), qzbTypeReal);
  EXPECT_TRUE(v.isNull());
}

TEST_F(VariantTest, AssignmentsStoreTheirType) {
  struct Case {
    QzbDatavar value;
    qzbType type;
    int length;
    const char* text;
  };
  QzbString borrowed("h\xC3\xA9llo", true);
  const Case cases[] = {
      {valueOf(true), qzbTypeBoolean, -1, "true"},
      {valueOf(7), qzbTypeInteger, -1, "7"},
      {valueOf(-1), qzbTypeInteger, -1, "-1"},
      {valueOf(int64{-9223372036854775807 - 1}), qzbTypeInteger, -1, "-9223372036854775808"},
      {valueOf(1.5), qzbTypeReal, -1, "1.5"},
      {valueOf(0.1f), qzbTypeReal, -1, "0.10000000149011612"},
      {valueOf(QzbReal(int64{42})), qzbTypeReal, -1, "42"},
      {valueOf(referenceDate), qzbTypeDate, -1, "1989-02-03 19:05:06"},
      {valueOf(borrowed), qzbTypeString, 5, "h\xC3\xA9llo"},
      {valueOf("h\xC3\xA9llo"), qzbTypeString, 5, "h\xC3\xA9llo"},
      {valueOf(""), qzbTypeString, 0, ""},
  };
  qzbDateSetIsoFormat(true);
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.type(), c.type) << c.text;
    EXPECT_FALSE(c.value.isNull()) << c.text;
    EXPECT_EQ(c.value.length(), c.length) << c.text;
    EXPECT_EQ(textOf(c.value.asString()), c.text);
  }
  qzbDateSetIsoFormat(false);

  // assign(int) sign-extends to 64 bits.
  unsigned int size = 0;
  const QzbDatavar minusOne = valueOf(-1);
  int64 stored = 0;
  std::memcpy(&stored, minusOne.getRaw(&size), sizeof stored);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(stored, -1);
}

TEST_F(VariantTest, AssignsPartsOfTexts) {
  struct Case {
    const char* text;
    unsigned int limit;
    bool bytes;  // assignBytes, else assign(text, count)
    const char* expected;
    int length;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo", 2, false, "h\xC3\xA9", 2},
      {"h\xC3\xA9llo", 0, false, "", 0},
      {"h\xC3\xA9llo", 99, false, "h\xC3\xA9llo", 5},
      {"h\xC3\xA9llo", 2, true, "h", 1},  // the second character needs two bytes
      {"h\xC3\xA9llo", 3, true, "h\xC3\xA9", 2},
      {"h\xC3\xA9llo", 99, true, "h\xC3\xA9llo", 5},
      {"ab\xFF"
       "cd",
       99, true, "ab", 2},                // stops at a byte that is no character
      {"ab\xE2\x82", 99, true, "ab", 2},  // and at a cut sequence
      {"abc", 0, true, "", 0},
  };
  for (const Case& c : cases) {
    QzbDatavar v;
    if (c.bytes)
      v.assignBytes(c.text, c.limit);
    else
      v.assign(c.text, c.limit);
    EXPECT_EQ(v.type(), qzbTypeString) << c.expected;
    EXPECT_EQ(textOf(v.asString()), c.expected);
    EXPECT_EQ(v.length(), c.length) << c.expected;
    unsigned int size = 0;
    v.getRaw(&size);
    EXPECT_EQ(size, std::strlen(c.expected) + 1) << c.expected;
  }
}

// Every cell of the conversion table, one source value a row.
TEST_F(VariantTest, ConversionTable) {
  const double referenceSerial = referenceDate.asDouble();
  unsigned char typeZeroBytes[4] = {1, 2, 3, 4};
  const unsigned char trueByte = 2;
  struct Row {
    const char* name;
    QzbDatavar value;
    Conversions expected;
  };
  const Row rows[] = {
      {"no instance", QzbDatavar(), {"false", "0", "0", "0", "(null)", "(null)", "(null)"}},
      {"Boolean true", valueOf(true), {"true", "1", "1", "1", "1", "(null)", "true"}},
      {"Boolean false", valueOf(false), {"false", "0", "0", "0", "0", "(null)", "false"}},
      {"Boolean byte 2",
       rawOf(qzbTypeBoolean, &trueByte, 1),
       {"true", "1", "1", "1", "1", "(null)", "true"}},
      {"Integer 2^32 + 5",
       valueOf(int64{4294967301}),
       {"true", "5", "4294967301", "4294967301", "4294967301", "(null)", "4294967301"}},
      {"Integer -7", valueOf(-7), {"true", "-7", "-7", "-7", "-7", "(null)", "-7"}},
      {"Integer 0", valueOf(0), {"false", "0", "0", "0", "0", "(null)", "0"}},
      {"Real 2^32 + 5",
       realOf("4294967301"),
       {"true", "error", "4294967301", "4294967301", "4294967301", "(null)", "4294967301"}},
      {"Real -0.5",
       realOf("-0.5"),
       {"true", "-1", "-1", "-0.5", "-0.5", "1899-12-29 12:00:00", "-0.5"}},
      {"Real 0.5", realOf("0.5"), {"false", "0", "0", "0.5", "0.5", "1899-12-30 12:00:00", "0.5"}},
      {"Real 32542.5",
       realOf("32542.5"),
       {"true", "32542", "32542", "32542.5", "32542.5", "1989-02-03 12:00:00", "32542.5"}},
      {"Real beyond dates",
       realOf("1E+300"),
       {"error", "error", "error", "1.0000000000000001e+300", "1E+300", "(null)", "1E+300"}},
      {"Real null (raw of 4 bytes)",
       rawOf(qzbTypeReal, typeZeroBytes, 4),
       {"error", "error", "error", "error", "(null)", "(null)", "(null)"}},
      {"String Yes",
       variantOf("Yes"),
       {"true", "error", "error", "error", "error", "(null)", "Yes"}},
      {"String fAlSe",
       variantOf("fAlSe"),
       {"false", "error", "error", "error", "error", "(null)", "fAlSe"}},
      {"String no", variantOf("no"), {"false", "error", "error", "error", "error", "(null)", "no"}},
      {"String n", variantOf("n"), {"error", "error", "error", "error", "error", "(null)", "n"}},
      {"String 7abc",
       variantOf("7abc"),
       {"true", "error", "error", "error", "error", "(null)", "7abc"}},
      {"String 0x", variantOf("0x"), {"false", "error", "error", "error", "error", "(null)", "0x"}},
      {"String empty", variantOf(""), {"error", "error", "error", "error", "error", "(null)", ""}},
      {"String 42", variantOf(" 42 "), {"error", "42", "42", "42", "error", "(null)", " 42 "}},
      {"String 5000000000",
       variantOf("5000000000"),
       {"true", "error", "5000000000", "5000000000", "5000000000", "(null)", "5000000000"}},
      {"String -2.5e1",
       variantOf("-2.5e1"),
       {"error", "error", "error", "-25", "-25", "(null)", "-2.5e1"}},
      {"String date",
       variantOf("1989-02-03 19:05:06"),
       {"true", "error", "error", "error", "error", "1989-02-03 19:05:06", "1989-02-03 19:05:06"}},
      {"Date",
       valueOf(referenceDate),
       {"error", "32542", "32542", numberText(referenceSerial), "32542.795208333333",
        "1989-02-03 19:05:06", "1989-02-03 19:05:06"}},
      {"Date before 1899-12-30",
       valueOf(QzbDate(1899, 12, 29, 6, 0, 0)),
       {"error", "0", "0", "-0.75", "-0.75", "1899-12-29 06:00:00", "1899-12-29 06:00:00"}},
      {"type 0 (raw)",
       rawOf(qzbTypeUnknown, typeZeroBytes, 4),
       {"error", "error", "error", "error", "error", "(null)", "(null)"}},
      {"type 9 (raw)",
       rawOf(static_cast<qzbType>(9), typeZeroBytes, 4),
       {"error", "error", "error", "error", "error", "(null)", "(null)"}},
  };
  qzbDateSetIsoFormat(true);
  for (const Row& row : rows) {
    const Conversions got = convert(row.value);
    EXPECT_EQ(got.asBool, row.expected.asBool) << row.name;
    EXPECT_EQ(got.asInt, row.expected.asInt) << row.name;
    EXPECT_EQ(got.asInt64, row.expected.asInt64) << row.name;
    EXPECT_EQ(got.asDouble, row.expected.asDouble) << row.name;
    EXPECT_EQ(got.asReal, row.expected.asReal) << row.name;
    EXPECT_EQ(got.asDate, row.expected.asDate) << row.name;
    EXPECT_EQ(got.asString, row.expected.asString) << row.name;
  }
  qzbDateSetIsoFormat(false);
  // The error flags may be null.
  const QzbDatavar text = variantOf("n");
  EXPECT_FALSE(text.asBool(nullptr));
  EXPECT_EQ(text.asInt(nullptr), 0);
  EXPECT_EQ(text.asInt64(nullptr), 0);
  EXPECT_EQ(text.asDouble(nullptr), 0.0);
  EXPECT_TRUE(text.asReal(nullptr).isNull());
}

TEST_F(VariantTest, DatesRenderByTheIsoSwitch) {
  const QzbDatavar date = valueOf(referenceDate);
  qzbDateSetIsoFormat(false);
  EXPECT_EQ(textOf(date.asString()), textOf(referenceDate.asString(false)));
  qzbDateSetIsoFormat(true);
  EXPECT_EQ(textOf(date.asString()), "1989-02-03 19:05:06");
  qzbDateSetIsoFormat(false);
}

// A raw date may hold any eight bytes; numbers without an integer value are errors.
TEST_F(VariantTest, RawDatesOutsideTheIntegersAreErrors) {
  for (const double serial : {1e300, -1e300, 0.0 / 0.0, 1.0 / 0.0, 2147483648.0}) {
    const QzbDatavar v = rawOf(qzbTypeDate, &serial, 8);
    bool error = false;
    EXPECT_EQ(v.asInt(&error), 0) << serial;
    EXPECT_TRUE(error) << serial;
    const bool fitsInt64 = serial == 2147483648.0;
    EXPECT_EQ(v.asInt64(&error), fitsInt64 ? 2147483648 : 0) << serial;
    EXPECT_EQ(error, !fitsInt64) << serial;
    EXPECT_TRUE(v.asDate().isNull()) << serial;
    EXPECT_TRUE(v.asString().isNull()) << serial;
  }
  const double lowest = -2147483648.9;
  bool error = true;
  EXPECT_EQ(rawOf(qzbTypeDate, &lowest, 8).asInt(&error), -2147483647 - 1);
  EXPECT_FALSE(error);
}

TEST_F(VariantTest, RawRoundTripsOfEveryType) {
  const QzbDatavar values[] = {valueOf(true),           valueOf(false),  valueOf(-123456789012),
                               realOf("-1.25E-300"),    realOf("12.50"), valueOf(referenceDate),
                               valueOf("h\xC3\xA9llo"), valueOf("")};
  for (const QzbDatavar& v : values) {
    unsigned int size = 0;
    const void* raw = v.getRaw(&size);
    ASSERT_NE(raw, nullptr);
    const unsigned int fixed = QzbDatavar::getRawSizeReq(v.type());
    if (v.type() != qzbTypeString) {
      EXPECT_EQ(size, fixed);
    }
    const QzbDatavar back = rawOf(v.type(), raw, size);
    EXPECT_EQ(back.type(), v.type());
    EXPECT_EQ(back.compare(v), 0) << textOf(v.asString());
    EXPECT_EQ(back.length(), v.length());
    unsigned int backSize = 0;
    const void* backRaw = back.getRaw(&backSize);
    ASSERT_EQ(backSize, size);
    EXPECT_EQ(std::memcmp(backRaw, raw, size), 0) << textOf(v.asString());
    // Into a variant that held something else.
    QzbDatavar reused = valueOf("something longer than eight bytes");
    reused.assign(v.type(), raw, size);
    EXPECT_EQ(reused.compare(v), 0);
  }
  EXPECT_EQ(QzbDatavar::getRawSizeReq(qzbTypeString), 0u);
  EXPECT_EQ(QzbDatavar::getRawSizeReq(qzbTypeUnknown), 0u);

  // A Real in the other byte order, and from bytes that are not 8-byte aligned.
  const QzbDatavar real = realOf("-1.25E-300");
  unsigned char swapped[24];
  const unsigned char* bytes = static_cast<const unsigned char*>(real.getRaw(nullptr));
  for (int i = 0; i < 24; ++i) swapped[i] = bytes[23 - i];
  QzbDatavar fromSwapped;
  fromSwapped.assign(qzbTypeReal, swapped, 24, true);
  EXPECT_EQ(fromSwapped.compare(real), 0);
  alignas(8) unsigned char unaligned[25];
  std::memcpy(unaligned + 1, bytes, 24);
  EXPECT_EQ(rawOf(qzbTypeReal, unaligned + 1, 24).compare(real), 0);
  // A variant may be assigned its own raw form.
  QzbDatavar self = real;
  self.assign(qzbTypeReal, self.getRaw(nullptr), 24);
  EXPECT_EQ(self.compare(real), 0);
  QzbDatavar text = valueOf("abcdef");
  text.assign(qzbTypeString, text.getRaw(nullptr), 7);
  EXPECT_EQ(textOf(text.asString()), "abcdef");
  text.assign(static_cast<const char*>(text.getRaw(nullptr)) + 2, 2u);
  EXPECT_EQ(textOf(text.asString()), "cd");
}

TEST_F(VariantTest, RawFormsOfTheWrongSize) {
  const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // A Real needs 24 bytes; other sizes read as null.
  const QzbDatavar real = rawOf(qzbTypeReal, bytes, 16);
  EXPECT_EQ(real.type(), qzbTypeReal);
  EXPECT_TRUE(real.isNull());
  // A fixed-size type keeps zero bytes.
  const QzbDatavar integer = rawOf(qzbTypeInteger, bytes, 4);
  EXPECT_EQ(integer.type(), qzbTypeInteger);
  EXPECT_EQ(integer.asInt64(nullptr), 0);
  const QzbDatavar boolean = rawOf(qzbTypeBoolean, bytes, 2);
  EXPECT_FALSE(boolean.asBool(nullptr));
  // Null raw or size 0: null.
  EXPECT_TRUE(rawOf(qzbTypeInteger, nullptr, 8).isNull());
  EXPECT_TRUE(rawOf(qzbTypeInteger, bytes, 0).isNull());
  EXPECT_EQ(QzbDatavarAccess::instance(rawOf(qzbTypeInteger, bytes, 0)), nullptr);
  // A String's bytes without a terminator still end: the variant adds one behind them.
  const char letters[3] = {'a', 'b', 'c'};
  const QzbDatavar text = rawOf(qzbTypeString, letters, 3);
  EXPECT_EQ(textOf(text.asString()), "abc");
  EXPECT_EQ(text.length(), 3);
  // ... and a zero inside them ends the text there.
  const QzbDatavar cut = rawOf(qzbTypeString, "ab\0cd", 6);
  EXPECT_EQ(textOf(cut.asString()), "ab");
  EXPECT_EQ(cut.length(), 2);
  EXPECT_EQ(cut.compare(valueOf("ab")), 0);
}

TEST_F(VariantTest, SetTypeConvertsInPlace) {
  struct Case {
    const char* name;
    QzbDatavar value;
    qzbType type;
    bool result;
    qzbType resultType;  // 0: the variant is null afterwards
    const char* text;
  };
  const Case cases[] = {
      {"Real 2.50 to String", realOf("2.50"), qzbTypeString, true, qzbTypeString, "2.5"},
      {"String maybe to Boolean", variantOf("maybe"), qzbTypeBoolean, false, qzbTypeBoolean,
       "false"},
      {"String 12 to Integer", variantOf("12"), qzbTypeInteger, true, qzbTypeInteger, "12"},
      {"String x to Real", variantOf("x"), qzbTypeReal, false, qzbTypeUnknown, "(null)"},
      {"Integer to Date", valueOf(5), qzbTypeDate, true, qzbTypeUnknown, "(null)"},
      {"Integer to Real", valueOf(5), qzbTypeReal, true, qzbTypeReal, "5"},
      {"Boolean to Integer", valueOf(true), qzbTypeInteger, true, qzbTypeInteger, "1"},
      {"Date to Integer", valueOf(referenceDate), qzbTypeInteger, true, qzbTypeInteger, "32542"},
      {"Date to Boolean", valueOf(referenceDate), qzbTypeBoolean, false, qzbTypeBoolean, "false"},
      {"same type", valueOf(5), qzbTypeInteger, true, qzbTypeInteger, "5"},
      {"type 0", valueOf(5), qzbTypeUnknown, false, qzbTypeInteger, "5"},
      {"type 6", valueOf(5), static_cast<qzbType>(6), false, qzbTypeInteger, "5"},
      {"no instance", QzbDatavar(), qzbTypeString, false, qzbTypeUnknown, "(null)"},
  };
  for (const Case& c : cases) {
    QzbDatavar v = c.value;
    EXPECT_EQ(v.setType(c.type), c.result) << c.name;
    EXPECT_EQ(v.type(), c.resultType) << c.name;
    EXPECT_EQ(textOf(v.asString()), c.text) << c.name;
  }
}

TEST_F(VariantTest, TruncateKeepsWholeCharacters) {
  struct Case {
    const char* text;
    int chars;
    int bytes;
    const char* expected;
    int length;
  };
  const Case cases[] = {
      {"abcdef", 10, 2, "ab", 2},
      {"abcdef", 3, -1, "abc", 3},
      {"abcdef", 6, -1, "abcdef", 6},
      {"abcdef", 6, 6, "abcdef", 6},
      {"abcdef", 0, -1, "", 0},
      {"abcdef", 4, 2, "ab", 2},
      {"a\xC3\xA9"
       "b",
       10, 2, "a", 1},  // the second character does not fit whole
      {"a\xC3\xA9"
       "b",
       2, -1, "a\xC3\xA9", 2},
      {"abc", 2, -7, "ab", 2},  // any negative byte count sets no byte limit
  };
  for (const Case& c : cases) {
    QzbDatavar v = variantOf(c.text);
    const QzbDatavar shared = v;
    v.truncate(c.chars, c.bytes);
    EXPECT_EQ(textOf(v.asString()), c.expected) << c.text << " " << c.chars << " " << c.bytes;
    EXPECT_EQ(v.length(), c.length) << c.text << " " << c.chars << " " << c.bytes;
    unsigned int size = 0;
    v.getRaw(&size);
    EXPECT_EQ(size, std::strlen(c.expected) + 1) << c.text << " " << c.chars << " " << c.bytes;
    EXPECT_EQ(textOf(shared.asString()), c.text) << "the copy keeps its text";
  }
  // Only Strings are cut.
  QzbDatavar number = valueOf(123456);
  number.truncate(2, 2);
  EXPECT_EQ(number.asInt64(nullptr), 123456);
  QzbDatavar none;
  none.truncate(1, 1);
  EXPECT_TRUE(none.isNull());
}

TEST_F(VariantTest, CompareOrdersWithinOneType) {
  struct Case {
    QzbDatavar a;
    QzbDatavar b;
    int expected;
  };
  const Case cases[] = {
      {QzbDatavar(), QzbDatavar(), 0},
      {QzbDatavar(), valueOf(1), -1},
      {valueOf(1), QzbDatavar(), 1},
      {valueOf(1), variantOf("1"), -1},
      {variantOf("1"), valueOf(1), -1},
      {valueOf(false), valueOf(true), -1},
      {valueOf(true), valueOf(false), 1},
      {valueOf(true), valueOf(true), 0},
      {valueOf(-5), valueOf(3), -1},
      {valueOf(int64{1} << 40), valueOf(1), 1},
      {valueOf(7), valueOf(7), 0},
      {realOf("2.50"), realOf("2.5"), 0},
      {realOf("-1"), realOf("0.5"), -1},
      {variantOf("B"), variantOf("a"), -1},
      {variantOf("\xC3\xA9"), variantOf("z"), 1},  // unsigned bytes
      {variantOf("ab"), variantOf("abc"), -1},
      {variantOf(""), variantOf(""), 0},
      {valueOf(referenceDate), valueOf(QzbDate(1989, 2, 3, 19, 5, 7)), -1},
      {valueOf(referenceDate), valueOf(referenceDate), 0},
      {valueOf(QzbDate(2000, 1, 1, 0, 0, 0)), valueOf(referenceDate), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.compare(c.b), c.expected)
        << textOf(c.a.asString()) << " vs " << textOf(c.b.asString());
    EXPECT_EQ(QzbDatavarLess()(c.a, c.b), c.expected < 0);
  }
  std::set<QzbDatavar, QzbDatavarLess> ordered;
  for (int value : {5, -2, 9, 5, 0}) ordered.insert(valueOf(value));
  std::vector<int64> values;
  for (const QzbDatavar& v : ordered) values.push_back(v.asInt64(nullptr));
  EXPECT_EQ(values, (std::vector<int64>{-2, 0, 5, 9}));
}

TEST_F(VariantTest, CopiesShareUntilChanged) {
  QzbDatavar original = variantOf("shared text");
  QzbDatavar copy = original;
  EXPECT_EQ(QzbDatavarAccess::instance(copy), QzbDatavarAccess::instance(original));
  EXPECT_EQ(qzAtomGet(&QzbDatavarAccess::instance(original)->references), 2);
  copy.assign("changed");
  EXPECT_EQ(textOf(original.asString()), "shared text");
  EXPECT_EQ(textOf(copy.asString()), "changed");
  EXPECT_EQ(qzAtomGet(&QzbDatavarAccess::instance(original)->references), 1);

  // Assignment shares too, and self-assignment keeps the value.
  QzbDatavar other = valueOf(3);
  other = original;
  EXPECT_EQ(QzbDatavarAccess::instance(other), QzbDatavarAccess::instance(original));
  other = other;
  EXPECT_EQ(textOf(other.asString()), "shared text");
  // setType and truncate separate a copy as well.
  QzbDatavar converted = original;
  converted.truncate(6, -1);
  EXPECT_EQ(textOf(converted.asString()), "shared");
  EXPECT_EQ(textOf(original.asString()), "shared text");
  QzbDatavar number = variantOf("12");
  QzbDatavar numberCopy = number;
  numberCopy.setType(qzbTypeInteger);
  EXPECT_EQ(number.type(), qzbTypeString);
}

TEST_F(VariantTest, AssigningTheSameSizeReusesTheBuffer) {
  QzbDatavar v = valueOf(1);
  const void* buffer = v.getRaw(nullptr);
  v.assign(int64{2});
  EXPECT_EQ(v.getRaw(nullptr), buffer);
  v.assign(referenceDate);  // eight bytes as well
  EXPECT_EQ(v.getRaw(nullptr), buffer);
  EXPECT_EQ(v.type(), qzbTypeDate);
  v.assign(1.5);
  v.assign(2.5);
  EXPECT_EQ(v.asDouble(nullptr), 2.5);
  v.assign("abc");
  v.assign("xyz");
  EXPECT_EQ(textOf(v.asString()), "xyz");
}

TEST_F(VariantTest, MemoryExhaustionMakesTheVariantNull) {
  // The instance and the buffer are two requests; either failing leaves a null variant and
  // nothing leaked (checked by the fixture).
  for (int request = 1; request <= 2; ++request) {
    QzbDatavar v;
    qzbMemPoolFailRequest(request);
    v.assign("text");
    qzbMemPoolFailRequest(0);
    EXPECT_TRUE(v.isNull()) << request;
    EXPECT_EQ(QzbDatavarAccess::instance(v), nullptr) << request;
  }
  // A shared instance stays with its other holder.
  const QzbDatavar original = variantOf("kept");
  QzbDatavar copy = original;
  qzbMemPoolFailRequest(1);
  copy.assign(5);
  qzbMemPoolFailRequest(0);
  EXPECT_TRUE(copy.isNull());
  EXPECT_EQ(textOf(original.asString()), "kept");
  EXPECT_EQ(qzAtomGet(&QzbDatavarAccess::instance(original)->references), 1);
  // A held buffer of another size is kept until the new one is had.
  QzbDatavar alone = variantOf("alone");
  qzbMemPoolFailRequest(1);
  alone.assign("longer text");
  qzbMemPoolFailRequest(0);
  EXPECT_TRUE(alone.isNull());
  QzbDatavar cut = variantOf("abcdef");
  const QzbDatavar cutCopy = cut;
  qzbMemPoolFailRequest(1);
  cut.truncate(2, -1);
  qzbMemPoolFailRequest(0);
  EXPECT_TRUE(cut.isNull());
  EXPECT_EQ(textOf(cutCopy.asString()), "abcdef");
}

}  // namespace

// Copies of one variant taken, read, changed and released in several threads at once.
class VariantThreads : public LibraryTest {};

TEST_F(VariantThreads, CopiesLiveInSeveralThreads) {
  QzbDatavar shared;
  shared.assign("shared between threads");
  constexpr int threads = 8;
  constexpr int rounds = 20000;
  std::vector<std::thread> workers;
  std::vector<int> mismatches(threads, 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&shared, &mismatches, t] {
      for (int i = 0; i < rounds; ++i) {
        QzbDatavar copy = shared;
        QzbDatavar second;
        second = copy;
        if (second.length() != 22) ++mismatches[t];
        if (i % 16 == 0) {
          // Changing a copy separates it; the others keep the shared text.
          copy.assign(int64{i});
          if (copy.asInt64(nullptr) != i) ++mismatches[t];
        }
        if (std::strcmp(static_cast<const char*>(second.getRaw(nullptr)),
                        "shared between threads") != 0)
          ++mismatches[t];
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
  EXPECT_EQ(qzAtomGet(&QzbDatavarAccess::instance(shared)->references), 1);
  EXPECT_EQ(shared.length(), 22);
}
