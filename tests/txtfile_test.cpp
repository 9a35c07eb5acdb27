// QzbTxtFile over the text layer: encodings written and read back, byte-order marks, line
// ends, long lines, invalid bytes, faults and the position counter.
#include "qzbase/txtfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library_fixture.h"
#include "platform/chr/encoding.h"
#include "platform/fio/fio_text.h"
#include "qzbase/config.h"
#include "test_support.h"

namespace {

class TxtFileTest : public LibraryTest {
 protected:
  ScratchDirectory dir;
};

// Every line of the file, read with a buffer of `size` bytes and the pieces joined.
std::vector<std::string> readLines(QzbTxtFile& file, unsigned int size = 1024) {
  std::vector<std::string> lines;
  std::string line;
  std::vector<char> buffer(size);
  for (;;) {
    bool complete = false;
    const int n = file.readln(buffer.data(), size, &complete);
    if (n == -2) break;
    EXPECT_GE(n, 0) << file.getErrorMessage().asCstr();
    if (n < 0) break;
    line.append(buffer.data(), static_cast<std::size_t>(n));
    if (complete) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct EncodingCase {
  int encoding;
  std::string_view mark;  // the bytes a new file starts with
  const char* text;
};

TEST_F(TxtFileTest, EncodingsRoundTrip) {
  const char* kMixed =
      "gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x98\x80";
  const EncodingCase cases[] = {
      {NP_ENC_UTF8, "\xEF\xBB\xBF", kMixed},
      {NP_ENC_UTF16LE, "\xFF\xFE", kMixed},
      {NP_ENC_UTF16BE, "\xFE\xFF", kMixed},
      {NP_ENC_UTF32LE, std::string_view("\xFF\xFE\0\0", 4), kMixed},
      {NP_ENC_UTF32BE, std::string_view("\0\0\xFE\xFF", 4), kMixed},
      {NP_ENC_LATIN1, "", "caf\xC3\xA9 \xC3\xBC\xC3\x9F"},
      {NP_ENC_WINDOWS1252, "", "\xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {NP_ENC_SHIFT_JIS, "", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc"},
      {NP_ENC_UCS2, "\xFF\xFE", kMixed},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(np_uchar_encname(c.encoding));
    const std::string path = dir.file("enc.txt");
    QzbTxtFile out;
    ASSERT_TRUE(out.open(path.c_str(), QzbTxtFile::Write, c.encoding, 2));
    ASSERT_TRUE(out.writeln(c.text));
    ASSERT_TRUE(out.writeln(""));
    ASSERT_TRUE(out.write("last"));
    ASSERT_TRUE(out.close());
    const std::string bytes = takeFile(path);
    const std::string mark(c.mark);
    EXPECT_EQ(bytes.substr(0, mark.size()), mark);
    EXPECT_EQ(bytes.find("\r"), std::string::npos);

    QzbTxtFile in;
    const bool marked = !mark.empty();
    ASSERT_TRUE(in.open(path.c_str(), QzbTxtFile::Read, marked ? -1 : c.encoding, 1));
    const int expected = c.encoding == NP_ENC_UCS2 ? NP_ENC_UTF16LE : c.encoding;
    EXPECT_EQ(in.getencoding(), expected);
    EXPECT_EQ(readLines(in), (std::vector<std::string>{c.text, "", "last"}));
  }
}

TEST_F(TxtFileTest, LineEndsOfEveryKind) {
  const std::string path = dir.file("ends.txt");
  // A CRLF cut by the layer's 64 KiB read buffer still counts as one line end.
  const std::string longLine(65535, 'x');
  putFile(path, "a\nb\r\nc\rd\r\r\n" + longLine + "\r\nend");
  QzbTxtFile file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  EXPECT_EQ(readLines(file, 70000),
            (std::vector<std::string>{"a", "b", "c", "d", "", longLine, "end"}));
  // Block reads see every line end as "\n".
  file.rewind();
  char buffer[16];
  EXPECT_EQ(file.read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), "a\nb\nc\nd\n\nx");
}

TEST_F(TxtFileTest, LongLineComesInPieces) {
  const std::string path = dir.file("long.txt");
  std::string line;
  while (line.size() < 100 * 1024) line += "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC ";
  putFile(path, line + "\nshort");
  QzbTxtFile file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  char buffer[1024];
  std::string joined;
  int pieces = 0;
  bool complete = false;
  while (!complete) {
    const int n = file.readln(buffer, sizeof buffer, &complete);
    ASSERT_GT(n, 0);
    // Pieces end at character boundaries.
    EXPECT_NE(static_cast<unsigned char>(buffer[n - 1]) & 0xC0, 0xC0);
    joined.append(buffer, static_cast<std::size_t>(n));
    ++pieces;
  }
  EXPECT_EQ(joined, line);
  EXPECT_GT(pieces, 100);
  // The last line has no line end: complete stays false, then the end.
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), 5);
  EXPECT_FALSE(complete);
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), -2);
  EXPECT_FALSE(complete);
}

