#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "library_fixture.h"
#include "qzbase/string.h"
#include "src/text/string_internal.h"

namespace {

using StringCoreTest = LibraryTest;
using StringCoreThreads = LibraryTest;

unsigned int capacityOf(const QzbString& s) {
  return QzbStringAccess::record(s) != nullptr ? QzbStringAccess::record(s)->capacity : 0;
}

TEST_F(StringCoreTest, NullEmptyAndStaticStates) {
  QzbString null;
  EXPECT_TRUE(null.isNull());
  EXPECT_STREQ(null.asCstr(), "");
  EXPECT_EQ(null.length(), 0u);
  EXPECT_EQ(null.cStrSize(), 1u);
  EXPECT_TRUE(QzbString(nullptr, false).isNull());
  EXPECT_TRUE(QzbString(nullptr, true).isNull());

  QzbString empty;
  // Assigning a null pointer gives an empty string, unlike constructing from one, which gives
  // null.
  empty.assign(nullptr);
  EXPECT_FALSE(empty.isNull());
  EXPECT_STREQ(empty.asCstr(), "");

  const char text[] = "h\xC3\xA9llo";
  QzbString borrowed(text, true);
  // Pointers are compared here, not texts: a static string hands back the caller's own address.
  // The text has 6 bytes for 5 characters, since é takes two, so its size with the terminator is
  // 7.
  EXPECT_EQ(borrowed.asCstr(), text);
  EXPECT_EQ(borrowed.length(), 5u);
  EXPECT_EQ(borrowed.cStrSize(), 7u);
  QzbString copy(borrowed);
  EXPECT_EQ(copy.asCstr(), text) << "a copy of a static string borrows the same text";
}

TEST_F(StringCoreTest, AssignCountsCharacters) {
  struct Case {
    const char* text;
    int count;
    const char* expected;
    unsigned int characters;
  };
  // The count is in characters and -1 takes the whole text. In the last case 2 characters are 3
  // bytes.
  const Case cases[] = {
      {"abc", 0, "", 0},
      {"abc", 10, "abc", 3},
      {"abc", -1, "abc", 3},
      {"abc", 2, "ab", 2},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t", 2},
  };
  for (const Case& c : cases) {
    QzbString s;
    s.assign(c.text, c.count);
    EXPECT_FALSE(s.isNull());
    EXPECT_STREQ(s.asCstr(), c.expected) << c.text << " " << c.count;
    EXPECT_EQ(s.length(), c.characters) << c.text << " " << c.count;
  }
}

TEST_F(StringCoreTest, AssignBytesKeepsWholeCharacters) {
  struct Case {
    const char* text;
    int maxBytes;
    const char* expected;
  };
  // The limit is in bytes, but no character is split: é occupies bytes 3 and 4, so a limit of 3
  // backs off to "ab" and 4 takes it. An invalid byte ends the copy early, and a negative limit
  // gives an empty string.
  const Case cases[] = {
      {"ab\xC3\xA9z", 3, "ab"},
      {"ab\xC3\xA9z", 4, "ab\xC3\xA9"},
      {"ab\xC3\xA9z", 100, "ab\xC3\xA9z"},
      {"", 5, ""},
      {"ab\xFFz", 10, "ab"},
      {"abc", -1, ""},
      {"\xF0\x9F\x98\x80x", 3, ""},
  };
  for (const Case& c : cases) {
    QzbString s;
    s.assignBytes(c.text, c.maxBytes);
    EXPECT_FALSE(s.isNull());
    EXPECT_STREQ(s.asCstr(), c.expected) << c.text << " " << c.maxBytes;
  }
}

TEST_F(StringCoreTest, CopiesShareUntilWritten) {
  QzbString a;
  a.assign("shared");
  QzbString b(a);
  QzbString c;
  c = a;
  EXPECT_EQ(QzbStringAccess::record(a), QzbStringAccess::record(b));
  EXPECT_EQ(QzbStringAccess::record(a), QzbStringAccess::record(c));
  bool error = true;
  b.append("!", &error);
  EXPECT_FALSE(error);
  EXPECT_STREQ(a.asCstr(), "shared");
  EXPECT_STREQ(b.asCstr(), "shared!");
  EXPECT_STREQ(c.asCstr(), "shared");
  c = c;
  EXPECT_STREQ(c.asCstr(), "shared");
}

static_assert(std::is_nothrow_move_constructible_v<QzbString> &&
              std::is_nothrow_move_assignable_v<QzbString>);

// A move hands the record over with its count unchanged and leaves the source null; a
// move assignment gives up the target's own text, and a shared record keeps its count.
TEST_F(StringCoreTest, MovesTakeTheTextWithoutCounting) {
  QzbString a;
  a.assign("moved text");
  // This second holder keeps the record alive, so the raw pointer below can be read after the
  // other strings have moved on.
  const QzbString shared(a);
  QzbString::InternalString* const record = QzbStringAccess::record(a);
  ASSERT_EQ(qzAtomGet(&record->references), 2);
  QzbString b(std::move(a));
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(QzbStringAccess::record(b), record);
  EXPECT_EQ(qzAtomGet(&record->references), 2);
  QzbString c;
  c.assign("replaced");
  c = std::move(b);
  EXPECT_TRUE(b.isNull());
  EXPECT_STREQ(c.asCstr(), "moved text");
  EXPECT_EQ(qzAtomGet(&record->references), 2);
  QzbString& alias = c;
  c = std::move(alias);
  EXPECT_STREQ(c.asCstr(), "moved text");
  c = QzbString(shared);  // the same record: one holder fewer, one more
  EXPECT_EQ(qzAtomGet(&record->references), 2);
  QzbString borrowed("borrowed", true);
  QzbString d(std::move(borrowed));
  EXPECT_TRUE(borrowed.isNull());
  EXPECT_TRUE(QzbStringAccess::isStatic(d));
  EXPECT_EQ(d.length(), 8u);
  // Taking the static text releases the record c held, which leaves shared as its one holder.
  c = std::move(d);
  EXPECT_EQ(qzAtomGet(&record->references), 1);
  EXPECT_STREQ(c.asCstr(), "borrowed");
  // Growing a vector moves its strings.
  std::vector<QzbString> strings(1, shared);
  for (int i = 0; i < 40; ++i) strings.push_back(shared);
  EXPECT_EQ(qzAtomGet(&record->references), 42);
}

TEST_F(StringCoreTest, StaticStringGetsPrivateCopyOnWrite) {
  // A writable array, so a stray write into the borrowed text would show up in the comparisons
  // below.
  char text[] = "lit";
  QzbString s(text, true);
  s.append("eral", nullptr);
  EXPECT_STREQ(s.asCstr(), "literal");
  EXPECT_STREQ(text, "lit");
  EXPECT_NE(s.asCstr(), text);
  s.truncate(2);
  EXPECT_STREQ(text, "lit");
}

TEST_F(StringCoreTest, AppendForms) {
  QzbString s;
  s.append("x\xC3\xA9yz", 2, nullptr);
  EXPECT_STREQ(s.asCstr(), "x\xC3\xA9");
  EXPECT_EQ(s.length(), 2u);
  s.append("abc", 0, nullptr);
  s.append(nullptr, nullptr);
  EXPECT_STREQ(s.asCstr(), "x\xC3\xA9");
  s.append("\xE2\x82\xAC", nullptr);
  EXPECT_EQ(s.length(), 3u);

  QzbString self;
  self.assign("ab");
  // Source and target are one string, so the source text must survive the growth of its own
  // buffer: 2, 4, then 8 characters.
  self.append(self, nullptr);
  self.append(self, nullptr);
  EXPECT_STREQ(self.asCstr(), "abababab");
  EXPECT_EQ(self.length(), 8u);

  QzbString fromNull;
  fromNull.append(nullptr, 0, nullptr);
  EXPECT_FALSE(fromNull.isNull());
  QzbString nullToo;
  nullToo.append(nullptr, nullptr);
  EXPECT_FALSE(nullToo.isNull());
}

// Counted pieces of every length around the copy sizes, taken in place or not: a piece
// shorter than its count, one with a multi-byte character inside the count, a piece from
// the string's own text, and a record shared with a copy that must not change.
TEST_F(StringCoreTest, CountedAppendsOfEveryLength) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int count = 1; count <= 34; ++count) {
    SCOPED_TRACE(count);
    QzbString s;
    s.assign("<");
    std::string expected = "<";
    for (int round = 0; round < 3; ++round) {
      const QzbString before = s;
      s.append(letters.c_str() + round, count, nullptr);
      expected += letters.substr(static_cast<std::size_t>(round), static_cast<std::size_t>(count));
      ASSERT_STREQ(s.asCstr(), expected.c_str());
      ASSERT_EQ(s.length(), expected.size());
      ASSERT_EQ(before.length(), expected.size() - static_cast<std::size_t>(count));
    }
    // "xy" has fewer characters than most counts; the accented piece has 4 in 7 bytes.
    const std::size_t characters = expected.size();
    s.append("xy", count, nullptr);
    s.append("\xC3\xA9t\xC3\xA9s", count, nullptr);
    constexpr std::size_t accentedBytes[] = {0, 2, 3, 5, 7};
    const std::size_t taken = static_cast<std::size_t>(count < 4 ? count : 4);
    expected += std::string("xy").substr(0, static_cast<std::size_t>(count)) +
                std::string("\xC3\xA9t\xC3\xA9s").substr(0, accentedBytes[taken]);
    ASSERT_STREQ(s.asCstr(), expected.c_str());
    ASSERT_EQ(s.length(), characters + (count < 2 ? 1 : 2) + taken);
    const std::string own = s.asCstr();
    s.append(s.asCstr() + 1, count, nullptr);
    expected = own + own.substr(1, static_cast<std::size_t>(count));
    ASSERT_STREQ(s.asCstr(), expected.c_str());
  }
}

