// qzb detect on the command line: column types of delimited files and single values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The output of a shell command line and its exit status.
std::string shell(const std::string& command, int* status) {
  FILE* output = popen(command.c_str(), "r");
  std::string text;
  if (output == nullptr) {
    *status = -1;
    return text;
  }
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, output)) > 0) text.append(buffer, got);
  const int raw = pclose(output);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

// Standard output of `qzb detect ARGUMENTS` (with standard error when asked).
std::string detect(const std::string& arguments, int* status, bool withErrors = false) {
  return shell(
      std::string(QZB_QZB_TOOL) + " detect " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null"),
      status);
}

class QzbDetectCommand : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& contents) {
    const std::string path = ::testing::TempDir() + "qzb_detect_" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
};

TEST_F(QzbDetectCommand, ProposesTheNarrowestKindOfEachColumn) {
  const std::string path = write("kinds.csv",
                                 "id,amount,flag,when,note,\"odd \"\"name\"\"\"\r\n"
                                 "1,12,yes,2009-01-31,\"a, b\",x\r\n"
                                 "2,2.5,No,2/3/1989,\"two\r\nlines\",\r\n"
                                 "3,,Y,Feb 3 1989,\"say \"\"hi\"\"\",\r\n"
                                 "4,1e5,n,19:05:06,42,,extra\n");
  int status = 0;
  EXPECT_EQ(detect("--header " + path, &status),
            "id\tinteger\t4 of 4\n"
            "amount\treal\t3 of 4\n"
            "flag\tboolean\t4 of 4\n"
            "when\tdate\t4 of 4\n"
            "note\ttext\t4 of 4\n"
            "odd \"name\"\ttext\t1 of 4\n"
            "7\ttext\t1 of 1\n");
  EXPECT_EQ(status, 0);
  // Without a header the first record is data and the columns go by number.
  EXPECT_EQ(detect(path + " --sample 1", &status),
            "1\ttext\t1 of 1\n2\ttext\t1 of 1\n3\ttext\t1 of 1\n4\ttext\t1 of 1\n"
            "5\ttext\t1 of 1\n6\ttext\t1 of 1\n");
  EXPECT_EQ(detect("--header --sample 2 " + path, &status),
            "id\tinteger\t2 of 2\namount\treal\t2 of 2\nflag\tboolean\t2 of 2\n"
            "when\tdate\t2 of 2\nnote\ttext\t2 of 2\nodd \"name\"\ttext\t1 of 2\n");
}

TEST_F(QzbDetectCommand, DelimitersAndStandardInput) {
  const std::string path = write("tabs.tsv", "a\tb;c\n1\t2;3\n");
  int status = 0;
  EXPECT_EQ(detect("--delimiter tab --header " + path, &status),
            "a\tinteger\t1 of 1\n"
            "b;c\ttext\t1 of 1\n");
  EXPECT_EQ(detect("--delimiter ';' --header - < " + path, &status),
            "a\\tb\ttext\t1 of 1\n"
            "c\tinteger\t1 of 1\n");
  EXPECT_EQ(status, 0);
  // A header name with a line break stays on its line.
  const std::string names = write("names.csv", "\"two\nlines\",\"tab\there\"\n1,2\n");
  EXPECT_EQ(detect("--header " + names, &status),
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
    const std::string path = write("bad.csv", c.contents);
    int status = 0;
    const std::string output = detect(path, &status, true);
    EXPECT_EQ(status, 1) << c.contents;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(output.find("text\t"), std::string::npos) << "no result after an error";
  }
  int status = 0;
  EXPECT_NE(detect("/nonexistent/file.csv", &status, true).find("No such file"), std::string::npos);
  EXPECT_EQ(status, 1);
  detect("--delimiter ab " + write("x.csv", "1\n"), &status);
  EXPECT_NE(status, 0);
  detect("--delimiter '\"' " + write("x.csv", "1\n"), &status);
  EXPECT_NE(status, 0);
  detect("", &status);
  EXPECT_NE(status, 0);
  detect("--sample 0 " + write("x.csv", "1\n"), &status);
  EXPECT_NE(status, 0);
  // An empty file has no columns.
  EXPECT_EQ(detect(write("empty.csv", ""), &status), "");
  EXPECT_EQ(status, 0);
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
    int status = 0;
    EXPECT_EQ(detect(std::string("--value ") + c.value, &status), std::string(c.kind) + "\n")
        << c.value;
    EXPECT_EQ(status, 0);
  }
  int status = 0;
  detect("--value 1 " + write("x.csv", "1\n"), &status);
  EXPECT_NE(status, 0) << "a value and a file exclude each other";
}

// A large file read while standard error is a terminal shows a progress line there.
TEST_F(QzbDetectCommand, ProgressOnATerminal) {
  std::string rows;
  rows.reserve(10u << 20);
  while (rows.size() < (9u << 20)) rows += "12345,2.5,some text here\n";
  const std::string path = write("large.csv", rows);
  int status = 0;
  const std::string quiet = detect(path, &status, true);
  EXPECT_EQ(quiet.find("MiB read"), std::string::npos) << "no progress into a pipe";
  const std::string onTerminal = shell("python3 -c 'import pty, sys; pty.spawn(sys.argv[1:])' " +
                                           std::string(QZB_QZB_TOOL) + " detect " + path,
                                       &status);
  EXPECT_NE(onTerminal.find("MiB read ("), std::string::npos) << onTerminal;
  EXPECT_NE(onTerminal.find("1\tinteger\t"), std::string::npos) << onTerminal;
}

}  // namespace
