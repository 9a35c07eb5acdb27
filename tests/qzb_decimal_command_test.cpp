// qzb decimal on the command line: the help's example for each operation is what it does.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tool_run.h"

namespace {

TEST(QzbDecimalCommand, EveryExampleOfTheHelpHolds) {
  const ToolResult help = runTool("decimal --help");
  ASSERT_EQ(help.exitCode, 0);
  // "OP OPERANDS gives RESULT"; a RESULT with "..." stands for the digits between.
  const std::regex example(R"(([a-z]+(?: -?[0-9.]+)+) gives (-?[0-9.]+))");
  int examples = 0;
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), example), end; it != end; ++it) {
    const std::string arguments = (*it)[1];
    const std::string expected = (*it)[2];
    SCOPED_TRACE(arguments);
    ++examples;
    const ToolResult r = runTool("decimal " + arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string key = arguments.rfind("sql", 0) == 0 ? "magnitude: " : "result: ";
    const std::size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string result =
        r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
    const std::size_t dots = expected.find("...");
    if (dots == std::string::npos) {
      EXPECT_EQ(result, expected);
    } else {
      EXPECT_EQ(result.substr(0, dots), expected.substr(0, dots));
      EXPECT_TRUE(result.ends_with(expected.substr(dots + 3))) << result;
    }
  }
  EXPECT_GE(examples, 12) << "one example for each operation:\n" << help.out;
}

}  // namespace