TEST_F(TxtFileTest, InvalidBytesAreAnErrorWithTheirOffset) {
  struct Case {
    std::string bytes;
    int encoding;
    long long offset;
  };
  const Case cases[] = {
      {"good\nb\xFF"
       "d\n",
       -1, 6},
      {"good\n\xC3\xA9\xC3", -1, 7},                              // cut at the end
      {"\xEF\xBB\xBFok\n\xED\xA0\x80\n", -1, 6},                  // a surrogate in UTF-8
      {std::string("\xFF\xFEo\0k\0\n\0\x00\xD8x\0", 12), -1, 8},  // a lone surrogate
      {"ok\n\x81\x20", NP_ENC_SHIFT_JIS, 3},
      // Cut between the converter's reads: the bytes it holds still count.
      {std::string("\xEF\xBB\xD8\xD8\xD8\xD8x\0", 8), NP_ENC_UTF16LE, 2},
      {[] {  // a lone lead unit at the end of one read, the next unit in the next read
         std::string bytes;
         for (int i = 0; i < 32769; ++i) bytes += std::string("a\0", 2);
         return bytes + std::string(
                            "\0\xD8"
                            "b\0",
                            4);
       }(),
       NP_ENC_UTF16LE, 65538},
      {std::string("ib\xEA"
                   "58\0\xDA",
                   7),
       NP_ENC_GB18030, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string path = dir.file("bad.txt");
    putFile(path, c.bytes);
    QzbTxtFile file;
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, c.encoding, 1));
    char buffer[64];
    EXPECT_GE(file.readln(buffer, sizeof buffer, nullptr), 2);
    int n = 0;
    while ((n = file.readln(buffer, sizeof buffer, nullptr)) >= 0) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_STREQ(file.getErrorMessage().asCstr(),
                 "The text file holds bytes that are not valid in its character encoding.");
    EXPECT_EQ(file.getErrorOffset(), c.offset);
  }
}

TEST_F(TxtFileTest, CharactersTheEncodingCannotHoldAreRefused) {
  QzbTxtFile file;
  const std::string path = dir.file("latin1.txt");
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Write, NP_ENC_LATIN1, 0));
  EXPECT_TRUE(file.write("caf\xC3\xA9 "));
  EXPECT_FALSE(file.write("\xE2\x82\xAC"));
  EXPECT_FALSE(file.write("\xFF"));  // invalid UTF-8 given to write
  EXPECT_TRUE(file.close());
  EXPECT_EQ(takeFile(path), "caf\xE9 ");
}

