// qzb decimal: the built tool's output and exit codes for a few operations.
#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"

namespace {

struct ToolRun {
  int exitCode;
  std::string output;  // standard output only
};

ToolRun runDecimal(const std::string& arguments) {
  const ToolResult result = runTool("decimal " + arguments);
  return {result.exitCode, result.out};
}

TEST(RealTool, OperationsPrintResultAndFlags) {
  struct Case {
    const char* arguments;
    int exitCode;
    std::string output;
  } cases[] = {
      {"add 0.1 0.2", 0, "result: 0.3\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"div 1 3", 0,
       "result: 0." + std::string(52, '3') +
           "\ntruncated: yes\nfailed: no\nconditions: rounded, inexact\n"},
      {"div 1 0", 1,
       "result: Infinity\ntruncated: no\nfailed: yes\nconditions: division by zero\n"},
      {"sub -5 2.5", 0, "result: -7.5\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"mod 6 4", 0, "result: -2\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"mod 7 0", 1, "result: null\ntruncated: no\nfailed: yes\nconditions: invalid\n"},
      {"round 2.345 2", 0,
       "result: 2.35\ntruncated: no\nfailed: no\nconditions: rounded, inexact\n"},
      {"floor -2.5", 0, "result: -2\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"sqrt -4", 1, "result: null\ntruncated: no\nfailed: yes\nconditions: invalid\n"},
      {"cmp 1.50 1.5", 0, "result: 0\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"sql 123.456 10 2", 0,
       "precision: 10\nscale: 2\nsign: 1\nmagnitude: 12346\nfailed: no\nconditions: none\n"},
      {"sql 123.456 4 2", 1,
       "precision: 0\nscale: 0\nsign: 1\nmagnitude: 0\nfailed: yes\nconditions: none\n"},
      // An operand that overflows while it is read: named, and exit status 1.
      {"add 1E98400 0", 1,
       "result: Infinity\ntruncated: no\nfailed: no\nconditions: overflow, rounded, inexact\n"},
      // The operand is clamped while it is read (its coefficient gets the zeros).
      {"mul 9E+98304 10", 1,
       "result: Infinity\ntruncated: yes\nfailed: no\nconditions: overflow, rounded, inexact, "
       "clamped\n"},
      // A rounding that dropped only zeros, and an exact subnormal result.
      {"add -5E100 0", 1, "result: -5E+100\ntruncated: no\nfailed: yes\nconditions: rounded\n"},
      {"add 1E-98354 1E-98354", 1,
       "result: 2E-98354\ntruncated: no\nfailed: yes\nconditions: subnormal\n"},
      {"div 1E-98303 3", 0,
       "result: 3.33333333333333333333333333333333333333333333333333E-98304\ntruncated: "
       "yes\nfailed: no\nconditions: underflow, rounded, inexact, subnormal\n"},
      // Negative operands are numbers, not options.
      {"add -.5 1", 0, "result: 0.5\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"sub -inf 1", 0, "result: -Infinity\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"mul -Infinity -1", 0, "result: Infinity\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"floor -.5", 0, "result: 0\ntruncated: no\nfailed: no\nconditions: none\n"},
      {"add abc 1", 1, ""},
      {"add -x 1", 1, ""},
      {"add 1", 2, ""},
      {"pow 2 3", 2, ""},
      {"round 2.5 x", 2, ""},
  };
  for (const Case& c : cases) {
    const ToolRun run = runDecimal(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(run.output, c.output) << c.arguments;
  }
}

}  // namespace
