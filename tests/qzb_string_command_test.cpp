// qzb string and qzb uuid on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "tool_run.h"

namespace {

// The standard output of `qzb ARGUMENTS` (with standard error when asked) and its exit code.
std::string runQzb(const std::string& arguments, int* status, bool withErrors = false) {
  const ToolResult result = runTool(arguments, "", withErrors);
  *status = result.exitCode;
  return result.out;
}

TEST(QzbStringCommand, MapsFoldsAndShowsUnits) {
  struct Case {
    const char* arguments;
    const char* output;
  };
  const Case cases[] = {
      {"string upper 'Stra\xC3\x9F"
       "e \xC3\xA9'",
       "STRASSE \xC3\x89\n"},
      {"string lower '\xC4\xB0Z'", "i\xCC\x87z\n"},
      {"string fold 'Stra\xC3\x9F"
       "e \xCE\xA3'",
       "strasse \xCF\x83\n"},
      {"string ucs2 'a\xC3\xA9\xF0\x9F\x98\x80'", "0061 00e9 d83d de00\n"},
      {"string ucs2 ''", "\n"},
  };
  for (const Case& c : cases) {
    int status = 0;
    EXPECT_EQ(runQzb(c.arguments, &status), c.output) << c.arguments;
    EXPECT_EQ(status, 0) << c.arguments;
  }
  int status = 0;
  runQzb("string", &status);
  EXPECT_NE(status, 0);
}

TEST(QzbStringCommand, InvalidUtf8IsRefusedWithItsOffset) {
  const char* verbs[] = {"upper", "lower", "fold", "ucs2"};
  for (const char* verb : verbs) {
    int status = 0;
    const std::string output =
        runQzb(std::string("string ") + verb + " 'ab\xC3\xA9\xC3('", &status, true);
    EXPECT_EQ(output, "qzb string: invalid UTF-8 byte 0xC3 at offset 4\n") << verb;
    EXPECT_EQ(status, 1) << verb;
  }
  int status = 0;
  EXPECT_EQ(runQzb("string upper '\xED\xA0\x80'", &status, true),
            "qzb string: invalid UTF-8 byte 0xED at offset 0\n");
  EXPECT_EQ(status, 1);
}

TEST(QzbStringCommand, UuidPrintsTheCountAsked) {
  int status = 0;
  const std::string one = runQzb("uuid", &status);
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.find('\n'), one.size() - 1);
  EXPECT_EQ(runQzb("uuid 0", &status), "");
  EXPECT_EQ(status, 0);
  const std::string five = runQzb("uuid 5", &status);
  EXPECT_EQ(std::count(five.begin(), five.end(), '\n'), 5);
  // The library's identifiers, as the help says: 16 hexadecimal digits.
  EXPECT_TRUE(std::regex_match(five, std::regex("([0-9a-f]{16}\n){5}"))) << five;
  EXPECT_NE(runTool("uuid --help").out.find("16 hexadecimal digits"), std::string::npos);
  runQzb("uuid -1", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
