// The length of the valid UTF-8 prefix, with its vector block checks, against a walk with
// the character decoder over texts built from valid and invalid pieces.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/chr/uchar.h"

namespace {

// The valid prefix as the decoder walks it (the text holds no zero byte).
long walkedValidLength(const std::string& text) {
  long i = 0;
  while (i < static_cast<long>(text.size())) {
    int length = 0;
    if (np_uchar_toint(text.c_str() + i, &length) < 0) return i;
    i += length;
  }
  return i;
}

TEST(Utf8ValidLength, AgreesWithTheDecoder) {
  const char* pieces[] = {"a", "abcdefgh", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                          "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xC2\x80", "\xE0\xA0\x80",
                          // invalid: stray continuation, overlong, surrogate, too large, cut
                          "\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE2\x82",
                          "\xF0\x9F\x98"};
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Mostly valid pieces, so that errors fall at every offset of a block.
      const std::size_t piece = random() % 100 < 97 ? random() % 9 : 9 + random() % 11;
      text += pieces[piece];
    }
    ASSERT_EQ(np_uchar_validlength(text.data(), static_cast<long>(text.size())),
              walkedValidLength(text))
        << testing::PrintToString(text);
  }
  // Zero bytes are characters; no terminator is read.
  EXPECT_EQ(np_uchar_validlength(std::string(40, '\0').data(), 40), 40);
  EXPECT_EQ(np_uchar_validlength("ab\xC3\xA9", 3), 2);
}

}  // namespace
