// QzbString operations: comparison, searching, substrings, replacement, trimming, case
// mapping and numbers.
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library_fixture.h"
#include "platform/chr/uchar.h"
#include "qzbase/string.h"
#include "src/text/string_internal.h"
#include "src/text/text_bytes.h"
#include "test_support.h"

namespace {

using StringOpsTest = LibraryTest;

// Test texts are given as C strings; a null pointer stands for a null string.
std::string show(const char* text) {
  return text == nullptr ? "(null)" : testing::PrintToString(std::string(text));
}

// The character count a string reports must be that of its text.
void expectConsistent(const QzbString& s) {
  // np_uchar_length recounts from the bytes, so this catches an operation that changed the text
  // but kept a stale character count or byte size.
  EXPECT_EQ(s.length(), static_cast<unsigned int>(np_uchar_length(s.asCstr())));
  EXPECT_EQ(s.cStrSize(), std::strlen(s.asCstr()) + 1);
}

TEST_F(StringOpsTest, CompareOrdersByBytesOrByFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    int expected;  // the sign for case-insensitive comparison
  };
  // A null string sorts before an empty one in both modes. Case-sensitive order is by unsigned
  // byte: Z is 5A and comes before a at 61, while é starts with C3 and comes after z at 7A.
  // Folding can change the number of characters, as ß against SS shows, so the insensitive
  // comparison cannot pair characters one to one.
  const Case cases[] = {
      {nullptr, nullptr, true, 0},
      {nullptr, "", true, -1},
      {"", nullptr, true, 1},
      {nullptr, nullptr, false, 0},
      {nullptr, "", false, -1},
      {"", nullptr, false, 1},
      {"", "", true, 0},
      {"abc", "abc", true, 0},
      {"Z", "a", true, -1},
      {"\xC3\xA9", "z", true, 1},  // é sorts after every ASCII letter
      {"ab", "abc", true, -1},
      {"abc", "ab", true, 1},
      {"abd", "abc", true, 1},
      {"ABC", "abc", true, -1},
      {"ABC", "abc", false, 0},
      {"abc", "ABD", false, -1},
      {"Key_b", "KEY_A", false, 1},
      {"Stra\xC3\x9F"
       "e",
       "STRASSE", false, 0},  // ß folds to ss
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false, 0},
      {"\xC3\xA9", "z", false, 1},
      {"ab", "abc", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b) +
                 (c.caseSensitive ? " sensitive" : " insensitive"));
    const QzbString a = owned(c.a);
    const QzbString b = owned(c.b);
    const QzbString borrowed(c.a, true);
    const int byString = a.compare(b, c.caseSensitive);
    const int byText = a.compare(c.b, c.caseSensitive);
    // The case-sensitive result is exactly -1, 0 or 1, which other tests here rely on when they
    // compare it with a sign. For the insensitive one the sign alone is checked. operator< and the
    // two ordering types must agree with compare, as sorted containers depend on them.
    if (c.caseSensitive) {
      EXPECT_EQ(byString, c.expected);
      EXPECT_EQ(byText, c.expected);
      EXPECT_EQ(borrowed.compare(b, true), c.expected);
      EXPECT_EQ(a < b, c.expected < 0);
      EXPECT_EQ(QzbStringLess()(a, b), c.expected < 0);
    } else {
      EXPECT_EQ((byString > 0) - (byString < 0), c.expected);
      EXPECT_EQ((byText > 0) - (byText < 0), c.expected);
      EXPECT_EQ(QzbStringLessInsensitive()(a, b), c.expected < 0);
    }
  }
}

// Case-insensitive order is the byte order of the folded texts, on the ASCII path and off
// it alike.
TEST_F(StringOpsTest, InsensitiveOrderIsOrderOfFoldedTexts) {
  // The pieces sit where shortcuts go wrong. The underscore, 5F, lies between B at 42 and b at 62,
  // so folding to upper case instead of lower would reverse their order. The Kelvin sign E2 84 AA
  // folds to an ASCII k, both sigmas fold to the same letter, and the last piece takes four bytes.
  const char* pieces[] = {"a",        "B",
                          "z",        "_",
                          "\xC3\x9F", "SS",
                          "\xC3\x89", "\xC3\xA9",
                          "K",        "\xE2\x84\xAA",
                          "\xCE\xA3", "\xCF\x82",
                          "0",        "\xF0\x90\x90\x80"};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, sizeof pieces / sizeof pieces[0] - 1);
  std::uniform_int_distribution<int> size(0, 5);
  for (int round = 0; round < 2000; ++round) {
    std::string x, y;
    for (int n = size(random); n > 0; --n) x += pieces[pick(random)];
    for (int n = size(random); n > 0; --n) y += pieces[pick(random)];
    const QzbString a = owned(x.c_str());
    const QzbString b = owned(y.c_str());
    // The reference folds both texts first and compares bytes; the direct comparison must give the
    // same sign.
    const int expected = qzbCaseFold(a).compare(qzbCaseFold(b), true);
    const int actual = a.compare(b, false);
    ASSERT_EQ((actual > 0) - (actual < 0), expected)
        << show(x.c_str()) << " vs " << show(y.c_str());
  }
}

