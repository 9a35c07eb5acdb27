// URI text: class choice for a URI string, escaping and unescaping, slash forms and native
// paths.
#include <random>
#include <string>

#include "library_fixture.h"
#include "qzbase/uri.h"
#include "src/core/mempool_internal.h"
#include "uri_test_support.h"

namespace {

using namespace uri_test;
using UriTextTest = LibraryTest;

enum class Kind { kNone, kGeneric, kRepository, kData };

Kind kindOf(QzURI* uri) {
  if (uri == nullptr) return Kind::kNone;
  if (uri->asReposURI() != nullptr) return Kind::kRepository;
  if (uri->asDataURI() != nullptr) return Kind::kData;
  return Kind::kGeneric;
}

TEST_F(UriTextTest, SchemeChoosesTheClass) {
  struct Case {
    const char* name;
    const char* text;
    Kind kind;
    const char* scheme;
    const char* server;
    const char* path;
  };
  const Case cases[] = {
      {"null text", nullptr, Kind::kNone, "", "", ""},
      {"empty text", "", Kind::kNone, "", "", ""},
      {"no scheme name", "://x", Kind::kNone, "", "", ""},
      {"no scheme end", "qzr:/x", Kind::kNone, "", "", ""},
      {"foreign scheme", "xyz://h/a", Kind::kGeneric, "xyz", "h", "a"},
      {"repository", "qzr://main/a(Job)", Kind::kRepository, "qzr", "main", "a"},
      {"data source", "qzd://s/a/b/c/d", Kind::kData, "qzd", "s.ODBC", "a/b/c/"},
      {"file source", "qzf://h/s/a/b/c/d", Kind::kData, "qzf", "h.", "s/a/b/c/"},
      {"prefix is case-sensitive", "QZR://main/a(Job)", Kind::kGeneric, "QZR", "main", "a(Job)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri = parse(c.text);
    ASSERT_EQ(kindOf(uri.get()), c.kind);
    if (!uri) continue;
    EXPECT_EQ(textOrEmpty(uri->getScheme()), c.scheme);
    EXPECT_EQ(textOrEmpty(uri->getServer()), c.server);
    EXPECT_EQ(textOrEmpty(uri->getPath()), c.path);
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.text);
  }
}

TEST_F(UriTextTest, EscapingEscapesNonAsciiAndReservedBytes) {
  struct Case {
    const char* name;
    const char* in;
    const char* reserved;
    int reservedLength;
    const char* out;
    bool complete;
  };
  const Case cases[] = {
      {"non-ASCII only", "a b/\xC3\xA9", nullptr, 0, "a b/%C3%A9", true},
      {"reserved blank", "a b/\xC3\xA9", " ", 1, "a%20b/%C3%A9", true},
      {"only the first reserved bytes count", "a b/", " /", 1, "a%20b/", true},
      {"both reserved bytes", "a b/", " /", 2, "a%20b%2F", true},
      {"ASCII specials pass", "%?# /", nullptr, 0, "%?# /", true},
      {"four-byte character", "\xF0\x9F\x98\x80!", nullptr, 0, "%F0%9F%98%80!", true},
      {"invalid byte stops",
       "ab\xFF"
       "cd",
       nullptr, 0, "ab", false},
      {"truncated sequence stops", "a\xC3", nullptr, 0, "a", false},
      {"empty", "", nullptr, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzbString out;
    EXPECT_EQ(getEscapeStringForURI(owned(c.in), c.reserved, c.reservedLength, &out, nullptr),
              c.complete);
    EXPECT_EQ(textOrEmpty(out), c.out);
  }
  // The result is appended to what the output holds.
  QzbString out = owned("x=");
  EXPECT_TRUE(getEscapeStringForURI(owned("\xC3\xA9"), nullptr, 0, &out, nullptr));
  EXPECT_EQ(textOrEmpty(out), "x=%C3%A9");
  // A null text stays null.
  out = owned("kept");
  EXPECT_TRUE(getEscapeStringForURI(QzbString(), nullptr, 0, &out, nullptr));
  EXPECT_TRUE(out.isNull());
}

TEST_F(UriTextTest, EscapingWithoutOutputGivesTheReason) {
  QzbString error;
  EXPECT_FALSE(getEscapeStringForURI(owned("a"), nullptr, 0, nullptr, &error));
  EXPECT_EQ(textOrEmpty(error), "The output variable is not allocated or defined to be used.");
  EXPECT_FALSE(getEscapeStringForURI(owned("a"), nullptr, 0, nullptr, nullptr));
}

TEST_F(UriTextTest, UnescapingDecodesHexEscapesOnly) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"upper-case digits", "%41%62c", "Abc"},
      {"lower-case digits", "%4a", "J"},
      {"percent at the end", "100%", "100%"},
      {"percent one before the end", "ab%4", "ab%4"},
      {"lone percent", "%", "%"},
      {"percent before two bytes", "%4", "%4"},
      {"not hexadecimal", "%zz1", "%zz1"},
      {"second digit not hexadecimal", "%4g!", "%4g!"},
      {"a percent escaped as itself", "%%41", "%%41"},
      {"two-byte character", "%C3%A9", "\xC3\xA9"},
      {"zero byte ends the text", "a%00b", "a"},
      {"zero byte at the start", "%00ab", ""},
      {"no escapes", "plain text", "plain text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzbString out = owned("previous");
    EXPECT_TRUE(getUnEscapeStringFromURI(owned(c.in), &out));
    EXPECT_FALSE(out.isNull());
    EXPECT_EQ(textOrEmpty(out), c.out);
  }
  // A static input is copied, not borrowed; the output may be the input.
  QzbString out;
  EXPECT_TRUE(getUnEscapeStringFromURI(borrowed("abc"), &out));
  EXPECT_EQ(textOrEmpty(out), "abc");
  QzbString same = owned("%41%42");
  EXPECT_TRUE(getUnEscapeStringFromURI(same, &same));
  EXPECT_EQ(textOrEmpty(same), "AB");
}

