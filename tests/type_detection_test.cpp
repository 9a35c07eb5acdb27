#include "qzbase/type_detection.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// The texts are static strings, so the table needs no memory pool.
TEST(TypeDetection, KindsOfTexts) {
  struct Case {
    const char* text;
    determinedType expected;
  };
  const Case cases[] = {
      // Boolean words, whole and in any case.
      {"Y", determinedBoolean},
      {"FALSE", determinedBoolean},
      {"No", determinedBoolean},
      {"true", determinedBoolean},
      {"yes ", determinedText},
      {"yess", determinedText},
      // Signed numbers and exponents.
      {"42", determinedInteger},
      {"+42", determinedInteger},
      {"12 34", determinedInteger},
      {"1e5", determinedInteger},
      {"1E5", determinedInteger},
      {"1.5e-3", determinedReal},
      {"-0.5", determinedReal},
      {"+1.5E+3", determinedReal},
      {"1-2", determinedText},
      {"--5", determinedText},
      {"e5", determinedText},
      {"1e5e5", determinedText},
      {"1,000", determinedText},
      {"$5", determinedText},
      {"1.2.3.4", determinedText},
      {"-", determinedText},
      {"- 5", determinedInteger},
      {"1 e5", determinedText},  // the exponent must follow a digit
      {"\t42", determinedText},  // the scan ignores only the space character
      {"12abc", determinedText},
      {"\xD9\xA4\xD9\xA2", determinedInteger},  // Arabic-Indic digits are digits
      {"5\xE2\x82\xAC", determinedText},
      {"\xFF", determinedText},
      // Plain numbers never reach the date test.
      {".", determinedText},
      {"", determinedText},
      {"   ", determinedText},
      {".5", determinedReal},
      {" 42 ", determinedInteger},
      {"20090101", determinedInteger},
      {"1989.02", determinedReal},
      // Dates with a complete date part, and times with every element non-zero.
      {"2009-01-31", determinedDate},
      {"1989-02-03 19:05:06", determinedDate},
      {"2/3/1989", determinedDate},
      {"Feb 3, 1989", determinedDate},
      {"19:05:06", determinedDate},
      {"00:10:20", determinedText},
      {"10:00:20", determinedText},
      {"7:05:06 PM", determinedDate},
      {"1.2.3", determinedDate},  // read as month.day.year
      {"12/30/1899 00:10:20", determinedDate},
      {"1899-12-30", determinedDate},
      {"2009-02-30", determinedText},
  };
  for (const Case& c : cases)
    EXPECT_EQ(determineType(borrowed(c.text)), c.expected) << "\"" << c.text << "\"";
  EXPECT_EQ(determineType(QzbString()), determinedText);
}

}  // namespace
