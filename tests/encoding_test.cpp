// Encoding numbers from character-set names, and whole-text conversion both ways.
#include "platform/chr/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(EncodingNames, AliasesInAnyCase) {
  struct Case {
    const char* name;
    int encoding;
  };
  const Case cases[] = {
      {"UTF-8", NP_ENC_UTF8},
      {"utf8", NP_ENC_UTF8},
      {"latin1", NP_ENC_LATIN1},
      {"ISO-8859-1", NP_ENC_LATIN1},
      {"cp1252", NP_ENC_WINDOWS1252},
      {"Windows-1252", NP_ENC_WINDOWS1252},
      {"SJIS", NP_ENC_SHIFT_JIS},
      {"shift_jis", NP_ENC_SHIFT_JIS},
      {"ANSI_X3.4-1968", NP_ENC_ASCII},
      {"UTF-16LE", NP_ENC_UTF16LE},
      {"utf-16be", NP_ENC_UTF16BE},
      {"UCS-2", NP_ENC_UCS2},
      {"UTF-16", NP_ENC_UCS2},
      {"UTF-32LE", NP_ENC_UTF32LE},
      {"EUC-JP", NP_ENC_EUC_JP},
      {"koi8-r", NP_ENC_KOI8_R},
      {"no such charset", -1},
      {"", -1},
      {"ibm-37", -1},  // known to ICU, not to the files
  };
  for (const Case& c : cases) EXPECT_EQ(np_uchar_getenc(c.name), c.encoding) << c.name;
  EXPECT_EQ(np_uchar_getenc(nullptr), -1);
  // Every number has a name that maps back to it.
  for (int e = NP_ENC_UTF8; e <= NP_ENC_IBM850; ++e) {
    ASSERT_NE(np_uchar_encname(e), nullptr) << e;
    EXPECT_EQ(np_uchar_getenc(np_uchar_encname(e)), e) << np_uchar_encname(e);
  }
  EXPECT_EQ(np_uchar_encname(0), nullptr);
}

TEST(EncodingConversion, BothWays) {
  // UCS-2: machine-order units with a surrogate pair, terminated by a zero unit.
  const std::uint16_t wide[] = {'a', 0xE9, 0xD83D, 0xDE00, 0};
  char utf8[16];
  EXPECT_EQ(np_uchar_encode(NP_ENC_UCS2, wide, utf8, sizeof utf8), 7);
  EXPECT_STREQ(utf8, "a\xC3\xA9\xF0\x9F\x98\x80");
  std::uint16_t back[8];
  EXPECT_EQ(np_uchar_decode(NP_ENC_UCS2, utf8, back, sizeof back), 8);
  EXPECT_EQ(std::memcmp(back, wide, sizeof wide), 0);

  // UTF-32: 32-bit units, terminated by a zero unit (here in the machine's order, little).
  const char32_t wider[] = U"ab\u00e9\U0001F600";
  EXPECT_EQ(np_uchar_encode(NP_ENC_UTF32LE, wider, utf8, sizeof utf8), 8);
  EXPECT_STREQ(utf8, "ab\xC3\xA9\xF0\x9F\x98\x80");
  char32_t widerBack[8];
  EXPECT_EQ(np_uchar_decode(NP_ENC_UTF32LE, utf8, widerBack, sizeof widerBack), 16);
  EXPECT_EQ(std::memcmp(widerBack, wider, sizeof wider), 0);

  EXPECT_EQ(np_uchar_encode(NP_ENC_LATIN1, "caf\xE9", utf8, sizeof utf8), 5);
  EXPECT_STREQ(utf8, "caf\xC3\xA9");
  char latin1[8];
  EXPECT_EQ(np_uchar_decode(NP_ENC_LATIN1, "caf\xC3\xA9", latin1, sizeof latin1), 4);
  EXPECT_STREQ(latin1, "caf\xE9");

  // Failures leave an empty text: no room, unmappable, invalid, unknown encoding.
  EXPECT_EQ(np_uchar_encode(NP_ENC_LATIN1, "caf\xE9", utf8, 5), -1);
  EXPECT_STREQ(utf8, "");
  EXPECT_EQ(np_uchar_decode(NP_ENC_LATIN1, "\xE2\x82\xAC", latin1, sizeof latin1), -1);
  EXPECT_EQ(np_uchar_decode(NP_ENC_LATIN1, "\xFF", latin1, sizeof latin1), -1);
  EXPECT_EQ(np_uchar_encode(NP_ENC_UTF8, "\xC3", utf8, sizeof utf8), -1);
  EXPECT_EQ(np_uchar_encode(NP_ENC_SHIFT_JIS, "\x81", utf8, sizeof utf8), -1);
  EXPECT_EQ(np_uchar_encode(999, "x", utf8, sizeof utf8), -1);
  EXPECT_EQ(np_uchar_encode(NP_ENC_UTF8, nullptr, utf8, sizeof utf8), -1);
}

}  // namespace
