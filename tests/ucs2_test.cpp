// UTF-8 <-> UCS-2 conversion.
#include "platform/chr/ucs2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "utf8_encode.h"

namespace {

using Units = std::vector<std::uint16_t>;

Units toUcs2(const std::string& bytes) {
  const int needed = np_utf8_to_ucs2(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  Units units(needed);
  if (needed > 0) {
    EXPECT_EQ(np_utf8_to_ucs2(bytes.data(), static_cast<int>(bytes.size()), units.data(), needed),
              needed);
  }
  return units;
}

std::string toUtf8(const Units& units) {
  const int needed = np_ucs2_to_utf8(units.data(), static_cast<int>(units.size()), nullptr, 0);
  std::string bytes(needed, '\0');
  if (needed > 0) {
    EXPECT_EQ(np_ucs2_to_utf8(units.data(), static_cast<int>(units.size()), bytes.data(), needed),
              needed);
  }
  return bytes;
}

TEST(Ucs2, BoundariesOfTheEncodings) {
  const std::string text = utf8Encode(0x7F) + utf8Encode(0x80) + utf8Encode(0x7FF) +
                           utf8Encode(0x800) + utf8Encode(0xD7FF) + utf8Encode(0xE000) +
                           utf8Encode(0xFFFF) + utf8Encode(0x10000) + utf8Encode(0x10FFFF);
  const Units expected = {0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xE000,
                          0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF};
  EXPECT_EQ(toUcs2(text), expected);
  EXPECT_EQ(toUtf8(expected), text);
}

// Random texts of every plane, built together with their expected UTF-16 form.
TEST(Ucs2, RoundTripOfRandomTextsOfAllPlanes) {
  std::mt19937 random(4711);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    Units expected;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      char32_t c;
      switch (random() % 5) {
        case 0:
          c = random() % 0x80;
          break;
        case 1:
          c = 0x80 + random() % (0x800 - 0x80);
          break;
        case 2:
          do c = 0x800 + random() % (0x10000 - 0x800);
          while (c >= 0xD800 && c <= 0xDFFF);
          break;
        default:
          c = 0x10000 + random() % (0x110000 - 0x10000);
          break;
      }
      text += utf8Encode(c);
      if (c >= 0x10000) {
        expected.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
        expected.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        expected.push_back(static_cast<std::uint16_t>(c));
      }
    }
    const Units units = toUcs2(text);
    ASSERT_EQ(units, expected) << testing::PrintToString(text);
    ASSERT_EQ(toUtf8(units), text);
  }
}

TEST(Ucs2, TerminatedSourcesIncludeTheTerminator) {
  std::uint16_t units[8];
  ASSERT_EQ(np_utf8_to_ucs2("a\u00E9\u20AC", -1, nullptr, 0), 4);
  ASSERT_EQ(np_utf8_to_ucs2("a\u00E9\u20AC", -1, units, 8), 4);
  EXPECT_EQ(units[0], u'a');
  EXPECT_EQ(units[1], 0x00E9);
  EXPECT_EQ(units[2], 0x20AC);
  EXPECT_EQ(units[3], 0);
  EXPECT_EQ(np_utf8_to_ucs2("", -1, nullptr, 0), 1);

  char bytes[8];
  ASSERT_EQ(np_ucs2_to_utf8(units, -1, nullptr, 0), 7);
  ASSERT_EQ(np_ucs2_to_utf8(units, -1, bytes, 8), 7);
  EXPECT_STREQ(bytes, "a\u00E9\u20AC");
  EXPECT_EQ(np_ucs2_to_utf8(units, -1, bytes, 6), 0);

  // An unpaired surrogate just before the terminator, and a pair.
  const std::uint16_t unpaired[] = {u'x', 0xD83D, 0};
  ASSERT_EQ(np_ucs2_to_utf8(unpaired, -1, bytes, 8), 5);
  EXPECT_STREQ(bytes, "x\uFFFD");
  const std::uint16_t pair[] = {0xD83D, 0xDE00, 0};
  ASSERT_EQ(np_ucs2_to_utf8(pair, -1, bytes, 8), 5);
  EXPECT_STREQ(bytes, "\U0001F600");
}

// The terminator is found by a scan of aligned blocks that begins before the text: every
// length and every start within a line, with units behind the terminator that must not
// be converted, agree with the counted conversion.
TEST(Ucs2, TerminatedSourceAtEveryAlignmentAndLength) {
  alignas(128) std::uint16_t units[256];
  char terminated[512];
  char counted[512];
  for (const int width : {128, 256}) {
    np_ucs2_scan_width(width);
    for (std::size_t start = 0; start < 72; ++start) {
      for (std::size_t length = 0; start + length + 1 < 256; ++length) {
        for (std::size_t i = 0; i < 256; ++i) units[i] = i % 7 == 0 ? 0x00E9 : u'a' + i % 26;
        units[start + length] = 0;
        const int expected = np_ucs2_to_utf8(units + start, static_cast<int>(length) + 1, counted,
                                             static_cast<int>(sizeof counted));
        ASSERT_EQ(np_ucs2_to_utf8(units + start, -1, nullptr, 0), expected)
            << start << " " << length;
        ASSERT_EQ(
            np_ucs2_to_utf8(units + start, -1, terminated, static_cast<int>(sizeof terminated)),
            expected);
        ASSERT_EQ(std::string(terminated, expected), std::string(counted, expected));
      }
    }
  }
  np_ucs2_scan_width(256);
}