TEST_F(TxtFileTest, OpenFailures) {
  QzbTxtFile file;
  EXPECT_FALSE(file.open(dir.file("x").c_str(), static_cast<QzbTxtFile::Mode>(4), -1, 0));
  EXPECT_TRUE(file.getErrorMessage().isNull());
  const std::string missing = dir.file("missing.txt");
  EXPECT_FALSE(file.open(missing.c_str(), QzbTxtFile::Read, -1, 0));
  EXPECT_EQ(std::string(file.getErrorMessage().asCstr()),
            "Failed to open the file '" + missing + "': No such file or directory");
  putFile(dir.file("x"), "x");
  EXPECT_FALSE(file.open(dir.file("x").c_str(), QzbTxtFile::Read, 777, 0));
  EXPECT_STREQ(file.getErrorMessage().asCstr(),
               "The character encoding of the text file is not supported.");
  EXPECT_FALSE(file.open(dir.path().c_str(), QzbTxtFile::Read, -1, 0));
  EXPECT_EQ(file.getencoding(), -1);
  char buffer[8];
  EXPECT_EQ(file.readln(buffer, sizeof buffer, nullptr), -1);
  EXPECT_FALSE(file.writeln("x"));
}

int openFailure = 0;
int failingOpen(const char*, int, mode_t) {
  errno = openFailure;
  return -1;
}

TEST_F(TxtFileTest, FaultsFromTheSystem) {
  SystemCallsRestored restore;
  const std::string path = dir.file("faults.txt");
  putFile(path, "one\ntwo\n");
  QzbTxtFile file;
  openFailure = EACCES;
  np_os().open = failingOpen;
  EXPECT_FALSE(file.open(path.c_str(), QzbTxtFile::Read, -1, 0));
  EXPECT_EQ(std::string(file.getErrorMessage().asCstr()),
            "Failed to open the file '" + path + "': Permission denied");
  np_os_restore();
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 0));
  np_os().read = failingRead;
  char buffer[8];
  EXPECT_EQ(file.readln(buffer, sizeof buffer, nullptr), -1);
  EXPECT_STREQ(file.getErrorMessage().asCstr(), "File operation failed: Input/output error");
  np_os_restore();

  // What is still buffered at close cannot be written: close says so.
  ASSERT_TRUE(file.open("/dev/full", QzbTxtFile::Append, NP_ENC_UTF8, 0));
  EXPECT_TRUE(file.writeln("lost"));
  EXPECT_FALSE(file.close());
  EXPECT_STREQ(file.getErrorMessage().asCstr(), "File operation failed: No space left on device");
}

TEST_F(TxtFileTest, DiskFullInTheMiddleOfWriting) {
  SystemCallsRestored restore;
  const std::string path = dir.file("full.txt");
  QzbTxtFile file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Write, NP_ENC_UTF16LE, 0));
  diskLeft = 100000;
  np_os().write = fillingWrite;
  const std::string line(999, 'x');
  int written = 0;
  while (written < 1000 && file.writeln(line.c_str())) ++written;
  EXPECT_LT(written, 1000);
  EXPECT_GT(written, 10);
  EXPECT_FALSE(file.close());
  EXPECT_STREQ(file.getErrorMessage().asCstr(), "File operation failed: No space left on device");
}

TEST_F(TxtFileTest, FileThatIsNotReadable) {
  const std::string path = dir.file("secret.txt");
  putFile(path, "secret");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (std::ifstream(path).is_open()) GTEST_SKIP() << "permissions do not bind this user";
  QzbTxtFile file;
  EXPECT_FALSE(file.open(path.c_str(), QzbTxtFile::Read, -1, 0));
  EXPECT_EQ(std::string(file.getErrorMessage().asCstr()),
            "Failed to open the file '" + path + "': Permission denied");
}

TEST_F(TxtFileTest, ReadingEdgeCases) {
  const std::string path = dir.file("edge.txt");
  QzbTxtFile file;
  char buffer[8];
  bool complete = true;
  putFile(path, "");
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), -2);
  EXPECT_FALSE(complete);
  putFile(path, "\n");
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), 0);
  EXPECT_TRUE(complete);
  EXPECT_EQ(file.readln(buffer, sizeof buffer, nullptr), -2);
  // A character never splits across pieces when the buffer holds it.
  putFile(path, "a\xC3\xA9\xE2\x82\xAC\n");
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  EXPECT_EQ(file.readln(buffer, 4, &complete), 3);
  EXPECT_STREQ(buffer, "a\xC3\xA9");
  EXPECT_EQ(file.readln(buffer, 4, &complete), 3);
  EXPECT_TRUE(complete);
  // Skipping counts characters and line ends.
  putFile(path, "\xC3\xA9t\xC3\xA9\r\nnext line\nlast");
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 1));
  EXPECT_EQ(file.skip(2), 3);
  EXPECT_EQ(file.skipline(), 3);
  EXPECT_EQ(file.skip(5), 5);
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), 4);
  EXPECT_STREQ(buffer, "line");
  EXPECT_EQ(file.tell(), 15);
  EXPECT_EQ(file.rewind(), 0);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.readln(buffer, sizeof buffer, &complete), 5);
  EXPECT_STREQ(buffer, "\xC3\xA9t\xC3\xA9");
}