// Random texts of every length around the word and block sizes, with ASCII letters of both
// cases, multi-byte characters and invalid bytes, for the byte-level paths.
std::string randomText(std::mt19937& random, bool asciiOnly) {
  // The first ten pieces are ASCII, and the selection below relies on that order. @ and [ stand
  // just outside A to Z, the backquote and { just outside a to z, so a range check that is off by
  // one changes one of them. The last three are invalid on their own.
  static const char* const pieces[] = {"a",
                                       "A",
                                       "z",
                                       "Z",
                                       "0",
                                       "_",
                                       "@",
                                       "[",
                                       "`",
                                       "{",
                                       "\xC3\xA9",
                                       "\xC3\x89",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       "\xFF",
                                       "\x80",
                                       "\xC3"};
  const int kinds = asciiOnly ? 10 : 17;
  // Up to 70 pieces, not bytes: with pieces of up to four bytes a text can reach 280.
  std::uniform_int_distribution<int> size(0, 70);
  std::uniform_int_distribution<int> pick(0, kinds - 1);
  std::string text;
  for (int n = size(random); n > 0; --n) text += pieces[pick(random)];
  return text;
}

std::string asciiLowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

TEST_F(StringOpsTest, ByteLevelPathsAgreeWithReferences) {
  std::mt19937 random(3);
  for (int round = 0; round < 4000; ++round) {
    const bool asciiOnly = round % 2 == 0;
    std::string x = randomText(random, asciiOnly);
    std::string y = round % 3 == 0 ? x.substr(0, x.size() / 2) + randomText(random, asciiOnly)
                                   : randomText(random, asciiOnly);
    if (round % 5 == 0) y = asciiLowered(x);
    const QzbString a = owned(x.c_str());
    const QzbString b = owned(y.c_str());
    SCOPED_TRACE(show(x.c_str()) + " vs " + show(y.c_str()));
    ASSERT_EQ(a.compare(b, true), sign(x.compare(y)));
    if (asciiOnly) {
      ASSERT_EQ(sign(a.compare(b, false)), sign(asciiLowered(x).compare(asciiLowered(y))));
      ASSERT_EQ(sign(a.compare(y.c_str(), false)), sign(a.compare(b, false)));
    }
    const std::string needle = y.substr(0, 1 + round % 4);
    if (needle.empty()) continue;
    const std::size_t at = x.find(needle);
    const int expected = at == std::string::npos ? -1 : np_uchar_tell(x.c_str(), x.c_str() + at);
    ASSERT_EQ(a.find(owned(needle.c_str()), 0), expected) << show(needle.c_str());
  }
}

// The ASCII paths read short texts as overlapping words and long ones as overlapping
// blocks: every length around those sizes, with the one difference (or a case difference
// only) at every position, and characters next to the letters' range.
TEST_F(StringOpsTest, InsensitiveOrderAtEveryLengthAndPosition) {
  const std::pair<char, char> pairs[] = {{'a', 'B'}, {'Z', 'a'}, {'@', 'a'}, {'[', 'z'},
                                         {'`', 'A'}, {'{', 'Z'}, {'q', 'Q'}, {'0', 'z'}};
  for (std::size_t size = 1; size <= 100; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const auto& [p, q] : pairs) {
        std::string x(size, 'k'), y(size, 'K');
        x[at] = p;
        y[at] = q;
        SCOPED_TRACE(x + " vs " + y);
        const int expected = sign(asciiLowered(x).compare(asciiLowered(y)));
        ASSERT_EQ(sign(owned(x.c_str()).compare(owned(y.c_str()), false)), expected);
        ASSERT_EQ(sign(owned(y.c_str()).compare(x.c_str(), false)), -expected);
        // A prefix sorts first, also before a longer text that goes on with other bytes.
        ASSERT_LT(owned(x.substr(0, at).c_str()).compare(owned(x.c_str()), false), 0);
        ASSERT_GT(owned((y + "\xC3\xA9").c_str()).compare(y.c_str(), false), 0);
      }
    }
  }
}

