// UCS-2 converters, conversion into caller buffers, the string's UCS-2 members and
// unique identifiers.
#include "qzbase/unicode.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "platform/chr/uchar.h"
#include "qzbase/string.h"
#include "utf8_encode.h"

namespace {

using UnicodeTest = LibraryTest;
using Units = std::vector<unsigned short>;

Units unitsOf(const QzUtf8ToUC& converter) {
  QzUtf8ToUC& c = const_cast<QzUtf8ToUC&>(converter);
  return c.ucString() == nullptr ? Units() : Units(c.ucString(), c.ucString() + c.bufLength());
}

TEST_F(UnicodeTest, Utf8ToUcs2) {
  struct Case {
    const char* text;
    Units units;  // terminator included
  };
  const Case cases[] = {
      {"abc", {'a', 'b', 'c', 0}},
      {"", {0}},
      {"\xC3\xA9", {0xE9, 0}},
      {"\xE2\x82\xAC", {0x20AC, 0}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}},
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF, 0}},
      {"a\xFF"
       "b",
       {'a', 0xFFFD, 'b', 0}},
      {"\xC3", {0xFFFD, 0}},
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0}},  // an encoded surrogate is invalid
      {"\xE2\x82x", {0xFFFD, 'x', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    QzUtf8ToUC converter;
    ASSERT_TRUE(converter.set(c.text));
    EXPECT_EQ(unitsOf(converter), c.units);
    EXPECT_EQ(converter.bufLength(), static_cast<int>(c.units.size()));
    EXPECT_EQ(converter.bufLengthBytes(), 2 * static_cast<int>(c.units.size()));
  }
  QzUtf8ToUC empty;
  EXPECT_TRUE(empty.set("abc"));
  EXPECT_TRUE(empty.set(nullptr));
  EXPECT_EQ(empty.bufLength(), 0);
  EXPECT_EQ(empty.ucString(), nullptr);
}

TEST_F(UnicodeTest, Ucs2ToUtf8) {
  struct Case {
    Units units;  // without terminator
    const char* text;
  };
  const Case cases[] = {
      {{'a', 'b', 'c'}, "abc"},
      {{0x20AC}, "\xE2\x82\xAC"},
      {{0xE9, 'x'}, "\xC3\xA9x"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83D}, "\xEF\xBF\xBD"},  // unpaired high surrogate
      {{0xDE00, 'a'},
       "\xEF\xBF\xBD"
       "a"},  // unpaired low surrogate
      {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{'a', 0, 'b'}, "a"},  // the text ends at the first 0 unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QzUCToUtf8 converter;
    ASSERT_TRUE(converter.set(static_cast<int>(c.units.size())));
    std::copy(c.units.begin(), c.units.end(), converter.ucString());
    EXPECT_EQ(converter.bufLength(), static_cast<int>(c.units.size()));
    EXPECT_EQ(converter.bufLengthBytes(), 2 * static_cast<int>(c.units.size()));
    const char* utf8 = converter.utf8String();
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, c.text);
    converter.ucString()[0] = 'Z';
    EXPECT_EQ(converter.utf8String(), utf8) << "the UTF-8 text is kept once made";
    EXPECT_STREQ(converter.utf8String(), c.text);
  }
  QzUCToUtf8 empty;
  EXPECT_TRUE(empty.set(0));
  EXPECT_EQ(empty.ucString(), nullptr);
  ASSERT_NE(empty.utf8String(), nullptr);
  EXPECT_STREQ(empty.utf8String(), "");
  EXPECT_FALSE(empty.set(-1));
  EXPECT_EQ(empty.bufLength(), 0);
}

