#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/chr/uchar.h"

namespace {

TEST(UcharDecode, ValidAndInvalidSequences) {
  struct Case {
    const char* bytes;
    int codePoint;
    int length;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\x80", -1, 1},          // overlong NUL
      {"\xC1\xBF", -1, 1},          // overlong
      {"\xE0\x9F\xBF", -1, 1},      // overlong three-byte
      {"\xF0\x8F\xBF\xBF", -1, 1},  // overlong four-byte
      {"\xED\xA0\x80", -1, 1},      // surrogate
      {"\xF4\x90\x80\x80", -1, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", -1, 1},
      {"\xE2\x82", -1, 1},      // truncated
      {"\xF0\x9F\x98", -1, 1},  // truncated
      {"\x80", -1, 1},          // stray continuation
  };
  for (const Case& c : cases) {
    int length = -5;
    EXPECT_EQ(np_uchar_toint(c.bytes, &length), c.codePoint) << testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(UcharWalk, CountSeekTellAgreeOnMixedAndInvalidText) {
  const std::string text =
      "abcdefghij\xC3\xA9\xE2\x82\xAC\xFF\x80xyz\xF0\x9F\x98\x80"
      "0123456789";
  const int characters = np_uchar_length(text.c_str());
  EXPECT_EQ(characters, 10 + 2 + 2 + 3 + 1 + 10);
  int bytes = 0;
  EXPECT_EQ(np_uchar_measure(text.c_str(), &bytes), characters);
  EXPECT_EQ(bytes, static_cast<int>(text.size()));
  for (int n = 0; n <= characters; ++n) {
    const char* p = np_uchar_seek(text.c_str(), n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(np_uchar_tell(text.c_str(), p), n);
    EXPECT_EQ(np_uchar_nlength(text.c_str(), static_cast<int>(p - text.c_str())), n);
  }
  EXPECT_EQ(np_uchar_seek(text.c_str(), characters + 1), nullptr);
  EXPECT_EQ(np_uchar_length(nullptr), 0);
  EXPECT_EQ(np_uchar_length(""), 0);
}

// The measuring pass reads whole aligned blocks, and lines of them for runs of ASCII: with
// both scan widths, every start alignment and every end position within and across blocks,
// with characters that straddle block ends and invalid bytes, must count as the walk does.
TEST(UcharWalk, MeasureAgreesWithWalkAtEveryAlignment) {
  const std::string patterns[] = {
      "abc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\x80\xE2\x82"
      "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\xC3",
      std::string(300, 'a') + "\xC3\xA9",
  };
  constexpr std::size_t maxSize = 320;
  alignas(64) char buffer[64 + maxSize + 1];
  for (const int width : {128, 256}) {
    np_uchar_scan_width(width);
    for (const std::string& pattern : patterns) {
      for (std::size_t start = 0; start < 64; ++start) {
        for (std::size_t size = 0; size <= maxSize; ++size) {
          char* text = buffer + start;
          for (std::size_t i = 0; i < size; ++i) text[i] = pattern[i % pattern.size()];
          text[size] = '\0';
          int bytes = -1;
          const int characters = np_uchar_measure(text, &bytes);
          ASSERT_EQ(bytes, static_cast<int>(size)) << width << " " << start << " " << size;
          ASSERT_EQ(characters, np_uchar_nlength(text, static_cast<int>(size)))
              << width << " " << start << " " << size;
        }
      }
    }
  }
  np_uchar_scan_width(256);
}

TEST(UcharWalk, BoundedCopyKeepsWholeCharactersAndMayOverlap) {
  char buffer[16];
  EXPECT_EQ(np_uchar_bufncopy(buffer,
                              "a\xE2\x82\xAC"
                              "b",
                              sizeof buffer, 2),
            4);
  EXPECT_STREQ(buffer, "a\xE2\x82\xAC");
  EXPECT_EQ(np_uchar_bufncopy(buffer,
                              "a\xE2\x82\xAC"
                              "b",
                              3, 5),
            1)
      << "no half character";
  EXPECT_STREQ(buffer, "a");
  char same[] = "\xC3\xA9t\xC3\xA9";
  EXPECT_EQ(np_uchar_bufncopy(same, same, sizeof same, 2), 3);
  EXPECT_STREQ(same, "\xC3\xA9t");
}

}  // namespace