// The byte search takes sixteen starts at a time, with a last block that overlaps the ones
// before and short texts one start at a time, and the characters before a match are counted
// in words and blocks: texts of few pieces, full of near matches, at every size and start,
// with patterns of every length class the comparison treats apart. Pieces of one byte, and
// pieces that are multi-byte characters or a stray continuation byte.
TEST_F(StringOpsTest, FindAgreesWithByteSearchAtEveryStart) {
  std::mt19937 random(11);
  for (const bool asciiOnly : {true, false}) {
    const auto randomText = [&](std::size_t pieces) {
      static const char* const mixed[] = {"a", "a", "b", "\xC3\xA9", "\xE2\x82\xAC", "\x80"};
      std::string text;
      for (std::size_t i = 0; i < pieces; ++i)
        text += asciiOnly ? (random() % 4 == 0 ? "b" : "a") : mixed[random() % 6];
      return text;
    };
    for (std::size_t pieces = 0; pieces <= 70; ++pieces) {
      const std::string text = randomText(pieces);
      const QzbString s = owned(text.c_str());
      const int characters = np_uchar_length(text.c_str());
      // Sizes are in bytes. A random pattern is built from that many pieces and then cut to size,
      // so in mixed texts it may end inside a character.
      for (const std::size_t patternSize : {1, 2, 3, 5, 8, 13, 17}) {
        // A pattern from the text itself where it is long enough, so that it is found.
        const std::string pattern =
            text.size() >= patternSize && random() % 2 == 0
                ? text.substr(random() % (text.size() - patternSize + 1), patternSize)
                : randomText(patternSize).substr(0, patternSize);
        const QzbString needle = owned(pattern.c_str());
        // Runs one past the character count: at the count itself the search begins on the
        // terminator, and beyond it np_uchar_seek may return null, which stands for not found.
        for (int start = 0; start <= characters + 1; ++start) {
          const char* from = np_uchar_seek(text.c_str(), start);
          const std::size_t at =
              from == nullptr ? std::string::npos
                              : text.find(pattern, static_cast<std::size_t>(from - text.c_str()));
          const int expected =
              at == std::string::npos ? -1 : np_uchar_tell(text.c_str(), text.c_str() + at);
          ASSERT_EQ(s.find(needle, start), expected)
              << show(text.c_str()) << " find " << show(pattern.c_str()) << " from " << start;
        }
      }
    }
  }
}

// Searches and substrings walk on from where the last one ended, so they must agree with a
// walk from the start whatever order the positions come in and after the text changed in
// place (an append that completes a character, a truncation, a trim). Mixed texts with
// stray continuation bytes and truncated sequences.
TEST_F(StringOpsTest, WalksFromEarlierPositionsAgreeWithWalksFromTheStart) {
  std::mt19937 random(17);
  static const char* const pieces[] = {"a",    " ",    "\xC3\xA9",        "\xE2\x82\xAC",
                                       "\x80", "\xE2", "\xF0\x9F\x98\x80"};
  const auto randomText = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % 7];
    return text;
  };
  const auto expectAgrees = [](const std::string& text, const QzbString& s) {
    const int characters = np_uchar_length(text.c_str());
    // Apart from a, the patterns are parts of characters: the first two bytes of €, its last two,
    // and a space with the lead byte of é. A match may therefore start inside a character, and its
    // position is the one that np_uchar_tell gives.
    for (const std::string pattern : {"a", "\xE2\x82", "\x82\xAC", " \xC3"}) {
      const QzbString needle = owned(pattern.c_str());
      // Every match from the one before, as a caller collecting them does.
      std::vector<int> expected;
      // The search resumes one character after the last match, so overlapping matches are
      // collected too. For a start up to the character count np_uchar_seek has a place to return,
      // the terminator at the latest.
      for (int start = 0; start <= characters;) {
        const char* from = np_uchar_seek(text.c_str(), start);
        const std::size_t at = text.find(pattern, static_cast<std::size_t>(from - text.c_str()));
        if (at == std::string::npos) break;
        expected.push_back(np_uchar_tell(text.c_str(), text.c_str() + at));
        start = expected.back() + 1;
      }
      std::vector<int> found;
      for (int at = s.find(needle, 0); at >= 0; at = s.find(needle, at + 1)) found.push_back(at);
      ASSERT_EQ(found, expected) << show(text.c_str()) << " find " << show(pattern.c_str());
    }
    // Substrings from the end backwards, then forwards.
    for (int start = characters; start >= 0; start -= 3) {
      // Steps of 3 backwards put each start before the place walked to last, which a walk that
      // only goes forward would get wrong.
      const char* from = np_uchar_seek(text.c_str(), start);
      // min keeps the second seek inside the text when fewer than 2 characters are left.
      ASSERT_STREQ(s.mid(static_cast<unsigned int>(start), 2).asCstr(),
                   std::string(from, np_uchar_seek(from, std::min(2, characters - start))).c_str());
    }
    for (int start = 0; start <= characters; ++start)
      ASSERT_STREQ(s.mid(static_cast<unsigned int>(start), -1).asCstr(),
                   np_uchar_seek(text.c_str(), start));
  };
  for (int round = 0; round < 200; ++round) {
    std::string text = randomText(random() % 60);
    QzbString s = owned(text.c_str());
    expectAgrees(text, s);
    // A position walked to just before the change, at the end for the append.
    s.mid(round % 3 == 0 ? s.length() : s.length() / 2, 1);
    switch (round % 3) {
      case 0: {
        // The tail opens with a continuation byte: after a text ending in E2 80 it completes a
        // character, so the old end is no longer a boundary.
        const std::string tail = "\xAC" + randomText(3);
        text += tail;
        s.append(tail.c_str(), nullptr);
        break;
      }
      case 1: {
        const unsigned int keep = s.length() / 2;
        s.truncate(keep);
        text.resize(static_cast<std::size_t>(np_uchar_seek(text.c_str(), static_cast<int>(keep)) -
                                             text.c_str()));
        break;
      }
      default:
        // None of the pieces contains an x, so trimming takes off exactly these two and the
        // original text remains. Every byte then sits two places nearer the start, and a position
        // kept from before the trim would be off by two.
        s = owned(("xx" + text).c_str());
        expectAgrees("xx" + text, s);
        s.mid(s.length() / 2, 1);
        EXPECT_EQ(s.trimChar('x', true, false), 2);
    }
    ASSERT_STREQ(s.asCstr(), text.c_str());
    expectAgrees(text, s);
  }
}