TEST_F(TxtFileTest, PositionAndAppending) {
  const std::string path = dir.file("pos.txt");
  putFile(path, std::string(50, 'x'));
  {
    QzbTxtFile file;
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Append, -1, 0));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_TRUE(file.writeln("more"));
    EXPECT_EQ(file.tell(), 5);
    EXPECT_EQ(file.size(), 50);  // still buffered
    // A second open closes the first file and starts the count again.
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Read, -1, 0));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.size(), 55);
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(file.size(), 0);
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Append, -1, 0));
    EXPECT_TRUE(file.write("tail", 2));
  }  // the destructor closes and writes
  EXPECT_EQ(takeFile(path), std::string(50, 'x') + "more\nta");
  // Appending to a file in UTF-16 continues in its encoding.
  putFile(path, std::string("\xFF\xFE"
                            "a\0\n\0",
                            6));
  QzbTxtFile file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFile::Append, -1, 0));
  EXPECT_EQ(file.getencoding(), NP_ENC_UTF16LE);
  EXPECT_TRUE(file.writeln("b"));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(takeFile(path), std::string("\xFF\xFE"
                                        "a\0\n\0b\0\n\0",
                                        10));
}

}  // namespace

namespace {

namespace fs = std::filesystem;

TEST_F(TxtFileTest, ReplaceTakesThePlaceOnlyWhenClosed) {
  const std::string real = dir.file("real.txt");
  putFile(real, "old\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const std::string link = dir.file("link.txt");
  fs::create_symlink(real, link);
  {
    QzbTxtFile file;
    ASSERT_TRUE(file.open(link.c_str(), QzbTxtFile::Replace, QzbEncodingUtf16LE, 0));
    EXPECT_TRUE(file.writeln("new"));
    const std::string temporary = file.getTemporaryPath().asCstr();
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
    EXPECT_EQ(takeFile(real), "old\n");
    ASSERT_TRUE(file.close());
    EXPECT_FALSE(fs::exists(temporary));
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(takeFile(real), std::string("n\0e\0w\0\n\0", 8));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  {  // Destroyed without close: given up.
    QzbTxtFile file;
    ASSERT_TRUE(file.open(real.c_str(), QzbTxtFile::Replace, -1, 0));
    EXPECT_TRUE(file.writeln("half"));
  }
  // A write that fails (a character Latin-1 cannot hold) makes the close give up.
  QzbTxtFile file;
  ASSERT_TRUE(file.open(real.c_str(), QzbTxtFile::Replace, QzbEncodingLatin1, 0));
  EXPECT_TRUE(file.writeln("first"));
  EXPECT_FALSE(file.writeln("\xE2\x82\xAC"));
  EXPECT_FALSE(file.close());
  EXPECT_NE(std::string(file.getErrorMessage().asCstr()).find(real), std::string::npos);
  EXPECT_EQ(takeFile(real), std::string("n\0e\0w\0\n\0", 8));
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST_F(TxtFileTest, ReplaceRefusesNamingTheFile) {
  const std::string readOnly = dir.file("read-only.txt");
  putFile(readOnly, "old");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read,
                  fs::perm_options::replace);
  const std::string missing = dir.file("no/such/dir/out.txt");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {readOnly, "Failed to replace the file '" + readOnly + "': Permission denied"},
      {missing, "Failed to replace the file '" + missing + "': No such file or directory"},
  };
  for (const auto& c : cases) {
    QzbTxtFile file;
    EXPECT_FALSE(file.open(c.path.c_str(), QzbTxtFile::Replace, -1, 0));
    EXPECT_EQ(file.getErrorMessage().asCstr(), c.message);
  }
  EXPECT_EQ(takeFile(readOnly), "old");
}

}  // namespace

namespace {

TEST_F(TxtFileTest, RegularOnlyAndLineLimitBoundWhatIsRead) {
  QzbTxtFile file;
  EXPECT_FALSE(file.open("/dev/zero", QzbTxtFile::Read, -1, QzbTxtFileRegularOnly));
  EXPECT_STREQ(file.getErrorMessage().asCstr(),
               "Failed to open the file '/dev/zero': It is not a regular file");

  // A file of NULs without a line end, a little longer than the limit (sparse: no disk).
  const std::string endless = dir.file("endless");
  putFile(endless, "");
  fs::resize_file(endless, QzbTxtFileLineLimitBytes + (1 << 20));
  std::vector<char> buffer(1 << 20);
  const auto readAll = [&](int options) {
    EXPECT_TRUE(file.open(endless.c_str(), QzbTxtFile::Read, -1, options));
    long long total = 0;
    for (;;) {
      const int n = file.readln(buffer.data(), static_cast<unsigned int>(buffer.size()), nullptr);
      if (n < 0) return n == -2 ? total : -1;
      total += n;
    }
  };
  EXPECT_EQ(readAll(0), QzbTxtFileLineLimitBytes + (1 << 20));
  EXPECT_EQ(readAll(QzbTxtFileLineLimit), -1);
  EXPECT_EQ(std::string(file.getErrorMessage().asCstr()),
            "The file '" + endless + "' holds a line longer than 64 MiB.");

  // Option files are read so.
  QzbConfigFile config;
  EXPECT_FALSE(config.read(borrowed("/dev/zero")));
  EXPECT_STREQ(config.getErrorMessage().asCstr(),
               "Failed to open the file '/dev/zero': It is not a regular file");
  EXPECT_FALSE(config.read(owned(endless)));
  EXPECT_NE(std::string(config.getErrorMessage().asCstr()).find("64 MiB"), std::string::npos);
}

}  // namespace

namespace {

// Writes `text` in one call in `encoding`; the file's bytes, or "(refused)".
std::string writtenAs(const std::string& path, int encoding, const std::string& text) {
  QzbTxtFile file;
  EXPECT_TRUE(file.open(path.c_str(), QzbTxtFile::Write, encoding, 0));
  EXPECT_TRUE(file.write("start "));
  const bool written = file.write(text.c_str());
  EXPECT_TRUE(file.close());
  return written ? takeFile(path) : "(refused) " + takeFile(path);
}

TEST_F(TxtFileTest, LongTextsAreEncodedInPieces) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80z ";  // 1 to 4 bytes
  const std::string path = dir.file("pieces.txt");
  const struct {
    int encoding;
    std::string text;
  } cases[] = {
      {QzbEncodingUtf16LE, text},
      {QzbEncodingUtf32BE, text},
      {QzbEncodingShiftJis, "\xE3\x81\x82\xE3\x81\x84 abc \xE6\xBC\xA2\xE5\xAD\x97 xyz"},
      {QzbEncodingIso2022Jp, "abc \xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 def \xE6\xBC\xA2"},
      {QzbEncodingWindows1252, "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 12345678"},
      // A character the encoding cannot hold several pieces in: nothing of the call is written.
      {QzbEncodingWindows1252, "caf\xC3\xA9 na\xC3\xAFve 123456 \xE3\x81\x82"},
  };
  const int wholePiece = np_fio_text_write_piece;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string whole = writtenAs(path, c.encoding, c.text);
    np_fio_text_write_piece = 4;
    const std::string pieces = writtenAs(path, c.encoding, c.text);
    np_fio_text_write_piece = wholePiece;
    EXPECT_EQ(pieces, whole);
  }
  EXPECT_EQ(writtenAs(path, QzbEncodingWindows1252, cases[5].text), "(refused) start ");
}

}  // namespace
