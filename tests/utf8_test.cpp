// The shared UTF-8 decoder and its uses: well-formed and ill-formed sequences with their
// maximal ill-formed parts, reading no more than allowed, and cutting an incomplete
// character off the end of a buffer.
#include "platform/chr/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/msg/qzmsg13_buffer.h"

namespace {

TEST(Utf8Decode, SequencesAndMaximalIllFormedParts) {
  struct Case {
    const char* bytes;
    std::size_t available;
    int length;
    std::uint32_t codePoint;
  };
  const Case cases[] = {
      {"A", 4, 1, 0x41},
      {"", 4, 1, 0},
      {"\x7F", 4, 1, 0x7F},
      {"\xC2\x80", 4, 2, 0x80},
      {"\xDF\xBF", 4, 2, 0x7FF},
      {"\xE0\xA0\x80", 4, 3, 0x800},
      {"\xED\x9F\xBF", 4, 3, 0xD7FF},
      {"\xEE\x80\x80", 4, 3, 0xE000},
      {"\xEF\xBF\xBF", 4, 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
      {"\x80", 4, -1, 0},      // a lone continuation byte
      {"\xC0\xAF", 4, -1, 0},  // overlong lead bytes never begin a character
      {"\xC1\xBF", 4, -1, 0},
      {"\xF5\x80\x80\x80", 4, -1, 0},
      {"\xFF", 4, -1, 0},
      {"\xE0\x9F\x80", 4, -1, 0},  // overlong three-byte form
      {"\xED\xA0\x80", 4, -1, 0},  // a surrogate
      {"\xF0\x8F\xBF\xBF", 4, -1, 0},
      {"\xF4\x90\x80\x80", 4, -1, 0},  // above U+10FFFF
      {"\xE2\x82", 4, -2, 0},          // cut short by the terminator
      {"\xF0\x9F\x98", 4, -3, 0},
      {"\xF0\x9F\x98"
       "A",
       4, -3, 0},
      {"\xE2\x82\xAC", 2, -2, 0},  // no more bytes may be read
      {"\xC3\xA9", 1, -1, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t codePoint = 0;
    const int length =
        np_utf8_decode(reinterpret_cast<const unsigned char*>(c.bytes), c.available, &codePoint);
    EXPECT_EQ(length, c.length) << testing::PrintToString(std::string(c.bytes));
    if (length > 0) {
      EXPECT_EQ(codePoint, c.codePoint) << testing::PrintToString(std::string(c.bytes));
    }
  }
}

TEST(Utf8Decode, IncompleteCharacterAtTheEnd) {
  struct Case {
    const char* text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0},          {"abc", 3},           {"ab\xC3", 2},       {"ab\xC3\xA9", 4},
      {"a\xE2\x82", 1}, {"a\xE2", 1},         {"\xF0\x9F\x98", 0}, {"\xF0\x9F\x98\x80", 4},
      {"a\xE0\x80", 3},  // not valid so far: kept as it is
      {"a\x80\x80", 3}, {"a\xC3\xA9\x80", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(np_utf8_complete_length(reinterpret_cast<const unsigned char*>(c.text),
                                      std::strlen(c.text)),
              c.length)
        << testing::PrintToString(std::string(c.text));
  }
}

TEST(Utf8Decode, FullTextBufferEndsOnACharacter) {
  char buffer[6];
  qzmsg13::TextBuffer text(buffer, sizeof buffer);
  text.appendText("ab\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_STREQ(buffer, "ab\xE2\x82\xAC");
  char small[5];
  qzmsg13::TextBuffer formatted(small, sizeof small);
  formatted.append("%s", "abc\xC3\xA9");
  EXPECT_STREQ(small, "abc");
}

}  // namespace