// The character counting behind searches reads words and blocks that overlap at the end; a
// byte counted twice or not at all only sends a search to the slower walk, so the count is
// checked here itself, at every size and offset.
TEST(TextBytes, LeadBytesCountsEachByteOnce) {
  std::mt19937 random(5);
  char bytes[160];
  // About one byte in three is a continuation byte, 80 to BF; the others are a.
  for (char& byte : bytes) byte = static_cast<char>(random() % 3 == 0 ? 0x80 | random() % 64 : 'a');
  // Sixteen offsets cover each alignment within a block of 16 bytes.
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; offset + size <= sizeof bytes; ++size) {
      std::size_t expected = 0;
      // A byte counts unless its top two bits are 10, so continuation bytes are passed over.
      for (std::size_t i = offset; i < offset + size; ++i)
        expected += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
      ASSERT_EQ(qzb_text::leadBytes(bytes + offset, size), expected) << offset << " " << size;
    }
  }
}

// Byte order is settled by blocks (two overlapping ones for the last 16 to 32 bytes) and
// words: a difference at every place of texts of every length, high bytes included, and
// texts that are prefixes of each other.
TEST(TextBytes, CompareTerminatedAtEveryLengthAndPlace) {
  for (std::size_t length = 0; length < 80; ++length) {
    const std::string base(length, 'k');
    for (std::size_t place = 0; place < length; ++place) {
      // One byte below k, one above, and E9, which is negative where char is signed and must still
      // sort above k as an unsigned byte.
      for (const char other : {'a', 'z', '\xE9'}) {
        std::string changed = base;
        changed[place] = other;
        const int expected = static_cast<unsigned char>(other) < 'k' ? -1 : 1;
        // The size is length + 1 so that the terminator takes part; for the prefix pair further
        // down it is what decides, as 0 sorts below the extra k.
        ASSERT_EQ(qzb_text::compareTerminated(changed.c_str(), base.c_str(), length + 1), expected)
            << length << " " << place;
        ASSERT_EQ(qzb_text::compareTerminated(base.c_str(), changed.c_str(), length + 1), -expected)
            << length << " " << place;
      }
    }
    ASSERT_EQ(qzb_text::compareTerminated(base.c_str(), base.c_str(), length + 1), 0) << length;
    const std::string longer = base + "k";
    ASSERT_EQ(qzb_text::compareTerminated(base.c_str(), longer.c_str(), length + 1), -1) << length;
    ASSERT_EQ(qzb_text::compareTerminated(longer.c_str(), base.c_str(), length + 1), 1) << length;
  }
}

TEST_F(StringOpsTest, SortedContainersUseTheOrderings) {
  // Base/Path and BASE/PATH are one key under folding, so the second insert adds nothing.
  std::set<QzbString, QzbStringLessInsensitive> keys;
  keys.insert(owned("Base/Path"));
  keys.insert(owned("BASE/PATH"));
  keys.insert(owned("base/other"));
  EXPECT_EQ(keys.size(), 2u);
  // Without a named ordering the map uses operator<, which is case-sensitive: null first, then B
  // at 42, then b at 62.
  std::map<QzbString, int> exact;
  exact[owned("b")] = 1;
  exact[owned("B")] = 2;
  exact[QzbString()] = 3;
  ASSERT_EQ(exact.size(), 3u);
  EXPECT_TRUE(exact.begin()->first.isNull()) << "a null string sorts first";
  EXPECT_STREQ(std::next(exact.begin())->first.asCstr(), "B");
}

