// Data URIs of both schemes: splitting, building, the derived server and path, escaping and
// round trips.
#include <string>

#include "library_fixture.h"
#include "qzbase/uri.h"
#include "uri_test_support.h"

namespace {

using namespace uri_test;
using DataUriTest = LibraryTest;

// The seven components in the order of the accessors; nullptr: null (not set).
struct Components {
  const char* sourceName;
  const char* sourceType;
  const char* level1;
  const char* level2;
  const char* level3;
  const char* item;
  const char* hostName;
};

void expectText(const QzbString& actual, const char* expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(actual.isNull(), expected == nullptr);
  if (expected != nullptr) {
    EXPECT_EQ(textOrEmpty(actual), expected);
  }
}

void expectComponents(QzDataURI* uri, const Components& c) {
  expectText(uri->getSourceName(), c.sourceName, "source name");
  expectText(uri->getSourceType(), c.sourceType, "source type");
  expectText(uri->getLevel1(), c.level1, "level 1");
  expectText(uri->getLevel2(), c.level2, "level 2");
  expectText(uri->getLevel3(), c.level3, "level 3");
  expectText(uri->getItemName(), c.item, "item");
  expectText(uri->getHostName(), c.hostName, "host name");
}

TEST_F(DataUriTest, ParsingSplitsTheComponents) {
  struct Case {
    const char* name;
    const char* text;
    Components components;
    const char* server;
    const char* path;
  };
  const Case cases[] = {
      {"data source",
       "qzd://sales/cat/dbo/orders/id",
       {"sales", "ODBC", "cat", "dbo", "orders", "id", ""},
       "sales.ODBC",
       "cat/dbo/orders/"},
      {"source type",
       "qzd://sales.CSV/cat/dbo/orders/id",
       {"sales", "CSV", "cat", "dbo", "orders", "id", ""},
       "sales.CSV",
       "cat/dbo/orders/"},
      {"escaped name, raw type",
       "qzd://s%20x.A%20B/a/b/c/d",
       {"s x", "A%20B", "a", "b", "c", "d", ""},
       "s x.A%20B",
       "a/b/c/"},
      {"leading dot is part of the name",
       "qzd://.x/a/b/c/d",
       {".x", "ODBC", "a", "b", "c", "d", ""},
       ".x.ODBC",
       "a/b/c/"},
      {"level 3 reaches to the last slash",
       "qzd://s/a/b/c/d/e",
       {"s", "ODBC", "a", "b", "c/d", "e", ""},
       "s.ODBC",
       "a/b/c/d/"},
      {"no item", "qzd://s/a/b/c/", {"s", "ODBC", "a", "b", "c", nullptr, ""}, "s.ODBC", "a/b/c/"},
      {"escaped levels",
       "qzd://s/%C3%A9/b%2Fc/d/%41",
       {"s", "ODBC", "\xC3\xA9", "b/c", "d", "A", ""},
       "s.ODBC",
       "\xC3\xA9/b/c/d/"},
      // Short paths follow the position rule literally: levels may overlap.
      {"path of three characters",
       "qzd://s/abc",
       {"s", "ODBC", nullptr, nullptr, nullptr, nullptr, ""},
       "s.ODBC",
       "///"},
      {"item only",
       "qzd://s/abcd",
       {"s", "ODBC", nullptr, nullptr, nullptr, "abcd", ""},
       "s.ODBC",
       "///"},
      {"one slash", "qzd://s/a/bc", {"s", "ODBC", "a", nullptr, "a", "bc", ""}, "s.ODBC", "a//a/"},
      {"two slashes",
       "qzd://s/a/b/cd",
       {"s", "ODBC", "a", "b", nullptr, "cd", ""},
       "s.ODBC",
       "a/b//"},
      {"leading slash",
       "qzd://s//abc",
       {"s", "ODBC", nullptr, nullptr, nullptr, "abc", ""},
       "s.ODBC",
       "///"},
      // Without a "/" after the server the generic split finds no server either.
      {"no path", "qzd://s", {"", "ODBC", nullptr, nullptr, nullptr, nullptr, ""}, ".ODBC", "///"},
      {"file source",
       "qzf://pc1/src/a/b/c/f",
       {"src", "", "a", "b", "c", "f", "pc1"},
       "pc1.",
       "src/a/b/c/"},
      {"file source with type",
       "qzf://pc1.csv/D:/data///f.csv",
       {"D:", "csv", "data", nullptr, nullptr, "f.csv", "pc1"},
       "pc1.csv",
       "D:/data///"},
      {"file level 3 to the last slash",
       "qzf://h/s/a/b/c/d/e",
       {"s", "", "a", "b", "c/d", "e", "h"},
       "h.",
       "s/a/b/c/d/"},
      {"file path of four characters",
       "qzf://h/s/ab",
       {nullptr, "", nullptr, nullptr, nullptr, nullptr, "h"},
       "h.",
       "////"},
      {"file source and item",
       "qzf://h/src/f",
       {"src", "", nullptr, "src", nullptr, "f", "h"},
       "h.",
       "src//src//"},
      {"file source without host",
       "qzf:///src/a/b/c/f",
       {"src", "", "a", "b", "c", "f", ""},
       "",
       "src/a/b/c/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri = parse(c.text);
    ASSERT_TRUE(uri);
    QzDataURI* data = uri->asDataURI();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(uri->asReposURI(), nullptr);
    expectComponents(data, c.components);
    EXPECT_EQ(textOrEmpty(uri->getServer()), c.server);
    EXPECT_EQ(textOrEmpty(uri->getPath()), c.path);
    EXPECT_TRUE(uri->getQuery().isNull());
    EXPECT_TRUE(uri->getFragment().isNull());
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.text);
  }
}

TEST_F(DataUriTest, SplittingFunctionSetsOnlyWhatTheTextHas) {
  QzbString scheme, name, type, l1, l2, l3, item, host;
  const QzbString kept = owned("kept");
  name = type = l1 = l2 = l3 = item = host = kept;
  EXPECT_FALSE(getDataURIComponentsFromString(owned("xyz://h/a"), &scheme, &name, &type, &l1, &l2,
                                              &l3, &item, &host));
  EXPECT_EQ(textOrEmpty(scheme), "xyz");
  for (const QzbString* s : {&name, &type, &l1, &l2, &l3, &item, &host})
    EXPECT_EQ(textOrEmpty(*s), "kept");
  EXPECT_FALSE(getDataURIComponentsFromString(owned("QZD://h/a/b/c/d"), &scheme, &name, &type, &l1,
                                              &l2, &l3, &item, &host));
  EXPECT_TRUE(getDataURIComponentsFromString(owned("qzd://s/abcd"), &scheme, &name, &type, &l1, &l2,
                                             &l3, &item, &host));
  EXPECT_EQ(textOrEmpty(name), "s");
  EXPECT_EQ(textOrEmpty(host), "");
  EXPECT_EQ(textOrEmpty(item), "abcd");
  EXPECT_EQ(textOrEmpty(l1), "kept");
  EXPECT_EQ(textOrEmpty(l3), "kept");
}

TEST_F(DataUriTest, BuiltFromComponents) {
  struct Case {
    const char* name;
    const char* scheme;
    const char* hostName;
    const char* sourceName;
    const char* sourceType;
    const char* level1;
    const char* level2;
    const char* level3;
    const char* item;
    const char* text;  // nullptr: null
  };
  const Case cases[] = {
      {"source to level 3", "qzd", "", "sales", "ODBC", "cat", "dbo", "orders", "",
       "qzd://sales.ODBC/cat/dbo/orders/"},
      {"source with item", "qzd", "", "s", "T", "a", "b", "c", "d", "qzd://s.T/a/b/c/d"},
      {"empty levels before the item", "qzd", "", "s", "T", "", "", "", "d", "qzd://s.T////d"},
      {"source to level 2", "qzd", "", "s", "T", "a", "b", "", "", "qzd://s.T/a/b/"},
      {"source to level 1", "qzd", "", "s", "T", "a", "", "", "", "qzd://s.T/a/"},
      {"source only", "qzd", "", "s", "", "", "", "", "", "qzd://s./"},
      {"no source", "qzd", "", "", "", "a", "b", "c", "d", "qzd:///a/b/c/d"},
      {"no source, level 3", "qzd", "", "", "", "a", "b", "c", "", "qzd:///a/b/c/"},
      {"no source, level 2", "qzd", "", "", "", "", "b", "", "", "qzd:////b/"},
      {"no source, level 1", "qzd", "", "", "", "a", "", "", "", "qzd:///a/"},
      {"nothing", "qzd", "", "", "", "", "", "", "", "qzd:///"},
      {"file with item", "qzf", "pc1", "D:", "csv", "data", "", "", "f.csv",
       "qzf://pc1.csv/D:/data///f.csv"},
      {"file to level 3", "qzf", "h", "s", "t", "a", "b", "c", "", "qzf://h.t/s/a/b/c/"},
      {"file to level 2", "qzf", "h", "s", "t", "a", "b", "", "", "qzf://h.t/s/a/b/"},
      {"file to level 1", "qzf", "h", "s", "t", "a", "", "", "", "qzf://h.t/s/a/"},
      {"file to source", "qzf", "h", "s", "t", "", "", "", "", "qzf://h.t/s/"},
      {"file host only", "qzf", "h", "", "t", "", "", "", "", "qzf://h.t/"},
      {"file without host", "qzf", "", "s", "t", "a", "b", "c", "i", "qzf:///s/a/b/c/i"},
      {"file without host, level 3", "qzf", "", "s", "", "a", "b", "c", "", "qzf:///s/a/b/c/"},
      {"file without host, level 2", "qzf", "", "s", "", "a", "b", "", "", "qzf:///s/a/b/"},
      {"file without host, level 1", "qzf", "", "s", "", "a", "", "", "", "qzf:///s/a/"},
      {"file nothing", "qzf", "", "", "", "", "", "", "", "qzf:////"},
      {"unescaped components", "qzd", "", "s%20x", "A%20B", "%C3%A9", "b", "c", "d%41",
       "qzd://s x.A%20B/\xC3\xA9/b/c/dA"},
      {"foreign scheme", "xyz", "h", "s", "t", "a", "b", "c", "d", nullptr},
      {"upper-case scheme", "QZD", "h", "s", "t", "a", "b", "c", "d", nullptr},
      {"no scheme", "", "h", "s", "t", "a", "b", "c", "d", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzDataURI> uri(getDataURIFromComponents(
        owned(c.scheme), owned(c.hostName), owned(c.sourceName), owned(c.sourceType),
        owned(c.level1), owned(c.level2), owned(c.level3), owned(c.item)));
    ASSERT_TRUE(uri);
    const QzbString text = uri->getURIString();
    EXPECT_EQ(text.isNull(), c.text == nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(textOrEmpty(text), c.text);
    }
  }
}

TEST_F(DataUriTest, ServerAndPathAreDerivedWhenTheTextIsBuilt) {
  const Owned<QzDataURI> uri(getDataURIFromComponents(owned("qzd"), owned(""), owned("sales"),
                                                      owned("ODBC"), owned("cat"), owned("dbo"),
                                                      owned("orders"), owned("")));
  EXPECT_EQ(textOrEmpty(uri->getServer()), "");
  EXPECT_EQ(textOrEmpty(uri->getPath()), "");
  EXPECT_EQ(textOrEmpty(uri->getURIString()), "qzd://sales.ODBC/cat/dbo/orders/");
  EXPECT_EQ(textOrEmpty(uri->getServer()), "sales.ODBC");
  EXPECT_EQ(textOrEmpty(uri->getPath()), "cat/dbo/orders/");

  const Owned<QzDataURI> noType(getDataURIFromComponents(
      owned("qzd"), owned(""), owned("s"), owned(""), owned("a"), owned(""), owned(""), owned("")));
  EXPECT_EQ(textOrEmpty(noType->getEscapedURIString()), "qzd://s./a/");
  EXPECT_EQ(textOrEmpty(noType->getServer()), "s");
  EXPECT_EQ(textOrEmpty(noType->getPath()), "a///");
}

TEST_F(DataUriTest, EscapedTextEscapesNamesLevelsAndItem) {
  const Owned<QzURI> uri = parse("qzd://s\xC3\xA9.T\xC3\xA9/\xC3\xA9/b/c/\xC3\xA9");
  EXPECT_EQ(textOrEmpty(uri->getEscapedURIString()), "qzd://s%C3%A9.T\xC3\xA9/%C3%A9/b/c/%C3%A9");
  EXPECT_EQ(textOrEmpty(uri->getURIString()), "qzd://s\xC3\xA9.T\xC3\xA9/\xC3\xA9/b/c/\xC3\xA9");
  const Owned<QzURI> file = parse("qzf://h\xC3\xA9/s\xC3\xA9/a/b/c/i");
  EXPECT_EQ(textOrEmpty(file->getEscapedURIString()), "qzf://h\xC3\xA9./s%C3%A9/a/b/c/i");
}

// Components rendered, plain or escaped, and parsed again give the same components.
TEST_F(DataUriTest, ComponentsRoundTrip) {
  struct Case {
    const char* scheme;
    Components c;
  };
  const Case cases[] = {
      {"qzd", {"sales", "ODBC", "cat", "dbo", "orders", "id", ""}},
      {"qzd", {"s\xC3\xA9", "CSV", "\xE2\x82\xAC", "b c", "d", "\xC3\xA9.txt", ""}},
      {"qzd", {"sales", "ODBC", "cat", "dbo", "orders", nullptr, ""}},
      {"qzf", {"src", "csv", "a", "b", "c", "f.csv", "pc1"}},
      {"qzf", {"D:", "csv", "data", nullptr, nullptr, "f.csv", "pc1"}},
      {"qzf", {"s\xC3\xA9", "", "a", "b\xC3\xA9", "c", "i", "h\xC3\xA9"}},
  };
  for (const Case& k : cases) {
    const Components& c = k.c;
    SCOPED_TRACE(std::string(k.scheme) + " " + c.sourceName);
    const Owned<QzDataURI> built(getDataURIFromComponents(
        owned(k.scheme), owned(c.hostName), owned(c.sourceName), owned(c.sourceType),
        owned(c.level1), owned(c.level2), owned(c.level3), owned(c.item)));
    for (const QzbString& text : {built->getURIString(), built->getEscapedURIString()}) {
      SCOPED_TRACE(textOrEmpty(text));
      const Owned<QzURI> parsed(getURIFromURIString(text));
      QzDataURI* data = parsed->asDataURI();
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(textOrEmpty(data->getScheme()), k.scheme);
      EXPECT_EQ(textOrEmpty(data->getSourceName()), textOrEmpty(built->getSourceName()));
      EXPECT_EQ(textOrEmpty(data->getSourceType()), textOrEmpty(built->getSourceType()));
      EXPECT_EQ(textOrEmpty(data->getLevel1()), textOrEmpty(built->getLevel1()));
      EXPECT_EQ(textOrEmpty(data->getLevel2()), textOrEmpty(built->getLevel2()));
      EXPECT_EQ(textOrEmpty(data->getLevel3()), textOrEmpty(built->getLevel3()));
      EXPECT_EQ(textOrEmpty(data->getItemName()), textOrEmpty(built->getItemName()));
      EXPECT_EQ(textOrEmpty(data->getHostName()), textOrEmpty(built->getHostName()));
      EXPECT_EQ(textOrEmpty(data->getServer()), textOrEmpty(built->getServer()));
      EXPECT_EQ(textOrEmpty(data->getPath()), textOrEmpty(built->getPath()));
    }
  }
}

}  // namespace
