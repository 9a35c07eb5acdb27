// qzbStringFormat: its directive table, unrecognised directives and the number texts.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "library_fixture.h"
#include "platform/chr/uchar.h"
#include "qzbase/string.h"

namespace {

using StringFormatTest = LibraryTest;

// ASSERT_FALSE returns from this helper, not from the calling test, so later lines of a test still
// run after a null result. A null string fails even where the expected text is empty.
void expectText(const QzbString& s, const char* expected) {
  ASSERT_FALSE(s.isNull()) << "expected " << expected;
  EXPECT_STREQ(s.asCstr(), expected);
  EXPECT_EQ(s.length(), static_cast<unsigned int>(np_uchar_length(expected)));
  EXPECT_EQ(s.cStrSize(), std::strlen(expected) + 1);
}

TEST_F(StringFormatTest, EmptyAndPlainFormats) {
  // Nothing to write gives a null string, not an empty one.
  EXPECT_TRUE(qzbStringFormat("").isNull());
  EXPECT_TRUE(qzbStringFormat(nullptr).isNull());
  expectText(qzbStringFormat("abc"), "abc");
  expectText(qzbStringFormat("h\xC3\xA9llo \xE2\x82\xAC"), "h\xC3\xA9llo \xE2\x82\xAC");
  expectText(qzbStringFormat("100%"), "100%");
  expectText(qzbStringFormat("%"), "%");
  expectText(qzbStringFormat("%%"), "%");
}

TEST_F(StringFormatTest, ConsumingDirectives) {
  const QzbString text = [] {
    QzbString s;
    s.assign("abc");
    return s;
  }();
  const QzbString borrowed("b\xC3\xB6rrowed", true);
  const QzbString null;
  const std::int64_t twoTo40 = std::int64_t{1} << 40;
  expectText(qzbStringFormat("%d%%", 42), "42%");
  expectText(qzbStringFormat("%s=%d", "x", -5), "x=-5");
  expectText(qzbStringFormat("%d", std::numeric_limits<int>::min()), "-2147483648");
  // %lu, %ld and %li are given 32-bit arguments here, whatever the platform's long; 64-bit values
  // take %ll or %I64. The value 1 << 40 does not fit in 32 bits, so reading half of it would
  // change the text.
  expectText(qzbStringFormat("%lu", 4294967295u), "4294967295");
  expectText(qzbStringFormat("%ld", -1), "-1");
  expectText(qzbStringFormat("%li|%lu", -7, 7u), "-7|7");
  expectText(qzbStringFormat("%lld", twoTo40), "1099511627776");
  expectText(qzbStringFormat("%lli %llu", -twoTo40, std::numeric_limits<std::uint64_t>::max()),
             "-1099511627776 18446744073709551615");
  expectText(qzbStringFormat("%llld", -twoTo40), "-1099511627776");
  expectText(qzbStringFormat("%I64u", std::numeric_limits<std::uint64_t>::max()),
             "18446744073709551615");
  expectText(qzbStringFormat("%I64i", std::numeric_limits<std::int64_t>::min()),
             "-9223372036854775808");
  expectText(qzbStringFormat("%g", 0.5), "0.5");
  expectText(qzbStringFormat("%g|%g|%g", 0.1, 1e16, -HUGE_VAL), "0.1|1e+16|-inf");
  expectText(qzbStringFormat("[%S]", &text), "[abc]");
  expectText(qzbStringFormat("[%S]", &borrowed), "[b\xC3\xB6rrowed]");
  // A null piece adds nothing, but the brackets still make the result non-null.
  expectText(qzbStringFormat("[%S][%s]", &null, static_cast<const char*>(nullptr)), "[][]");
  expectText(qzbStringFormat("%s://%s/%s", "qzr", "h\xC3\xB6st", "p"), "qzr://h\xC3\xB6st/p");
  expectText(qzbStringFormat("%s", ""), "");
  // The format and its arguments each supply parts of one character, so the length must be 2 for
  // the joined text.
  expectText(qzbStringFormat("\xC3%s\xE2%s", "\xA9", "\x82\xAC"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_TRUE(qzbStringFormat("%s%S", static_cast<const char*>(nullptr), &null).isNull())
      << "directives that add nothing leave the result null";
}

TEST_F(StringFormatTest, UnrecognisedDirectivesAreCopiedAndConsumeNothing) {
  expectText(qzbStringFormat("%x %s", "a"), "%x a");
  // %i and %u are directives after an ll or I64 prefix but plain text on their own, so "a" goes to
  // %s.
  expectText(qzbStringFormat("%i%u%c %s", "a"), "%i%u%c a");
  expectText(qzbStringFormat("%5d|%d", 3), "%5d|3");
  // The literal is split because a hexadecimal escape would otherwise take in the digit 1.
  expectText(qzbStringFormat("%\xC3\xA9%d", 1),
             "%\xC3\xA9"
             "1");
  expectText(qzbStringFormat("%lx%d", 2), "%lx2");
  expectText(qzbStringFormat("%llx%d", 2), "%lx2");  // "%l" and the character after the l's
  expectText(qzbStringFormat("%l"), "%l");
  expectText(qzbStringFormat("%ll"), "%l");
  expectText(qzbStringFormat("%l%d", 4), "%l%d");  // the "%" after "%l" starts nothing
  expectText(qzbStringFormat("%I32d"), "%32d");    // "%" alone, the "I" dropped
  expectText(qzbStringFormat("%I64x"), "%64x");
  expectText(qzbStringFormat("%I6"), "%6");
  expectText(qzbStringFormat("%I"), "%");
  expectText(qzbStringFormat("%I%d", 9), "%9");
}

TEST_F(StringFormatTest, DoublesUseAPointUnderAnyLocale) {
  // Copied, because a later setlocale call may overwrite the text behind the returned pointer. The
  // locale belongs to the whole process and is put back at the end.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma";
  }
  expectText(qzbStringFormat("%g", 0.5), "0.5");
  std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST_F(StringFormatTest, LongResultsGrow) {
  // Each round adds 700 + 3 bytes, 2109 in all.
  const std::string piece(700, 'p');
  std::string expected;
  for (int i = 0; i < 3; ++i) expected += piece + "=" + std::to_string(i) + ";";
  expectText(
      qzbStringFormat("%s=%d;%s=%d;%s=%d;", piece.c_str(), 0, piece.c_str(), 1, piece.c_str(), 2),
      expected.c_str());
}

TEST_F(StringFormatTest, AllocationFailureGivesNullNeverAPartialText) {
  const std::string piece(300, 'q');
  bool failedSomewhere = false;
  for (int n = 1; n < 10; ++n) {
    qzbMemPoolFailRequest(n);
    const QzbString s =
        qzbStringFormat("%s|%s|%s|%d", piece.c_str(), piece.c_str(), piece.c_str(), 12);
    qzbMemPoolFailRequest(0);
    if (s.isNull()) {
      failedSomewhere = true;
    } else {
      // Three pieces of 300, three bars, the two digits of 12 and the terminator make 906; a text
      // cut short would be smaller.
      EXPECT_EQ(s.cStrSize(), 3 * 300 + 3 + 2 + 1u);
    }
  }
  EXPECT_TRUE(failedSomewhere);
}

}  // namespace