TEST_F(StringOpsTest, FindCountsCharacters) {
  struct Case {
    const char* text;
    const char* needle;
    int start;
    int expected;
  };
  // Starts and results count characters. In ééxéx a search from 3 finds the x at index 4, although
  // it is at byte 7. A null or empty needle is not found anywhere.
  const Case cases[] = {
      {"abc", "b", 0, 1},
      {"abc", "b", 5, -1},  // start beyond the end
      {"abc", "b", 3, -1},  // start at the end
      {"abc", "", 0, -1},
      {"abc", nullptr, 0, -1},
      {nullptr, "a", 0, -1},
      {"abc", "b", -4, 1},  // a negative start searches from 0
      {"abcabc", "bc", 2, 4},
      {"abcabc", "bc", 1, 1},
      {"a\xC3\xA9 b", "b", 0, 3},
      {"\xC3\xA9\xC3\xA9x\xC3\xA9x", "x", 3, 4},
      {"\xC3\xA9\xC3\xA9x\xC3\xA9x", "\xC3\xA9x", 0, 1},
      {"\xF0\x9F\x98\x80z", "z", 1, 1},
      {"abc", "abcd", 0, -1},
      {"aaa", "aa", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + " find " + show(c.needle) + " from " + std::to_string(c.start));
    EXPECT_EQ(owned(c.text).find(owned(c.needle), c.start), c.expected);
    EXPECT_EQ(QzbString(c.text, true).find(QzbString(c.needle, true), c.start), c.expected);
  }
}

TEST_F(StringOpsTest, RfindFindsLastOccurrenceOverlapsIncluded) {
  struct Case {
    const char* text;
    const char* needle;
    int expected;
  };
  // In aaa the last aa starts at 1; a scan that jumped past each match would stop at 0.
  const Case cases[] = {
      {"aaa", "aa", 1},
      {"abcabc", "abc", 3},
      {"abc", "x", -1},
      {"abc", "", -1},
      {nullptr, "a", -1},
      {"\xC3\xA9"
       "a\xC3\xA9"
       "a",
       "a", 3},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + " rfind " + show(c.needle));
    EXPECT_EQ(owned(c.text).rfind(owned(c.needle)), c.expected);
  }
}

TEST_F(StringOpsTest, MidAndRightCopyCharacters) {
  struct Case {
    const char* text;
    unsigned int start;
    int count;
    const char* expected;  // null: a null result
  };
  // A start at or past the end gives an empty string, and a count of -1 takes the rest. From a
  // null string the result stays null, whatever the start.
  const Case cases[] = {
      {"abc", 10, 2, ""},
      {"abc", 3, 2, ""},
      {"abc", 1, -1, "bc"},
      {"abc", 0, 2, "ab"},
      {"abc", 1, 10, "bc"},
      {"abc", 1, 0, ""},
      {nullptr, 0, 2, nullptr},
      {nullptr, 5, -1, nullptr},
      {"\xC3\xA9t\xC3\xA9!", 1, 2, "t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9!", 2, -1, "\xC3\xA9!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + " mid " + std::to_string(c.start) + "," + std::to_string(c.count));
    const QzbString result = QzbString(c.text, true).mid(c.start, c.count);
    ASSERT_EQ(result.isNull(), c.expected == nullptr);
    if (c.expected == nullptr) continue;
    EXPECT_STREQ(result.asCstr(), c.expected);
    EXPECT_FALSE(QzbStringAccess::isStatic(result)) << "mid never borrows";
    expectConsistent(result);
  }
  EXPECT_STREQ(owned("abc").right(5).asCstr(), "abc");
  EXPECT_STREQ(owned("abc").right(2).asCstr(), "bc");
  EXPECT_STREQ(owned("abc").right(0).asCstr(), "");
  // right treats a negative count as zero, where mid takes it as the rest of the text.
  EXPECT_FALSE(owned("abc").right(-1).isNull());
  EXPECT_STREQ(owned("abc").right(-1).asCstr(), "");
  EXPECT_STREQ(owned("x\xC3\xA9\xE2\x82\xAC").right(2).asCstr(), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_TRUE(QzbString().right(2).isNull());
}

TEST_F(StringOpsTest, ReplaceBuildsNewString) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    unsigned int start;
    int maxCount;
    const char* expected;  // null: a null result
  };
  // start is a character index and the text before it is kept: from 2 in banana the a at 1 stays,
  // giving banxynxy. maxCount -1 replaces all, 0 none. After a match the scan goes on behind it,
  // so aaa becomes ba. A null replacement deletes.
  const Case cases[] = {
      {"banana", "a", "xy", 0, -1, "bxynxynxy"},
      {"banana", "a", "xy", 0, 1, "bxynana"},
      {"banana", "a", "xy", 2, -1, "banxynxy"},
      {"banana", "a", "xy", 0, 0, "banana"},
      {"banana", "a", "", 0, -1, "bnn"},
      {"banana", "a", nullptr, 0, 2, "bnna"},
      {"banana", "", "x", 0, -1, "banana"},
      {"banana", nullptr, "x", 0, -1, "banana"},
      {"banana", "a", "x", 10, -1, "banana"},
      {"banana", "na", "NA", 6, -1, "banana"},
      {"aaa", "aa", "b", 0, -1, "ba"},
      {"", "a", "b", 0, -1, ""},
      {nullptr, "a", "b", 0, -1, nullptr},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "e", 1, -1, "\xC3\xA9te"},
      {"x\xC3\xA9y\xC3\xA9", "y", "\xE2\x82\xAC\xE2\x82\xAC", 0, -1,
       "x\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC\xC3\xA9"},
      {"\xC3s\xE2\x82s", "s", "\x80", 0, -1, "\xC3\x80\xE2\x82\x80"},  // pieces join
      {"a\xC3\xA9", "\xA9", "!", 0, -1, "a\xC3!"},                     // a match inside a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + " replace " + show(c.from) + " by " + show(c.to) + " from " +
                 std::to_string(c.start) + " max " + std::to_string(c.maxCount));
    QzbString text = owned(c.text);
    const QzbString result = text.replace(owned(c.from), owned(c.to), c.start, c.maxCount);
    ASSERT_EQ(result.isNull(), c.expected == nullptr);
    if (c.expected == nullptr) continue;
    EXPECT_STREQ(result.asCstr(), c.expected);
    EXPECT_STREQ(text.asCstr(), c.text) << "the string itself is unchanged";
    // Counts cannot be summed from the parts: where replacements join loose bytes, C3 80 becomes
    // one character and E2 82 80 another.
    expectConsistent(result);
  }
}

