// qzb ls, qzb text and qzb records on the command line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
  EXPECT_EQ(run("text - < /dev/null; cat " + utf16 + " | " + QZB_QZB_TOOL + " text -", &ok),
            "-: UTF-8, 0 lines, 0 bytes\n-: UTF-16LE, 3 lines, 0 bytes\n");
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

TEST(QzbFilesCommand, TextStreamsAndLists) {
  ScratchDirectory dir;
  const std::string source = dir.file("source.txt");
  putFile(source, "h\xC3\xA9llo\nlast");
  bool ok = false;
  // Standard input to standard output, through UTF-16 and back; appending to a file that
  // standard output names shares its position.
  const std::string out = dir.file("out.txt");
  run("text " + source + " --to UTF-16BE --out - > " + out + "; cat " + out + " | " + QZB_QZB_TOOL +
          " text - --to UTF-8 --out - >> " + out,
      &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeFile(out),
            std::string("\xFE\xFF\0h\0\xE9\0l\0l\0o\0\n\0l\0a\0s\0t", 22) + "h\xC3\xA9llo\nlast");
  // A device is refused; a missing directory is reported for the target.
  EXPECT_EQ(run("text /dev/zero", &ok),
            "qzb text: Failed to open the file '/dev/zero': It is not a regular file\n");
  EXPECT_FALSE(ok);
  // So is a FIFO, before opening it would wait for a writer.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(std::system(("mkfifo " + fifo).c_str()), 0);
  EXPECT_EQ(run("text " + fifo, &ok),
            "qzb text: Failed to open the file '" + fifo + "': It is not a regular file\n");
  EXPECT_FALSE(ok);
  const std::string missing = dir.file("no/such/out.txt");
  EXPECT_EQ(run("text " + source + " --to latin1 --out " + missing, &ok),
            "qzb text: Failed to replace the file '" + missing + "': No such file or directory\n");
  const std::string encodings = run("text --list-encodings", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(encodings.rfind("UTF-8\nUTF-16LE\n", 0), 0u) << encodings;
  EXPECT_NE(encodings.find("\nwindows-1252\n"), std::string::npos) << encodings;
}

TEST(QzbFilesCommand, TextProgressCountsInputBytes) {
  ScratchDirectory dir;
  // UTF-16 input: its text in UTF-8 is about half its size in bytes.
  std::string utf16 = "\xFF\xFE";
  for (int i = 0; i < 200000; ++i) utf16 += std::string("a\0b\0c\0\n\0", 8);
  const std::string source = dir.file("utf16.txt");
  putFile(source, utf16);
  const ToolResult result =
      runTool("text " + source + " --progress --to UTF-8 --out " + dir.file("out.txt"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("100%\rqzb text: " + source + ": done\n"), std::string::npos)
      << result.err.substr(result.err.size() > 200 ? result.err.size() - 200 : 0);
}

TEST(QzbFilesCommand, TextInterruptedLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  const std::string target = dir.file("target.txt");
  putFile(target, "kept");
  ScratchDirectory fifoDir;
  const std::string fifo = fifoDir.file("input");
  // SIGINT comes in the next test: a background job of a shell ignores it, and so does qzb.
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    // The shell holds the input open, so the conversion is under way, its temporary file
    // beside the target, when the signal comes.
    const ToolResult result = runTool(
        "", "sh -c 'rm -f " + fifo + "; mkfifo " + fifo + "; \"$0\" text - --to UTF-16LE --out " +
                target + " < " + fifo + " & pid=$!; exec 3>" + fifo +
                "; printf \"abc\\n\" >&3; for i in $(seq 200); do ls -A " + dir.path().string() +
                " | grep -q \"^[.]target\" && break; sleep 0.02; done; kill -" + signal +
                " $pid; wait $pid; echo $?' ");
    EXPECT_EQ(result.out, signal == std::string("TERM") ? "143\n" : "129\n");
    EXPECT_EQ(takeFile(target), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(QzbFilesCommand, TextInterruptedFromTheKeyboardLeavesNoTemporaryFile) {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGINT is ignored here, and so by qzb";
  ScratchDirectory dir;
  const std::string target = dir.file("target.txt");
  putFile(target, "kept");
  ScratchDirectory fifoDir;
  const std::string fifo = fifoDir.file("input");
  // qzb takes the shell's place in the foreground (a background job would ignore SIGINT);
  // a helper in the background feeds it and interrupts it once its temporary file exists.
  runTool("", "sh -c 'mkfifo " + fifo + "; (exec 3>" + fifo +
                  "; printf \"abc\\n\" >&3; for i in $(seq 200); do ls -A " + dir.path().string() +
                  " | grep -q \"^[.]target\" && break; sleep 0.02; done; kill -INT $$; sleep 1) "
                  ">/dev/null & "
                  "exec \"$0\" text - --to UTF-16LE --out " +
                  target + " < " + fifo + "' ");
  EXPECT_EQ(takeFile(target), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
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