// Random valid texts over all planes survive the round trip, and their UCS-2 form is the
// independent encoding of their code points.
TEST_F(UnicodeTest, RoundTripOverAllPlanes) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> plane(0, 16);
  std::uniform_int_distribution<int> within(0, 0xFFFF);
  std::uniform_int_distribution<int> size(0, 40);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    Units expected;
    for (int n = size(random); n > 0; --n) {
      char32_t c = static_cast<char32_t>(plane(random) << 16 | within(random));
      if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = 'x';
      text += utf8Encode(c);
      if (c >= 0x10000) {
        expected.push_back(static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10)));
        expected.push_back(static_cast<unsigned short>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        expected.push_back(static_cast<unsigned short>(c));
      }
    }
    expected.push_back(0);
    QzbString s;
    s.assign(text.c_str());
    QzUtf8ToUC* ucs2 = s.asUCS2();
    ASSERT_NE(ucs2, nullptr);
    ASSERT_EQ(unitsOf(*ucs2), expected);
    QzbString back;
    back.fromUCS2(ucs2->ucString());
    EXPECT_EQ(back.asCstr(), text);
    EXPECT_EQ(back.length(), s.length());
    QzUCToUtf8 reverse;
    ASSERT_TRUE(reverse.set(ucs2->bufLength() - 1));
    std::copy(expected.begin(), expected.end() - 1, reverse.ucString());
    EXPECT_EQ(reverse.utf8String(), text);
    ucs2->release();
  }
}

TEST_F(UnicodeTest, StringMembers) {
  QzbString null;
  QzUtf8ToUC* ucs2 = null.asUCS2();
  ASSERT_NE(ucs2, nullptr);
  EXPECT_EQ(unitsOf(*ucs2), Units{0}) << "a null string converts as \"\"";
  ucs2->release();

  const unsigned short invalid[] = {'a', 0xDC00, 0xD800, 'b', 0};
  QzbString s;
  s.fromUCS2(invalid);
  EXPECT_STREQ(s.asCstr(),
               "a\xEF\xBF\xBD\xEF\xBF\xBD"
               "b")
      << "never invalid UTF-8";
  EXPECT_EQ(s.length(), 4u);
  s.fromUCS2(nullptr);
  EXPECT_FALSE(s.isNull());
  EXPECT_STREQ(s.asCstr(), "");

  const char text[] = "st\xC3\xA4tic";
  QzbString borrowed(text, true);
  const unsigned short other[] = {'n', 'e', 'w', 0};
  borrowed.fromUCS2(other);
  EXPECT_STREQ(borrowed.asCstr(), "new");
  EXPECT_STREQ(text, "st\xC3\xA4tic");
}

TEST_F(UnicodeTest, ConvertersCopyTheirTexts) {
  QzUtf8ToUC a;
  ASSERT_TRUE(a.set("copy \xE2\x82\xAC"));
  QzUtf8ToUC b(a);
  QzUtf8ToUC c;
  c.set("other");
  c = a;
  c = c;
  EXPECT_NE(b.ucString(), a.ucString());
  EXPECT_EQ(unitsOf(b), unitsOf(a));
  EXPECT_EQ(unitsOf(c), unitsOf(a));

  QzUCToUtf8 x;
  ASSERT_TRUE(x.set(2));
  x.ucString()[0] = 0xE9;
  x.ucString()[1] = 'y';
  const char* utf8 = x.utf8String();
  QzUCToUtf8 y;
  y = x;
  QzUCToUtf8 z(x);
  EXPECT_NE(y.ucString(), x.ucString());
  EXPECT_NE(y.utf8String(), utf8);
  EXPECT_STREQ(y.utf8String(), "\xC3\xA9y");
  EXPECT_STREQ(z.utf8String(), "\xC3\xA9y");
  EXPECT_EQ(z.bufLength(), 2);

  QzUCToUtf8* heap = new QzUCToUtf8;
  ASSERT_TRUE(heap->set(3));
  heap->release();
}