TEST_F(StringOpsTest, TrimRemovesRunsAndCountsThem) {
  struct Case {
    const char* text;
    bool leading;
    bool trailing;
    int removed;
    const char* expected;
  };
  // The removed count is in characters: the ideographic space is three bytes and the no-break
  // space two, yet together they count 2. In the tab case four go from the front and two from the
  // end. Spaces between words stay.
  const Case cases[] = {
      {"  a b  ", true, true, 4, "a b"},
      {"  a b  ", true, false, 2, "a b  "},
      {"  a b  ", false, true, 2, "  a b"},
      {"  a b  ", false, false, 0, "  a b  "},
      {"   ", true, true, 3, ""},
      {"   ", false, true, 3, ""},
      {"", true, true, 0, ""},
      {"a b", true, true, 0, "a b"},
      {"\t\r\n x \n", true, true, 6, "x"},
      {"\xE3\x80\x80\xC3\xA9\xC2\xA0", true, true, 2, "\xC3\xA9"},  // ideographic, no-break space
      {"a  b  c ", false, true, 1, "a  b  c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + (c.leading ? " leading" : "") + (c.trailing ? " trailing" : ""));
    QzbString s = owned(c.text);
    EXPECT_EQ(s.trim(c.leading, c.trailing), c.removed);
    EXPECT_STREQ(s.asCstr(), c.expected);
    expectConsistent(s);
  }
  QzbString null;
  EXPECT_EQ(null.trim(true, true), 0);
  EXPECT_TRUE(null.isNull());
}

TEST_F(StringOpsTest, TrimCharRemovesOneCodePoint) {
  struct Case {
    const char* text;
    int character;
    bool leading;
    bool trailing;
    int removed;
    const char* expected;
  };
  // The character is a code point, not a byte: E9 matches é stored as C3 A9, and a plain e does
  // not match it. In 000120 both sides give 3 + 1 = 4.
  const Case cases[] = {
      {"000120", '0', true, false, 3, "120"},
      {"000120", '0', true, true, 4, "12"},
      {"000120", '0', false, true, 1, "00012"},
      {"0000", '0', true, true, 4, ""},
      {"\xC3\xA9\xC3\xA9x\xC3\xA9", 0xE9, true, true, 3, "x"},
      {"\xC3\xA9x", 'e', true, true, 0, "\xC3\xA9x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text) + " trimChar " + std::to_string(c.character));
    QzbString s = owned(c.text);
    EXPECT_EQ(s.trimChar(c.character, c.leading, c.trailing), c.removed);
    EXPECT_STREQ(s.asCstr(), c.expected);
    expectConsistent(s);
  }
}

TEST_F(StringOpsTest, RewritesLeaveSharedAndBorrowedTextsAlone) {
  char text[] =
      "  Stra\xC3\x9F"
      "e  ";
  const std::string original = text;
  QzbString borrowed(text, true);
  QzbString copy(borrowed);
  EXPECT_EQ(borrowed.trim(true, true), 4);
  EXPECT_TRUE(borrowed.uppercase());
  EXPECT_STREQ(borrowed.asCstr(), "STRASSE");
  EXPECT_EQ(borrowed.length(), 7u);
  EXPECT_FALSE(QzbStringAccess::isStatic(borrowed));
  EXPECT_EQ(text, original) << "the borrowed text is never written";
  EXPECT_EQ(copy.asCstr(), text);

  QzbString a = owned("  shared ");
  QzbString b(a);
  // a and b share a record here, so the first rewrite has to give a its own before changing a
  // byte.
  a.trim(true, true);
  a.uppercase();
  EXPECT_STREQ(a.asCstr(), "SHARED");
  EXPECT_STREQ(b.asCstr(), "  shared ");
}

TEST_F(StringOpsTest, CaseMappingIsFullAndMayChangeByteLength) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
    const char* folded;
  };
  // Byte lengths go both ways: İ grows from 2 bytes to 3 in lower case, and the ligature shrinks
  // from 3 to 2 in upper case. A final sigma gets its own lower-case form, CF 82, while folding
  // ignores position and gives CF 83 twice. Invalid bytes pass through unchanged.
  const Case cases[] = {
      {"MiXeD 123", "mixed 123", "MIXED 123", "mixed 123"},
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRASSE", "strasse"},
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0", "i\xCC\x87"},  // İ in the root locale
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},
      {"\xEF\xAC\x81", "\xEF\xAC\x81", "FI", "fi"},  // the ligature fi
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"A\xFF"
       "b\x80",
       "a\xFF"
       "b\x80",
       "A\xFF"
       "B\x80",
       "a\xFF"
       "b\x80"},  // invalid bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text));
    QzbString lower = owned(c.text);
    QzbString upper = owned(c.text);
    ASSERT_TRUE(lower.lowercase());
    ASSERT_TRUE(upper.uppercase());
    EXPECT_STREQ(lower.asCstr(), c.lower);
    EXPECT_STREQ(upper.asCstr(), c.upper);
    EXPECT_STREQ(qzbCaseFold(owned(c.text)).asCstr(), c.folded);
    expectConsistent(lower);
    expectConsistent(upper);
  }
  QzbString null;
  // There is nothing to map in a null string, so this is a success and the string stays null.
  EXPECT_TRUE(null.lowercase());
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(qzbCaseFold(null).isNull());
  QzbString empty = owned("");
  EXPECT_TRUE(empty.uppercase());
  EXPECT_FALSE(empty.isNull());
}

