// qzb date: the built tool's output, orders, locales and errors.
#include <gtest/gtest.h>

#include "tool_run.h"

namespace {

TEST(DateTool, PrintsSerialRenderingsAndWeekday) {
  const ToolResult r = runTool("date 'Feb 3, 1989 7:05 PM' 1850-07-04 19:05", "LC_ALL=C");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Feb 3, 1989 7:05 PM\n"
            "  serial:  32542.7951388889\n"
            "  ISO:     1989-02-03 19:05:00\n"
            "  locale:  02/03/89 19:05:00\n"
            "  weekday: Friday\n"
            "1850-07-04\n"
            "  serial:  -18076\n"
            "  ISO:     1850-07-04 00:00:00\n"
            "  locale:  07/04/1850 00:00:00\n"
            "  weekday: Thursday\n"
            "19:05\n"
            "  serial:  0.795138888888889\n"
            "  ISO:     1899-12-30 19:05:00\n"
            "  locale:  12/30/1899 19:05:00\n"
            "  weekday: Saturday\n");
}

TEST(DateTool, OrderComesFromTheOptionOrTheLocale) {
  const struct {
    const char* prefix;
    const char* arguments;
    const char* iso;
  } cases[] = {
      {"LC_ALL=C", "date 03.02.89", "1989-03-02 00:00:00"},
      {"LC_ALL=de_DE.UTF-8", "date 03.02.89", "1989-02-03 00:00:00"},
      {"LC_ALL=C", "date 03.02.89 --order dmy", "1989-02-03 00:00:00"},
      {"LC_ALL=de_DE.UTF-8", "date 89.02.03 --order ymd", "1989-02-03 00:00:00"},
  };
  for (const auto& c : cases) {
    const ToolResult r = runTool(c.arguments, c.prefix);
    EXPECT_EQ(r.exitCode, 0) << c.arguments << ": " << r.err;
    EXPECT_NE(r.out.find(std::string("ISO:     ") + c.iso), std::string::npos)
        << c.prefix << ' ' << c.arguments << ":\n"
        << r.out;
  }
  // The serial number keeps its "." in a locale with a decimal comma.
  const ToolResult german = runTool("date 1989-02-03T19:05:06", "LC_ALL=de_DE.UTF-8");
  EXPECT_NE(german.out.find("serial:  32542.7952083333\n"), std::string::npos) << german.out;
  EXPECT_NE(german.out.find("locale:  03.02.1989 19:05:06\n"), std::string::npos);
}

TEST(DateTool, ErrorsNameTheTextAndExitOne) {
  const ToolResult r = runTool("date 1989-02-30 1989-02-03 'not a date' ''", "LC_ALL=C");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("1989-02-03\n  serial:  32542\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "qzb date: \"1989-02-30\": no such date or time\n"
            "qzb date: \"not a date\": not a date or time form\n"
            "qzb date: \"\": empty text\n");
  EXPECT_NE(runTool("date 1989-02-03 --order xyz", "LC_ALL=C").exitCode, 0);
  EXPECT_NE(runTool("date", "LC_ALL=C").exitCode, 0);
}

}  // namespace
