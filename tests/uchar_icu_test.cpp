// Character classes, case-insensitive order and case mapping of the character services.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/chr/uchar.h"
#include "test_support.h"
#include "utf8_encode.h"

namespace {

struct ClassCase {
  const char* text;
  bool space, digit, alpha, ascii;
  int length;
};

TEST(UcharClasses, ClassAndLengthOfEachCharacter) {
  const ClassCase cases[] = {
      {" ", true, false, false, true, 1},
      {"\t", true, false, false, true, 1},
      {"\r", true, false, false, true, 1},
      {"\x1C", false, false, false, true, 1},  // a separator control, not White_Space
      {"\x7F", false, false, false, true, 1},
      {"7", false, true, false, true, 1},
      {"q", false, false, true, true, 1},
      {"Z", false, false, true, true, 1},
      {"_", false, false, false, true, 1},
      {"\u00A0", true, false, false, false, 2},             // no-break space
      {"\u0085", true, false, false, false, 2},             // next line
      {"\u3000", true, false, false, false, 3},             // ideographic space
      {"\u200B", false, false, false, false, 3},            // zero width space is not White_Space
      {"\u00E9", false, false, true, false, 2},             // é
      {"\u4E2D", false, false, true, false, 3},             // a CJK ideograph (Lo)
      {"\u0663", false, true, false, false, 2},             // Arabic-Indic three
      {"\uFF15", false, true, false, false, 3},             // fullwidth five
      {"\U0001D7D8", false, true, false, false, 4},         // mathematical double-struck zero
      {"\U00010400", false, false, true, false, 4},         // Deseret capital long I
      {"\u00BD", false, false, false, false, 2},            // ½ is a number, not a digit
      {"\x80", false, false, false, false, 1},              // stray continuation byte
      {"\xC3", false, false, false, false, 1},              // truncated
      {"\xC0\xA0", false, false, false, false, 1},          // overlong space
      {"\xED\xA0\x80", false, false, false, false, 1},      // surrogate
      {"\xF4\x90\x80\x80", false, false, false, false, 1},  // above U+10FFFF
      {"", false, false, false, false, 0},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    int length = -7;
    EXPECT_EQ(np_uchar_isspace(c.text, &length) != 0, c.space);
    EXPECT_EQ(length, c.length);
    length = -7;
    EXPECT_EQ(np_uchar_isdigit(c.text, &length) != 0, c.digit);
    EXPECT_EQ(length, c.length);
    length = -7;
    EXPECT_EQ(np_uchar_isalpha(c.text, &length) != 0, c.alpha);
    EXPECT_EQ(length, c.length);
    length = -7;
    EXPECT_EQ(np_uchar_isascii(c.text, &length) != 0, c.ascii);
    EXPECT_EQ(length, c.length);
  }
}

TEST(UcharClasses, NullArgumentsAreNoCharacter) {
  int length = -7;
  EXPECT_EQ(np_uchar_isspace(nullptr, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_NE(np_uchar_isalpha("a", nullptr), 0);
}

std::string fold(const std::string& text) {
  const int size = np_uchar_fold(text.c_str(), nullptr, 0);
  std::string out(size + 1, '\0');
  EXPECT_EQ(np_uchar_fold(text.c_str(), out.data(), size + 1), size);
  out.resize(size);
  return out;
}

struct OrderCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(UcharIcomp, OrdersByFoldedCodePoints) {
  const OrderCase cases[] = {
      {"abc", "ABC", 0},
      {"", "", 0},
      {"", "a", -1},
      {"abc", "abcd", -1},
      {"a", "B", -1},
      {"Z", "a", 1},
      {"_", "A", -1},  // "_" lies between the capitals and the small letters
      {"Stra\u00DFe", "STRASSE", 0},
      {"\u1E9E", "ss", 0},      // capital sharp s
      {"\uFB03", "FFI", 0},     // ligature ffi
      {"\u03A3", "\u03C2", 0},  // capital and final sigma
      {"\u0390", "\u03B9\u0308\u0301", 0},
      {"\u00C9t\u00C9", "\u00E9T\u00E9", 0},
      {"x\u00E9", "x\u00C9", 0},  // same lead byte, different continuation byte
      {"\u00E9", "f", 1},         // U+00E9 after every ASCII letter
      {"\u00E9", "\u00E8", 1},
      {"\U00010400", "\U00010428", 0},  // Deseret, four bytes each
      {"a\xFF", "A\xFF", 0},
      {"\x80", "z", 1},
      {"ss\xC3", "SS\xC3", 0},  // truncated character kept as a byte
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(sign(np_uchar_icomp(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(np_uchar_icomp(c.b, c.a)), -c.expected);
  }
}

TEST(UcharIcomp, NullSortsFirst) {
  EXPECT_EQ(np_uchar_icomp(nullptr, nullptr), 0);
  EXPECT_LT(np_uchar_icomp(nullptr, ""), 0);
  EXPECT_GT(np_uchar_icomp("", nullptr), 0);
}

// The comparison walks and folds piece by piece; over random texts, including long ones and
// invalid bytes, it must agree with comparing the folded whole texts.
TEST(UcharIcomp, AgreesWithComparingFoldedTexts) {
  const std::vector<std::string> pieces = {
      "a",      "A",      "s",      "S",        "ss",         "z",          "_",
      "\u00DF", "\u1E9E", "\u00E9", "\u00C9",   "\u03A3",     "\u03C3",     "\u03C2",
      "\uFB03", "\u0130", "\u0131", "\u0390",   "\U00010400", "\U00010428", "\u4E2D",
      "\x80",   "\xBF",   "\xC3",   "\xE2\x82", "\xFF",       "\xF0\x9F"};
  std::mt19937 random(20240611);
  auto makeText = [&](std::size_t pieceCount) {
    std::string text;
    for (std::size_t i = 0; i < pieceCount; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::size_t count = round % 3 == 0 ? 1 + random() % 90 : 1 + random() % 6;
    std::string a = makeText(count);
    // Often the same text in other case, or with a small change, so that texts agree long.
    std::string b = round % 2 == 0 ? a : makeText(count);
    if (round % 4 == 0 && !b.empty()) b[random() % b.size()] ^= 0x20;
    if (round % 5 == 0) b += makeText(1);
    SCOPED_TRACE(testing::PrintToString(a) + " | " + testing::PrintToString(b));
    const int expected = sign(std::strcmp(fold(a).c_str(), fold(b).c_str()));
    ASSERT_EQ(sign(np_uchar_icomp(a.c_str(), b.c_str())), expected);
    ASSERT_EQ(sign(np_uchar_icomp(b.c_str(), a.c_str())), -expected);
  }
}

// A difference, a change of case, a non-ASCII character or the end of one text at every
// position of texts long enough for the block-wise comparison.
TEST(UcharIcomp, LongTextsDifferingAnywhere) {
  const std::string base = "The Quick Brown Fox Jumps Over The Lazy Dog 0123456789";
  for (std::size_t k = 0; k < base.size(); ++k) {
    SCOPED_TRACE(k);
    std::string other = base;
    other[k] ^= 0x20;
    const bool letter = std::isalpha(static_cast<unsigned char>(base[k])) != 0;
    EXPECT_EQ(sign(np_uchar_icomp(base.c_str(), other.c_str())),
              letter ? 0 : sign(std::strcmp(fold(base).c_str(), fold(other).c_str())));
    other = base;
    other[k] = '~';
    EXPECT_LT(np_uchar_icomp(base.c_str(), other.c_str()), 0);
    EXPECT_GT(np_uchar_icomp(other.c_str(), base.c_str()), 0);
    other = base.substr(0, k) + "\u00DF" + base.substr(k);
    EXPECT_EQ(sign(np_uchar_icomp(base.c_str(), other.c_str())),
              sign(std::strcmp(fold(base).c_str(), fold(other).c_str())));
    other = base.substr(0, k);
    EXPECT_GT(np_uchar_icomp(base.c_str(), other.c_str()), 0);
    EXPECT_LT(np_uchar_icomp(other.c_str(), base.c_str()), 0);
  }
}

// Every character against its folded form, all in one text so that the comparison folds
// it in many pieces.
TEST(UcharIcomp, EveryCharacterEqualsItsFoldedForm) {
  std::string all;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all += utf8Encode(c);
  }
  const std::string folded = fold(all);
  EXPECT_NE(folded, all);
  EXPECT_EQ(np_uchar_icomp(all.c_str(), folded.c_str()), 0);
  EXPECT_EQ(np_uchar_icomp(folded.c_str(), all.c_str()), 0);
}

struct MappingCase {
  const char* source;
  const char* lower;
  const char* upper;
  const char* folded;
};

TEST(UcharCaseMapping, FullMappingsOfTheRootLocale) {
  const MappingCase cases[] = {
      {"", "", "", ""},
      {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42", "hello, world 42"},
      {"Stra\u00DFe", "stra\u00DFe", "STRASSE", "strasse"},
      {"\u1E9E", "\u00DF", "\u1E9E", "ss"},
      {"\u039F\u03A3\u039F\u03A3", "\u03BF\u03C3\u03BF\u03C2", "\u039F\u03A3\u039F\u03A3",
       "\u03BF\u03C3\u03BF\u03C3"},                // final sigma when lowercasing
      {"\u0130", "i\u0307", "\u0130", "i\u0307"},  // no Turkish rules in the root locale
      {"I", "i", "I", "i"},
      {"\uFB03", "\uFB03", "FFI", "ffi"},
      {"\u01C5", "\u01C6", "\u01C4", "\u01C6"},  // title-case digraph
      {"\U00010400x", "\U00010428x", "\U00010400X", "\U00010428x"},
      {"a\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
  };
  using Map = int (*)(const char*, char*, int);
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.source);
    const std::pair<Map, const char*> mappings[] = {
        {np_uchar_lower, c.lower}, {np_uchar_upper, c.upper}, {np_uchar_fold, c.folded}};
    for (const auto& [map, expected] : mappings) {
      const int size = static_cast<int>(std::strlen(expected));
      EXPECT_EQ(map(c.source, nullptr, 0), size);
      std::vector<char> buffer(size + 1, 'x');
      ASSERT_EQ(map(c.source, buffer.data(), size + 1), size);
      EXPECT_STREQ(buffer.data(), expected);
      // One byte short of the terminator does not fit: the buffer is left empty.
      if (size > 0) {
        EXPECT_EQ(map(c.source, buffer.data(), size), -1);
        EXPECT_EQ(buffer[0], '\0');
      }
    }
  }
}

TEST(UcharCaseMapping, BadArguments) {
  char buffer[16] = "x";
  EXPECT_EQ(np_uchar_upper(nullptr, nullptr, 0), 0);
  EXPECT_EQ(np_uchar_upper(nullptr, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(np_uchar_upper("a", buffer, 0), -1);
  // Mapping in place is refused on both paths, and the text is not touched.
  char text[16] = "abc";
  EXPECT_EQ(np_uchar_upper(text, text, sizeof text), -1);
  EXPECT_STREQ(text, "abc");
  std::strcpy(text, "\u00E9t\u00E9");
  EXPECT_EQ(np_uchar_upper(text, text + 1, sizeof text - 1), -1);
  EXPECT_STREQ(text, "\u00E9t\u00E9");
}

TEST(UcharCaseMappingThreads, ConcurrentCallers) {
  auto work = [](bool* ok) {
    char buffer[64];
    for (int i = 0; i < 2000; ++i) {
      if (np_uchar_upper("stra\u00DFe \u00E9t\u00E9", buffer, sizeof buffer) != 13 ||
          std::strcmp(buffer, "STRASSE \u00C9T\u00C9") != 0 ||
          np_uchar_lower("\u039F\u03A3", buffer, sizeof buffer) != 4 ||
          std::strcmp(buffer, "\u03BF\u03C2") != 0) {
        *ok = false;
        return;
      }
    }
  };
  bool results[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (bool& result : results) threads.emplace_back(work, &result);
  for (std::thread& thread : threads) thread.join();
  for (bool result : results) EXPECT_TRUE(result);
}

}  // namespace