TEST_F(StringOpsTest, ParsesWholeTextsAsNumbers) {
  struct Case {
    const char* text;
    bool intOk;
    int intValue;
    bool int64Ok;
    int64 int64Value;
  };
  // Spaces around the number and a leading plus are accepted, but the number must fill the rest of
  // the text. A value that fits 64 bits and not 32 fails in asInt alone, and a failed conversion
  // returns 0.
  const Case cases[] = {
      {"42", true, 42, true, 42},
      {" -17 ", true, -17, true, -17},
      {"+5", true, 5, true, 5},
      {"2147483647", true, 2147483647, true, 2147483647},
      {"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
      {"3000000000", false, 0, true, 3000000000LL},
      {"9223372036854775807", false, 0, true, std::numeric_limits<int64>::max()},
      {"9223372036854775808", false, 0, false, 0},  // overflow fails, never wraps
      {"12abc", false, 0, false, 0},
      {"1.5", false, 0, false, 0},
      {"", false, 0, false, 0},
      {nullptr, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text));
    const QzbString s = owned(c.text);
    // Preset to the opposite of the expected outcome, so a call that leaves the flag alone fails
    // the check.
    bool error = !c.intOk;
    EXPECT_EQ(s.asInt(&error), c.intValue);
    EXPECT_EQ(error, !c.intOk);
    error = !c.int64Ok;
    EXPECT_EQ(s.asInt64(&error), c.int64Value);
    EXPECT_EQ(error, !c.int64Ok);
    EXPECT_EQ(s.asInt(nullptr), c.intValue);
  }
  struct DoubleCase {
    const char* text;
    bool ok;
    double value;
  };
  // A decimal comma is refused, and 1e999, beyond the range of a double, is an error with 0.0
  // instead of infinity.
  const DoubleCase doubles[] = {{"2.5", true, 2.5},   {" -1e3 ", true, -1000.0}, {".5", true, 0.5},
                                {"2,5", false, 0.0},  {"1e999", false, 0.0},     {"x", false, 0.0},
                                {nullptr, false, 0.0}};
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(show(c.text));
    bool error = c.ok;
    EXPECT_EQ(owned(c.text).asDouble(&error), c.value);
    EXPECT_EQ(error, !c.ok);
  }
}

