// QzbTxtFileFW: byte-order marks, records, bytes given back, appending and encodings.
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "platform/chr/encoding.h"
#include "qzbase/txtfile.h"
#include "test_support.h"

namespace {

class TxtFileFWTest : public LibraryTest {
 protected:
  ScratchDirectory dir;
  std::string path = dir.file("records.dat");
};

TEST_F(TxtFileFWTest, MarkLengthAndFirstRecord) {
  struct Case {
    std::string bytes;
    int options;
    long long tell;
    char first;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "0123456789abcdefghij",
       1, 3, '0'},
      {"\xEF\xBB\xBF"
       "0123456789abcdefghij",
       0, 0, '\xEF'},
      {"\xFF\xFE"
       "0123456789",
       2, 2, '0'},
      {"\xFE\xFF"
       "0123456789",
       3, 2, '0'},
      {std::string("\xFF\xFE\0\0"
                   "A\0\0\0",
                   8),
       1, 4, 'A'},
      {"\xEF", 1, 0, '\xEF'},
      {"\xEF\xBB"
       "x",
       1, 0, '\xEF'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " options " + std::to_string(c.options));
    putFile(path, c.bytes);
    QzbTxtFileFW file;
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFileFW::Read, -1, c.options));
    EXPECT_EQ(file.tell(), c.tell);
    char byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, c.first);
    ASSERT_TRUE(file.recseek(0, 10));
    EXPECT_EQ(file.tell(), c.options != 0 ? c.tell : 0);
  }
}

TEST_F(TxtFileFWTest, RecordsAndBytesGivenBack) {
  std::string data = "\xEF\xBB\xBF";
  for (int record = 0; record < 3; ++record)
    data += std::string(100, static_cast<char>('a' + record));
  putFile(path, data);
  QzbTxtFileFW file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFileFW::Read, -1, 1));
  ASSERT_TRUE(file.recseek(2, 100));
  EXPECT_EQ(file.tell(), 203);
  char buffer[8] = {};
  EXPECT_EQ(file.read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "cc");
  const long long before = file.tell();
  ASSERT_TRUE(file.unread("ab", 2));
  ASSERT_TRUE(file.unread("c", 1));
  EXPECT_TRUE(file.unread("", 0));
  EXPECT_EQ(file.tell(), before - 3);
  EXPECT_EQ(file.read(buffer, 0), 0);  // consumes nothing
  EXPECT_EQ(file.read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "cab");
  EXPECT_EQ(file.tell(), before);
  // Given-back bytes stay in front of a new position; reading runs on into the file.
  ASSERT_TRUE(file.unread("xy", 2));
  ASSERT_TRUE(file.recseek(1, 100));
  EXPECT_EQ(file.read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "xybb");
  // A negative offset fails and keeps the position.
  const long long at = file.tell();
  EXPECT_FALSE(file.recseek(-1, 100));
  EXPECT_EQ(file.tell(), at);
  EXPECT_EQ(file.size(), 303);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(file.getencoding(), -1);
  EXPECT_EQ(file.tell(), 0);
}

TEST_F(TxtFileFWTest, AppendWriteAndEncodings) {
  putFile(path, std::string(50, 'r'));
  {
    QzbTxtFileFW file;
    ASSERT_TRUE(file.open(path.c_str(), QzbTxtFileFW::Append, -1, 0));
    EXPECT_EQ(file.tell(), 50);
    EXPECT_TRUE(file.write("0123456789", 10));
    EXPECT_EQ(file.tell(), 60);
  }
  EXPECT_EQ(takeFile(path).size(), 60u);

  // Write empties the file once, through the probe; a Shift_JIS file converts both ways.
  QzbTxtFileFW file;
  ASSERT_TRUE(file.open(path.c_str(), QzbTxtFileFW::Write, NP_ENC_SHIFT_JIS, 0));
  EXPECT_EQ(file.size(), 0);
  EXPECT_EQ(file.getencoding(), NP_ENC_SHIFT_JIS);
  char encoded[16];
  const int n = file.encode(encoded, sizeof encoded, "\xE6\x97\xA5\xE6\x9C\xAC");
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::string(encoded, 4), "\x93\xFA\x96\x7B");
  EXPECT_TRUE(file.write(encoded, n));
  char decoded[16];
  EXPECT_EQ(file.decode(decoded, sizeof decoded, encoded), 6);
  EXPECT_STREQ(decoded, "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(file.encode(encoded, 3, "\xE6\x97\xA5\xE6\x9C\xAC"), -1);  // too small
  EXPECT_TRUE(file.close());
  // After close the last encoding still converts.
  EXPECT_EQ(file.encode(encoded, sizeof encoded, "\xE6\x97\xA5"), 2);
  EXPECT_EQ(takeFile(path), "\x93\xFA\x96\x7B");
}

TEST_F(TxtFileFWTest, OpenFailuresAndReadErrors) {
  QzbTxtFileFW file;
  EXPECT_FALSE(file.open(path.c_str(), static_cast<QzbTxtFileFW::Mode>(3), -1, 0));
  EXPECT_TRUE(file.getErrorMessage().isNull());
  EXPECT_FALSE(file.open(path.c_str(), QzbTxtFileFW::Read, -1, 0));
  EXPECT_STREQ(file.getErrorMessage().asCstr(), "File operation failed: No such file or directory");
  char buffer[4];
  EXPECT_EQ(file.read(buffer, sizeof buffer), -1);
  EXPECT_FALSE(file.write("x", 1));
  EXPECT_FALSE(file.recseek(0, 1));
}

}  // namespace
