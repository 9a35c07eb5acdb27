// qzb detect on the command line: column types of delimited files and single values.
#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"
#include "tool_run.h"

namespace {

// Runs `qzb detect ARGUMENTS`.
ToolResult detect(const std::string& arguments, const std::string& prefix = "") {
  return runTool("detect " + arguments, prefix);
}

// Each test writes its files into a directory of its own, so that tests run at the same
// time never share one.
class QzbDetectCommand : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& contents) {
    const std::string path = scratch_.file(name);
    putFile(path, contents);
    return path;
  }

  ScratchDirectory scratch_;
};

TEST_F(QzbDetectCommand, ProposesTheNarrowestKindOfEachColumn) {
  const std::string path = write("kinds.csv",
                                 "id,amount,flag,when,note,\"odd \"\"name\"\"\"\r\n"
                                 "1,12,yes,2009-01-31,\"a, b\",x\r\n"
                                 "2,2.5,No,2/3/1989,\"two\r\nlines\",\r\n"
                                 "3,,Y,Feb 3 1989,\"say \"\"hi\"\"\",\r\n"
                                 "4,1e5,n,19:05:06,42,,extra\n");
  ToolResult r = detect("--header " + path);
  EXPECT_EQ(r.out,
            "id\tinteger\t4 of 4\n"
            "amount\treal\t3 of 4\n"
            "flag\tboolean\t4 of 4\n"
            "when\tdate\t4 of 4\n"
            "note\ttext\t4 of 4\n"
            "odd \"name\"\ttext\t1 of 4\n"
            "7\ttext\t1 of 1\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Without a header the first record is data and the columns go by number.
  EXPECT_EQ(detect(path + " --sample 1").out,
            "1\ttext\t1 of 1\n2\ttext\t1 of 1\n3\ttext\t1 of 1\n4\ttext\t1 of 1\n"
            "5\ttext\t1 of 1\n6\ttext\t1 of 1\n");
  EXPECT_EQ(detect("--header --sample 2 " + path).out,
            "id\tinteger\t2 of 2\namount\treal\t2 of 2\nflag\tboolean\t2 of 2\n"
            "when\tdate\t2 of 2\nnote\ttext\t2 of 2\nodd \"name\"\ttext\t1 of 2\n");
}

TEST_F(QzbDetectCommand, DelimitersAndStandardInput) {
  const std::string path = write("tabs.tsv", "a\tb;c\n1\t2;3\n");
  EXPECT_EQ(detect("--delimiter tab --header " + path).out,
            "a\tinteger\t1 of 1\n"
            "b;c\ttext\t1 of 1\n");
  const ToolResult r = detect("--delimiter ';' --header - < " + path);
  EXPECT_EQ(r.out,
            "a\\tb\ttext\t1 of 1\n"
            "c\tinteger\t1 of 1\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A byte-order mark is no part of the first name or value.
  EXPECT_EQ(detect("--header " + write("mark.csv", "\xEF\xBB\xBFid\n1\n")).out,
            "id\tinteger\t1 of 1\n");
  EXPECT_EQ(detect(write("mark.csv",
                         "\xEF\xBB\xBF"
                         "1\n"))
                .out,
            "1\tinteger\t1 of 1\n");
  EXPECT_EQ(detect(write("part.csv", "\xEF\xBB")).out, "1\ttext\t1 of 1\n");
  // A header name with a line break stays on its line.
  const std::string names = write("names.csv", "\"two\nlines\",\"tab\there\"\n1,2\n");
  EXPECT_EQ(detect("--header " + names).out,
            "two\\nlines\tinteger\t1 of 1\n"
            "tab\\there\tinteger\t1 of 1\n");
}

TEST_F(QzbDetectCommand, MalformedInputIsAnErrorNamingTheLine) {
  struct Case {
    const char* contents;
    const char* message;
  };
  const Case cases[] = {
      {"a,b\n1,\"open\n2,3\n",
       "line 4: the quoted field that begins on line 2 has no closing quote"},
      {"a,b\n\"x\"y,1\n", "line 2: text after the closing quote of a quoted field"},
  };
  for (const Case& c : cases) {
    const ToolResult r = detect(write("bad.csv", c.contents));
    EXPECT_EQ(r.exitCode, 1) << c.contents;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no result after an error";
  }
  const ToolResult missing = detect("/nonexistent/file.csv");
  EXPECT_NE(missing.err.find("cannot read '/nonexistent/file.csv': No such file"),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.exitCode, 1);
  const std::string one = write("one.csv", "1\n");
  for (const std::string& arguments :
       {"--delimiter ab " + one, "--delimiter '\"' " + one, std::string(), "--sample 0 " + one}) {
    const ToolResult r = detect(arguments);
    EXPECT_NE(r.exitCode, 0) << arguments;
    EXPECT_FALSE(r.err.empty()) << arguments;
  }
  // An empty file has no columns.
  const ToolResult empty = detect(write("empty.csv", ""));
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.exitCode, 0);
}

TEST_F(QzbDetectCommand, KindOfOneValue) {
  struct Case {
    const char* value;
    const char* kind;
  };
  const Case cases[] = {{"No", "boolean"},  {"+42", "integer"},     {"-0.5", "real"},
                        {"1e5", "integer"}, {"2009-01-31", "date"}, {"1,000", "text"},
                        {"''", "text"}};
  for (const Case& c : cases) {
    const ToolResult r = detect(std::string("--value ") + c.value);
    EXPECT_EQ(r.out, std::string(c.kind) + "\n") << c.value;
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  EXPECT_NE(detect("--value 1 " + write("one.csv", "1\n")).exitCode, 0)
      << "a value and a file exclude each other";
}

// A large file read while standard error is a terminal shows a progress line there.
TEST_F(QzbDetectCommand, ProgressOnATerminal) {
  std::string rows;
  rows.reserve(10u << 20);
  int records = 0;
  for (; rows.size() < (9u << 20); ++records) rows += "12345,2.5,some text here\n";
  const std::string path = write("large.csv", rows);
  const std::string count = std::to_string(records) + " of " + std::to_string(records);
  const ToolResult quiet = detect(path);
  EXPECT_EQ(quiet.err, "") << "no progress into a file";
  EXPECT_EQ(quiet.out,
            "1\tinteger\t" + count + "\n2\treal\t" + count + "\n3\ttext\t" + count + "\n");
  const ToolResult onTerminal =
      detect(path, "python3 -c 'import pty, sys; pty.spawn(sys.argv[1:])'");
  EXPECT_NE(onTerminal.out.find("MiB read ("), std::string::npos) << onTerminal.out;
  EXPECT_NE(onTerminal.out.find("1\tinteger\t" + count), std::string::npos) << onTerminal.out;
}

}  // namespace
