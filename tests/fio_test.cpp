// Path splitting and joining of the file services.
#include "platform/fio/fio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

TEST(PathSplit, DirectoryAndName) {
  const SplitCase cases[] = {
      {"/usr/bin/qzb", "/usr/bin", "qzb"},
      {"/qzb", "/", "qzb"},
      {"qzb", "", "qzb"},
      {"dir/", "dir", ""},
      {"dir/file.txt", "dir", "file.txt"},
      {"/", "/", ""},
      {"", "", ""},
      {"a//b", "a", "b"},
      {"//b", "/", "b"},
      {"./x", ".", "x"},
      {"a/b/../c", "a/b/..", "c"},
      {"\u00E9t\u00E9/\u00E9", "\u00E9t\u00E9", "\u00E9"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    char directory[32] = "stale";
    char name[32] = "stale";
    ASSERT_EQ(np_fio_pparse(c.path, directory, sizeof directory, name, sizeof name), 0);
    EXPECT_STREQ(directory, c.directory);
    EXPECT_STREQ(name, c.name);
    // The name alone.
    std::strcpy(name, "stale");
    ASSERT_EQ(np_fio_pparse(c.path, nullptr, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, c.name);
  }
}

TEST(PathSplit, PartThatDoesNotFitIsLeftEmpty) {
  char directory[9];
  char name[4];
  // "/usr/bin" needs 9 bytes, "qzb" 4: both fit exactly.
  EXPECT_EQ(np_fio_pparse("/usr/bin/qzb", directory, 9, name, 4), 0);
  EXPECT_EQ(np_fio_pparse("/usr/bin/qzb", directory, 8, name, 4), 1);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "qzb");
  EXPECT_EQ(np_fio_pparse("/usr/bin/qzbx", directory, 9, name, 4), 2);
  EXPECT_STREQ(directory, "/usr/bin");
  EXPECT_STREQ(name, "");
  EXPECT_EQ(np_fio_pparse("/usr/sbin/qzbx", directory, 9, name, 4), 3);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "");
}

TEST(PathSplit, BadArguments) {
  char directory[8] = "stale";
  char name[8] = "stale";
  EXPECT_NE(np_fio_pparse(nullptr, directory, sizeof directory, name, sizeof name), 0);
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "");
  EXPECT_NE(np_fio_pparse("a/b", directory, 0, name, sizeof name), 0);
  EXPECT_NE(np_fio_pparse("a/b", nullptr, 8, name, sizeof name), 0);
  EXPECT_NE(np_fio_pparse("a/b", directory, sizeof directory, name, -1), 0);
}

struct JoinCase {
  const char* directory;
  const char* name;
  const char* joined;
};

TEST(PathJoin, ExactlyOneSeparator) {
  const JoinCase cases[] = {
      {"/opt/qz", "share", "/opt/qz/share"},
      {"/opt/qz/", "share", "/opt/qz/share"},
      {"/opt/qz//", "share", "/opt/qz/share"},
      {"/opt/qz", "/etc/x.cfg", "/etc/x.cfg"},
      {"/opt/qz", "//x", "//x"},
      {"/", "etc", "/etc"},
      {"//", "etc", "/etc"},
      {"", "app.cfg", "app.cfg"},
      {"", "/abs", "/abs"},
      {"dir", "", "dir/"},
      {"dir", "a/b", "dir/a/b"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    char buffer[32] = "stale";
    ASSERT_EQ(np_fio_pcat(c.directory, c.name, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, c.joined);
  }
}

TEST(PathJoin, ResultThatDoesNotFit) {
  char buffer[8];
  EXPECT_EQ(np_fio_pcat("abc", "def", buffer, 8), 0);  // 7 bytes and the terminator
  EXPECT_STREQ(buffer, "abc/def");
  EXPECT_NE(np_fio_pcat("abc", "defg", buffer, 8), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(np_fio_pcat("", "12345678", buffer, 8), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(np_fio_pcat(nullptr, "a", buffer, 8), 0);
  EXPECT_NE(np_fio_pcat("a", nullptr, buffer, 8), 0);
  EXPECT_NE(np_fio_pcat("a", "b", nullptr, 8), 0);
  EXPECT_NE(np_fio_pcat("a", "b", buffer, 0), 0);
}

}  // namespace