TEST_F(UriTextTest, UnescapingEmptyGivesEmptyAndNeedsAnOutput) {
  QzbString out;
  EXPECT_TRUE(getUnEscapeStringFromURI(QzbString(), &out));
  EXPECT_FALSE(out.isNull());
  EXPECT_EQ(textOrEmpty(out), "");
  EXPECT_TRUE(getUnEscapeStringFromURI(owned(""), &out));
  EXPECT_FALSE(out.isNull());
  EXPECT_FALSE(getUnEscapeStringFromURI(owned("a"), nullptr));
}

// Inputs around the size of the stack buffer, with an escape at the very end.
TEST_F(UriTextTest, UnescapingLongInputsUsesTheHeap) {
  for (const std::size_t size : {509u, 510u, 511u, 512u, 513u, 514u, 4096u, 100000u}) {
    SCOPED_TRACE(size);
    std::string in(size - 3, 'x');
    in += "%41";
    QzbString out;
    ASSERT_TRUE(getUnEscapeStringFromURI(owned(in), &out));
    EXPECT_EQ(textOrEmpty(out), std::string(size - 3, 'x') + "A");
    std::string trailing(size - 1, 'y');
    trailing += "%";
    ASSERT_TRUE(getUnEscapeStringFromURI(owned(trailing), &out));
    EXPECT_EQ(textOrEmpty(out), trailing);
  }
  // The heap buffer comes from the memory pool; without it the call fails.
  const QzbString in = owned(std::string(600, '%'));
  QzbString out;
  qzbMemPoolFailRequest(1);
  EXPECT_FALSE(getUnEscapeStringFromURI(in, &out));
  qzbMemPoolFailRequest(0);
}

// Escaping with "%" reserved and unescaping give back any text; over arbitrary bytes the
// escaped part is the text before the first invalid sequence.
TEST_F(UriTextTest, EscapeAndUnescapeRoundTrip) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> size(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = size(random); n > 0; --n) text += static_cast<char>(byte(random));
    const QzbString in = owned(text);
    QzbString escaped;
    const bool complete = getEscapeStringForURI(in, "%", 1, &escaped, nullptr);
    QzbString back;
    ASSERT_TRUE(getUnEscapeStringFromURI(escaped, &back));
    const std::string decoded = textOrEmpty(back);
    if (complete) {
      ASSERT_EQ(decoded, text);
    } else {
      ASSERT_LT(decoded.size(), text.size());
      ASSERT_EQ(text.compare(0, decoded.size(), decoded), 0);
    }
    for (const char c : textOrEmpty(escaped)) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

TEST_F(UriTextTest, SlashConversions) {
  QzbString out;
  EXPECT_TRUE(convertSlashesToBackSlashes(owned("a/b//c"), &out));
  EXPECT_EQ(textOrEmpty(out), "a\\b\\\\c");
  EXPECT_TRUE(convertBackSlashesToSlashes(owned("a\\b\\c/d"), &out));
  EXPECT_EQ(textOrEmpty(out), "a/b/c/d");
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    out = owned("kept");
    EXPECT_FALSE(convertBackSlashesToSlashes(owned(empty), &out));
    EXPECT_TRUE(out.isNull());
    out = owned("kept");
    EXPECT_FALSE(convertSlashesToBackSlashes(owned(empty), &out));
    EXPECT_TRUE(out.isNull());
  }
}

TEST_F(UriTextTest, NativePathIsUncWithAServer) {
  struct Case {
    const char* name;
    const char* server;
    const char* path;
    const char* native;
  };
  const Case cases[] = {
      {"server", "srv", "share/dir/f.txt", "\\\\srv\\share\\dir\\f.txt"},
      {"server only", "srv", "", "\\\\srv\\"},
      {"no server", "", "D:/dir/f.txt", "D:\\dir\\f.txt"},
      {"nothing", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri(getURI(owned("file"), owned(c.server), owned(c.path)));
    ASSERT_TRUE(uri);
    QzbString out;
    EXPECT_TRUE(getNativePath(uri.get(), &out));
    EXPECT_EQ(textOrEmpty(out), c.native);
  }
  QzbString out;
  EXPECT_FALSE(getNativePath(nullptr, &out));
}

}  // namespace