struct InvalidCase {
  std::string bytes;
  Units units;
};

constexpr std::uint16_t R = 0xFFFD;

// One U+FFFD for each maximal subpart of an ill-formed sequence.
TEST(Ucs2, InvalidUtf8BecomesReplacementCharacters) {
  const InvalidCase cases[] = {
      {"\x80", {R}},
      {"\xBF\x80", {R, R}},
      {"\xC0\x80", {R, R}},  // C0 and C1 never begin a character
      {"\xC1\xBF", {R, R}},
      {"\xC2", {R}},
      {"\xC2"
       "A",
       {R, u'A'}},
      {"\xE0\x80\x80", {R, R, R}},  // overlong
      {"\xE0\xA0", {R}},            // truncated
      {"\xE1\x80"
       "b",
       {R, u'b'}},
      {"\xED\xA0\x80", {R, R, R}},  // a surrogate
      {"\xED\x9F\xBF", {0xD7FF}},
      {"\xF0\x80\x80\x80", {R, R, R, R}},
      {"\xF0\x90\x80", {R}},
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
      {"\xF5\x80", {R, R}},
      {"\xFE\xFF", {R, R}},
      {"\xF1\x80\x80\xC2\xA9", {R, 0x00A9}},
      {std::string("\xC3\0z", 3), {R, 0, u'z'}},
      // The example of the Unicode standard for maximal subparts.
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Units units = toUcs2(c.bytes);
    EXPECT_EQ(units, c.units);
    // The result converts back into valid UTF-8.
    std::string expected;
    for (std::uint16_t unit : c.units) expected += utf8Encode(unit);
    EXPECT_EQ(toUtf8(units), expected);
  }
}

TEST(Ucs2, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::pair<Units, std::string> cases[] = {
      {{0xD800}, "\uFFFD"},
      {{0xDC00}, "\uFFFD"},
      {{0xD800, u'A'}, "\uFFFDA"},
      {{0xDC00, 0xD800}, "\uFFFD\uFFFD"},
      {{0xD800, 0xD83D, 0xDE00}, "\uFFFD\U0001F600"},
      {{0xD83D, 0xDE00, 0xDE00}, "\U0001F600\uFFFD"},
      {{0x20AC}, "\u20AC"},
      {{0xFFFF}, "\uFFFF"},
  };
  for (const auto& [units, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(expected));
    EXPECT_EQ(toUtf8(units), expected);
  }
  // A pair cut by the source count is unpaired.
  const std::uint16_t pair[] = {0xD83D, 0xDE00};
  char bytes[8];
  ASSERT_EQ(np_ucs2_to_utf8(pair, 1, bytes, 8), 3);
  EXPECT_EQ(std::string(bytes, 3), "\uFFFD");
}

TEST(Ucs2, OutputThatDoesNotFit) {
  // Long enough for the ASCII blocks; the last character needs a pair.
  const std::string text = "abcdefghijklmnop\U0001F600";
  const int needed = np_utf8_to_ucs2(text.c_str(), -1, nullptr, 0);
  ASSERT_EQ(needed, 19);
  Units units(needed, 0x7777);
  // The whole characters that fitted are there, never half a pair.
  EXPECT_EQ(np_utf8_to_ucs2(text.c_str(), -1, units.data(), needed - 2), 0);
  EXPECT_EQ(units[15], u'p');
  EXPECT_EQ(units[16], 0x7777);
  EXPECT_EQ(np_utf8_to_ucs2(text.c_str(), -1, units.data(), needed - 1), 0);
  EXPECT_EQ(units[17], 0xDE00);
  EXPECT_EQ(units[18], 0x7777);
  EXPECT_EQ(np_utf8_to_ucs2(text.c_str(), -1, units.data(), needed), needed);

  const int bytesNeeded = np_ucs2_to_utf8(units.data(), -1, nullptr, 0);
  ASSERT_EQ(bytesNeeded, static_cast<int>(text.size()) + 1);
  std::string bytes(bytesNeeded, '#');
  EXPECT_EQ(np_ucs2_to_utf8(units.data(), -1, bytes.data(), bytesNeeded - 2), 0);
  EXPECT_EQ(bytes.substr(0, 17), "abcdefghijklmnop#");
  EXPECT_EQ(np_ucs2_to_utf8(units.data(), -1, bytes.data(), bytesNeeded), bytesNeeded);
  EXPECT_STREQ(bytes.c_str(), text.c_str());
}

TEST(Ucs2, BadArguments) {
  std::uint16_t units[4];
  char bytes[4];
  EXPECT_EQ(np_utf8_to_ucs2(nullptr, -1, units, 4), 0);
  EXPECT_EQ(np_utf8_to_ucs2("a", -1, units, -1), 0);
  EXPECT_EQ(np_utf8_to_ucs2("a", -1, nullptr, 4), 0);
  EXPECT_EQ(np_utf8_to_ucs2("a", 0, units, 4), 0);
  EXPECT_EQ(np_ucs2_to_utf8(nullptr, -1, bytes, 4), 0);
  EXPECT_EQ(np_ucs2_to_utf8(units, -1, bytes, -1), 0);
  EXPECT_EQ(np_ucs2_to_utf8(units, 0, bytes, 4), 0);
}

}  // namespace