TEST_F(StringCoreTest, PiecesThatCompleteACharacterAreCountedOnce) {
  QzbString s;
  s.assign("a\xC3");
  // A lead byte on its own counts as a character. The appended A9 completes it to é, so the length
  // stays 2 instead of rising to 3.
  EXPECT_EQ(s.length(), 2u);
  s.append("\xA9", nullptr);
  EXPECT_STREQ(s.asCstr(), "a\xC3\xA9");
  EXPECT_EQ(s.length(), 2u);
  QzbString piece;
  piece.assign("\x82\xAC!");
  QzbString euro;
  euro.assign("\xE2");
  euro.append(piece, nullptr);
  EXPECT_EQ(euro.length(), 2u);
}

TEST_F(StringCoreTest, NullAppendingStaticBorrowsIt) {
  const char* text = "borrowed";
  QzbString source(text, true);
  QzbString target;
  bool error = true;
  // A null target takes over the static pointer without copying. The later append of a null string
  // adds no text but still gives the target its own copy.
  target.append(source, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(target.asCstr(), text);
  QzbString null;
  target.append(null, &error);
  EXPECT_FALSE(error);
  EXPECT_STREQ(target.asCstr(), text);
  EXPECT_FALSE(QzbStringAccess::isStatic(target)) << "an append always makes a static string owned";
}

TEST_F(StringCoreTest, GrowthDoublesCapacity) {
  QzbString s;
  s.assign("");
  EXPECT_EQ(capacityOf(s), 1u);
  s.append("abcde", nullptr);
  // Five letters and the terminator need 6 bytes; doubling from 1 passes 2 and 4 and stops at 8.
  // newString(5) makes no such reserve: 5 plus the terminator is 6.
  EXPECT_EQ(capacityOf(s), 8u);
  QzbString::InternalString* fresh = QzbStringAccess::newString(5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->capacity, 6u);
  QzbStringAccess::freeRecord(fresh);
}

TEST_F(StringCoreTest, TruncateAndSetNull) {
  QzbString s;
  s.assign("a\xC3\xA9\xE2\x82\xAC");
  // The text has 3 characters in 6 bytes, so 5 is past the end and changes nothing.
  s.truncate(5);
  EXPECT_STREQ(s.asCstr(), "a\xC3\xA9\xE2\x82\xAC");
  s.truncate(2);
  EXPECT_STREQ(s.asCstr(), "a\xC3\xA9");
  EXPECT_EQ(s.cStrSize(), 4u);
  s.truncate(0);
  EXPECT_FALSE(s.isNull());
  EXPECT_STREQ(s.asCstr(), "");
  s.setNull();
  EXPECT_TRUE(s.isNull());
}

// Walks an injected pool failure over every request a sequence of operations makes:
// each failure must leave a null string or a reported error, and nothing leaked.
TEST_F(StringCoreTest, EveryAllocationFailureIsClean) {
  const char* shared = "shared text that is long enough to matter";
  bool failedSomewhere = false;
  for (int n = 1; n < 40; ++n) {
    qzbMemPoolFailRequest(n);
    bool anyError = false;
    {
      // The inner block destroys the strings before the count of blocks in use is taken.
      QzbString a;
      a.assign("start");
      QzbString b(a);
      bool error = false;
      b.append(shared, &error);
      anyError |= error;
      QzbString c(shared, true);
      c.append(b, &error);
      anyError |= error;
      c.truncate(3);
      a.append(a, &error);
      anyError |= error;
      QzbString d;
      d.assignBytes(shared, 12);
      anyError |= a.isNull() || c.isNull() || d.isNull();
      const std::string text = b.asCstr();
      const std::string full = std::string("start") + shared;
      // b may be empty, hold "start" when its append failed, hold the full text, or hold just the
      // appended part when a's own assign had failed and b began as null.
      EXPECT_TRUE(text.empty() || text == "start" || text == full || text == shared)
          << "corrupted text '" << text << "' at failure " << n;
    }
    qzbMemPoolFailRequest(0);
    failedSomewhere |= anyError;
    EXPECT_EQ(qzbMemPoolBlocksInUse(), 0) << "leak at failure " << n;
  }
  EXPECT_TRUE(failedSomewhere);
}

TEST_F(StringCoreTest, FailedAppendLeavesStringUnchanged) {
  QzbString s;
  s.assign("keep");
  qzbMemPoolFailRequest(1);
  bool error = false;
  s.append("this needs a bigger buffer", &error);
  EXPECT_TRUE(error);
  EXPECT_STREQ(s.asCstr(), "keep");

  QzbString borrowed("static", true);
  qzbMemPoolFailRequest(1);
  // Even one character needs a private buffer here, so a refused request must leave the string
  // borrowed.
  borrowed.append("x", &error);
  EXPECT_TRUE(error);
  EXPECT_STREQ(borrowed.asCstr(), "static");
  EXPECT_TRUE(QzbStringAccess::isStatic(borrowed));
}

TEST_F(StringCoreThreads, SharedRecordKeepsCount) {
  QzbString origin;
  origin.assign("a record shared by many threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&origin] {
      for (int i = 0; i < 20000; ++i) {
        QzbString copy(origin);
        QzbString other;
        other = copy;
        if (i % 100 == 0) other.append("!", nullptr);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // After the joins origin is the one holder left; a lost increment or decrement would leave
  // another count.
  EXPECT_EQ(qzAtomGet(&QzbStringAccess::record(origin)->references), 1);
  EXPECT_STREQ(origin.asCstr(), "a record shared by many threads");
}

TEST(StringBeforeInitialisation, AssignmentsFailStaticWorks) {
  // An owned text needs a record from the pool, which this test does not set up; a borrowed one
  // needs no allocation.
  QzbString s;
  s.assign("text");
  EXPECT_TRUE(s.isNull());
  bool error = false;
  s.append("more", &error);
  EXPECT_TRUE(error);
  QzbString borrowed("static", true);
  QzbString copy(borrowed);
  EXPECT_STREQ(copy.asCstr(), "static");
}

}  // namespace