TEST_F(StringOpsTest, AssignsNumberTexts) {
  QzbString s;
  EXPECT_STREQ(s.assign(0).asCstr(), "0");
  EXPECT_STREQ(s.assign(-2147483647 - 1).asCstr(), "-2147483648");
  EXPECT_STREQ(s.assign(std::numeric_limits<int64>::min()).asCstr(), "-9223372036854775808");
  EXPECT_STREQ(s.assign(std::numeric_limits<uint64>::max()).asCstr(), "18446744073709551615");
  struct Case {
    double value;
    const char* text;
  };
  // Up to 15 significant digits are written, so 123456789012345678 is rounded to
  // 1.23456789012346e+17. The exponent form starts at 1e15 and for values below 1e-4, with at
  // least two exponent digits. The signs of zero and of a NaN are kept.
  const Case cases[] = {
      {0.1, "0.1"},
      {2.5, "2.5"},
      {1e15, "1e+15"},
      {1e16, "1e+16"},
      {123456789012345.0, "123456789012345"},
      {123456789012345678.0, "1.23456789012346e+17"},
      {1e-5, "1e-05"},
      {1e-4, "0.0001"},
      {-0.0, "-0"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
  };
  for (const Case& c : cases) {
    s.assign(c.value);
    EXPECT_STREQ(s.asCstr(), c.text);
    EXPECT_EQ(s.length(), std::strlen(c.text));
  }
}

TEST_F(StringOpsTest, NumberTextsIgnoreTheLocale) {
  // Copied before the next setlocale call can overwrite the returned text; the last line of the
  // test puts this locale back for the whole process.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma";
  }
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  QzbString s;
  EXPECT_STREQ(s.assign(2.5).asCstr(), "2.5");
  EXPECT_STREQ(s.assign(-1234.0625).asCstr(), "-1234.0625");
  bool error = true;
  EXPECT_EQ(owned("2.5").asDouble(&error), 2.5);
  EXPECT_FALSE(error);
  std::setlocale(LC_NUMERIC, previous.c_str());
}

// Walks an injected pool failure over every request that a sequence of operations makes:
// each failure gives a null result, a false result or an unchanged string, never a leak.
TEST_F(StringOpsTest, EveryAllocationFailureIsClean) {
  bool failedSomewhere = false;
  for (int n = 1; n < 40; ++n) {
    // Built before the failure is armed, so the source is there in every round.
    QzbString source = owned(
        "  Stra\xC3\x9F"
        "e und Stra\xC3\x9F"
        "e  ");
    const QzbString before(source);
    qzbMemPoolFailRequest(n);
    const QzbString part = source.mid(2, 6);
    const QzbString replaced = source.replace(QzbString("e", true), QzbString("EE", true), 0, -1);
    // Copies share the source's record, so uppercase and trim each need memory of their own before
    // they can write.
    QzbString upper(source);
    const bool upperOk = upper.uppercase();
    QzbString trimmed(source);
    const int removed = trimmed.trim(true, true);
    QzbString number;
    number.assign(2.5);
    // Disarmed before the checks, so an n beyond the requests made above cannot fail something
    // later.
    qzbMemPoolFailRequest(0);
    // trim has no error flag: 0 removed means failure here, because the source has 4 spaces to
    // take off.
    failedSomewhere |=
        part.isNull() || replaced.isNull() || !upperOk || removed == 0 || number.isNull();
    if (!part.isNull()) {
      EXPECT_STREQ(part.asCstr(),
                   "Stra\xC3\x9F"
                   "e");
    }
    if (!replaced.isNull()) {
      EXPECT_STREQ(replaced.asCstr(),
                   "  Stra\xC3\x9F"
                   "EE und Stra\xC3\x9F"
                   "EE  ");
    }
    // A failed rewrite must leave the whole old text, never a half-mapped one.
    EXPECT_STREQ(upper.asCstr(), upperOk ? "  STRASSE UND STRASSE  " : before.asCstr());
    EXPECT_STREQ(trimmed.asCstr(), removed == 4 ? "Stra\xC3\x9F"
                                                  "e und Stra\xC3\x9F"
                                                  "e"
                                                : before.asCstr());
    if (!number.isNull()) {
      EXPECT_STREQ(number.asCstr(), "2.5");
    }
    EXPECT_STREQ(source.asCstr(), before.asCstr());
  }
  EXPECT_TRUE(failedSomewhere);
}

}  // namespace