TEST_F(UnicodeTest, ConversionIntoCallerBuffers) {
  unsigned short source[] = {'a', 0x20AC, 0xD83D, 0xDE00, 0};  // a € 😀
  struct Utf8Case {
    int size;
    const char* expected;
  };
  const Utf8Case utf8Cases[] = {
      {64, "a\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {9, "a\xE2\x82\xAC\xF0\x9F\x98\x80"},  // exactly fits with its terminator
      {8, "a\xE2\x82\xAC"},                  // the emoji no longer fits
      {5, "a\xE2\x82\xAC"},
      {4, "a"},
      {1, ""},
  };
  for (const Utf8Case& c : utf8Cases) {
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    convertUCToUtf8(source, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
  }
  char text[] = "a\xE2\x82\xAC\xF0\x9F\x98\x80";
  struct Ucs2Case {
    int units;
    Units expected;  // terminator included
  };
  const Ucs2Case ucs2Cases[] = {
      {16, {'a', 0x20AC, 0xD83D, 0xDE00, 0}},
      {5, {'a', 0x20AC, 0xD83D, 0xDE00, 0}},
      {4, {'a', 0x20AC, 0}},  // a surrogate pair is not split
      {3, {'a', 0x20AC, 0}},
      {1, {0}},
  };
  for (const Ucs2Case& c : ucs2Cases) {
    unsigned short buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0x7777);
    convertUtf8ToUC(text, buffer, c.units);
    EXPECT_EQ(Units(buffer, buffer + c.expected.size()), c.expected) << "units " << c.units;
  }
}

TEST_F(UnicodeTest, AllocationFailuresLeaveEmptyConverters) {
  bool failedSomewhere = false;
  for (int n = 1; n < 6; ++n) {
    qzbMemPoolFailRequest(n);
    QzUtf8ToUC a;
    const bool setOk = a.set("text \xE2\x82\xAC");
    QzUtf8ToUC copy(a);
    QzUCToUtf8 b;
    const bool sized = b.set(2);
    if (sized) {
      b.ucString()[0] = 'o';
      b.ucString()[1] = 'k';
    }
    const char* utf8 = sized ? b.utf8String() : nullptr;
    QzbString s;
    s.assign("keep");
    s.fromUCS2(a.ucString() != nullptr ? a.ucString() : b.ucString());
    qzbMemPoolFailRequest(0);
    failedSomewhere |= !setOk || !sized || (sized && utf8 == nullptr);
    EXPECT_EQ(setOk, a.ucString() != nullptr);
    EXPECT_EQ(a.bufLength(), setOk ? 7 : 0);
    EXPECT_TRUE(copy.bufLength() == 0 || copy.bufLength() == 7);
    if (utf8 != nullptr) {
      EXPECT_STREQ(utf8, "ok");
    }
  }
  EXPECT_TRUE(failedSomewhere);
}

TEST_F(UnicodeTest, FirstInvalidUtf8Sequence) {
  struct Case {
    const char* text;
    int64 offset;
  } cases[] = {
      {"", -1},
      {"abc \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", -1},
      {"\xEF\xBF\xBD", -1},     // U+FFFD itself is valid
      {"ab\x80", 2},            // stray continuation byte
      {"a\xC3", 1},             // truncated sequence
      {"\xC3\xA9\xC3(", 2},     // missing continuation byte
      {"x\xC0\xAF", 1},         // overlong
      {"\xED\xA0\x80", 0},      // surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xE2\x82\xAC\xFF", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(qzbUtf8InvalidOffset(c.text), c.offset) << c.text;
  EXPECT_EQ(qzbUtf8InvalidOffset(nullptr), -1);
  // Long texts are checked by blocks: the offset is still that of the first bad byte.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab\xC3\xA9";
  EXPECT_EQ(qzbUtf8InvalidOffset(text.c_str()), -1);
  text[103] = '(';
  EXPECT_EQ(qzbUtf8InvalidOffset(text.c_str()), 102);
}

TEST_F(UnicodeTest, IdentifiersAreShortAndUniqueInTheProcess) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    const QzbString id = qzbGetUUID();
    ASSERT_FALSE(id.isNull());
    ASSERT_GT(id.length(), 0u);
    ASSERT_LE(id.length(), 19u);
    ASSERT_TRUE(seen.insert(id.asCstr()).second) << "repeated " << id.asCstr();
  }
}

// Two processes started together draw different identifiers.
TEST(UnicodeProcesses, IdentifiersDifferAcrossProcesses) {
  const std::string command = std::string(QZB_QZB_TOOL) + " uuid 2000";
  FILE* first = popen(command.c_str(), "r");
  FILE* second = popen(command.c_str(), "r");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::set<std::string> seen;
  int lines = 0;
  for (FILE* output : {first, second}) {
    char line[64];
    while (std::fgets(line, sizeof line, output) != nullptr) {
      std::string id(line);
      if (!id.empty() && id.back() == '\n') id.pop_back();
      EXPECT_LE(id.size(), 19u);
      EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
      ++lines;
    }
  }
  EXPECT_EQ(pclose(first), 0);
  EXPECT_EQ(pclose(second), 0);
  EXPECT_EQ(lines, 4000);
}

}  // namespace
