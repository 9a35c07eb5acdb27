// qzb ls, qzb text and qzb records on the command line.
#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"
#include "tool_run.h"

namespace {

// Standard output and error of `qzb ARGUMENTS`, and whether it exited with 0.
std::string run(const std::string& arguments, bool* succeeded) {
  const ToolResult result = runTool(arguments, "", true);
  *succeeded = result.exitCode == 0;
  return result.out;
}

TEST(QzbFilesCommand, TextShowsChecksAndConverts) {
  ScratchDirectory dir;
  const std::string source = dir.file("source.txt");
  putFile(source, "\xEF\xBB\xBFh\xC3\xA9llo\r\nw\xC3\xB6rld\rlast");
  bool ok = false;
  EXPECT_EQ(run("text " + source, &ok), source + ": UTF-8, 3 lines, 22 bytes\n");
  EXPECT_TRUE(ok);

  const std::string utf16 = dir.file("utf16.txt");
  run("text " + source + " --to UTF-16LE --out " + utf16, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeFile(utf16),
            std::string("\xFF\xFEh\0\xE9\0l\0l\0o\0\n\0w\0\xF6\0r\0l\0d\0\n\0l\0a\0s\0t\0", 34));
  // Read from a pipe, which cannot seek.
  EXPECT_EQ(
      run("text /dev/stdin < /dev/null; cat " + utf16 + " | " + QZB_QZB_TOOL + " text /dev/stdin",
          &ok),
      "/dev/stdin: UTF-8, 0 lines, 0 bytes\n/dev/stdin: UTF-16LE, 3 lines, 0 bytes\n");
  EXPECT_TRUE(ok);
  const std::string latin1 = dir.file("latin1.txt");
  run("text " + utf16 + " --to latin1 --out " + latin1, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeFile(latin1), "h\xE9llo\nw\xF6rld\nlast");

  // An invalid byte: its line and offset, exit 1.
  const std::string bad = dir.file("bad.txt");
  putFile(bad,
          "ok\nfine\nb\xFF"
          "d\n");
  EXPECT_EQ(run("text " + bad, &ok),
            "qzb text: " + bad +
                ": line 3, byte offset 9: The text file holds bytes that are not valid in its "
                "character encoding.\n");
  EXPECT_FALSE(ok);
  // A failed conversion leaves the target as it was, and no temporary file.
  putFile(latin1, "kept");
  run("text " + bad + " --to latin1 --out " + latin1, &ok);
  EXPECT_FALSE(ok);
  putFile(bad, "\xE2\x82\xAC\n");
  run("text " + bad + " --to latin1 --out " + latin1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(takeFile(latin1), "kept");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++entries;
  EXPECT_EQ(entries, 4);
  run("text " + source + " --to nonsense --out " + latin1, &ok);
  EXPECT_FALSE(ok);
}

TEST(QzbFilesCommand, LsShowsKindsAndWholeSizes) {
  ScratchDirectory dir;
  putFile(dir.file("small"), "abc");
  putFile(dir.file("big"), "");
  std::filesystem::resize_file(dir.file("big"), 5ULL << 30);
  std::filesystem::create_directory(dir.path() / "sub");
  bool ok = false;
  const std::string all = run("ls " + dir.path().string(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(all.find("file      5368709120  "), std::string::npos) << all;
  EXPECT_NE(all.find("writable big\n"), std::string::npos) << all;
  EXPECT_NE(all.find("dir  "), std::string::npos) << all;
  const std::string dirs = run("ls " + dir.path().string() + " --dirs", &ok);
  EXPECT_EQ(dirs.find("file"), std::string::npos);
  EXPECT_NE(dirs.find(" sub\n"), std::string::npos);
  const std::string files = run("ls " + dir.path().string() + " --files", &ok);
  EXPECT_EQ(files.find(" sub\n"), std::string::npos);
  EXPECT_NE(files.find(" small\n"), std::string::npos);
  EXPECT_EQ(run("ls " + dir.file("missing"), &ok),
            "qzb ls: The directory '" + dir.file("missing") + "' does not exist.\n");
  EXPECT_FALSE(ok);
}

TEST(QzbFilesCommand, RecordsByNumber) {
  ScratchDirectory dir;
  const std::string file = dir.file("records.dat");
  putFile(file,
          "\xEF\xBB\xBF"
          "AAAAB\xC3\xA9"
          "BCCCCDD");
  bool ok = false;
  EXPECT_EQ(run("records " + file + " --length 4", &ok),
            "0\tAAAA\n1\tB\xC3\xA9"
            "B\n2\tCCCC\n3\tDD\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(run("records " + file + " --length 4 --record 2", &ok), "2\tCCCC\n");
  EXPECT_EQ(run("records " + file + " --length 4 --record 9", &ok),
            "qzb records: " + file + " has no record 9\n");
  EXPECT_FALSE(ok);
}

}  // namespace
