// Work-table URIs: the parser, typed columns, the row range, rejected columns in the log and
// round trips.
#include <string>
#include <vector>

#include "library_fixture.h"
#include "platform/log/qzlog.h"
#include "qzbase/uri.h"
#include "src/core/mempool_internal.h"
#include "uri_test_support.h"

namespace {

using namespace uri_test;
using WorkTableUriTest = LibraryTest;

struct Column {
  std::string name;
  const char* value;  // nullptr: null
  int type;
};

void expectColumns(QzWorkTableURI* uri, const std::vector<Column>& expected) {
  ASSERT_EQ(uri->getColumnCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < uri->getColumnCount(); ++i) {
    const Column& c = expected[static_cast<std::size_t>(i)];
    SCOPED_TRACE(c.name);
    QzbString name, value;
    int type = -1;
    EXPECT_TRUE(uri->getColumn(i, &name, &value, &type));
    EXPECT_EQ(textOrEmpty(name), c.name);
    EXPECT_EQ(value.isNull(), c.value == nullptr);
    if (c.value != nullptr) {
      EXPECT_EQ(textOrEmpty(value), c.value);
    }
    EXPECT_EQ(type, c.type);
  }
}

Owned<QzWorkTableURI> parseTable(const std::string& text) {
  QzURI* uri = getURIFromURIString(owned(text));
  // A text that is no work table must not be taken for one.
  if (uri != nullptr && textOrEmpty(uri->getScheme()) != "qzwt") {
    ADD_FAILURE() << text << " is no work table";
    uri->release();
    return nullptr;
  }
  return Owned<QzWorkTableURI>(static_cast<QzWorkTableURI*>(uri));
}

TEST_F(WorkTableUriTest, ParserReadsTableColumnsAndRange) {
  struct Case {
    const char* name;
    const char* text;
    const char* table;
    std::vector<Column> columns;
    int64 start;
    int64 count;
    const char* rendered;
  };
  const Case cases[] = {
      {"table only", "qzwt://orders", "orders", {}, -1, -1, "qzwt://orders"},
      {"range",
       "qzwt://orders#start=10,count=100",
       "orders",
       {},
       10,
       100,
       "qzwt://orders#start=10,count=100"},
      {"range key in any case",
       "qzwt://orders#COUNT=5",
       "orders",
       {},
       -1,
       5,
       "qzwt://orders#count=5"},
      {"typed columns",
       "qzwt://orders?id=Integer'42',note=String'a%2Cb'",
       "orders",
       {{"id", "42", 2}, {"note", "a,b", 4}},
       -1,
       -1,
       "qzwt://orders?id=Integer'42',note=String'a%2Cb'"},
      {"name only", "qzwt://t?x", "t", {{"x", nullptr, 0}}, -1, -1, "qzwt://t?x"},
      {"untyped with an escaped quote",
       "qzwt://t?v='it%27s'",
       "t",
       {{"v", "it's", 0}},
       -1,
       -1,
       "qzwt://t?v='it%27s'"},
      {"every type",
       "qzwt://t?b=Boolean'true',i=Integer'-7',r=Real'2.5',s=String'x',d=Date'2020-01-31',"
       "u='y'",
       "t",
       {{"b", "true", 1},
        {"i", "-7", 2},
        {"r", "2.5", 3},
        {"s", "x", 4},
        {"d", "2020-01-31", 5},
        {"u", "y", 0}},
       -1,
       -1,
       "qzwt://t?b=Boolean'true',i=Integer'-7',r=Real'2.5',s=String'x',d=Date'2020-01-31',"
       "u='y'"},
      {"type names in any case",
       "qzwt://t?i=integer'1'",
       "t",
       {{"i", "1", 2}},
       -1,
       -1,
       "qzwt://t?i=Integer'1'"},
      {"unknown type name is untyped",
       "qzwt://t?x=Foo'1'",
       "t",
       {{"x", "1", 0}},
       -1,
       -1,
       "qzwt://t?x='1'"},
      {"blanks around the parts",
       "qzwt:// t ? a = Integer '1' , b #  start = 3  ",
       "t",
       {{"a", "1", 2}, {"b", nullptr, 0}},
       3,
       -1,
       "qzwt://t?a=Integer'1',b#start=3"},
      {"columns and range",
       "qzwt://t?a#count=2,start=1",
       "t",
       {{"a", nullptr, 0}},
       1,
       2,
       "qzwt://t?a#start=1,count=2"},
      {"unknown range key ends the range",
       "qzwt://t#start=1,foo=2,count=3",
       "t",
       {},
       1,
       -1,
       "qzwt://t#start=1"},
      {"range value not a number", "qzwt://t#start=abc", "t", {}, 0, -1, "qzwt://t#start=0"},
      {"empty range", "qzwt://t#", "t", {}, -1, -1, "qzwt://t"},
      {"question mark found before the hash",
       "qzwt://t#start=1?x",
       "t#start=1",
       {{"x", nullptr, 0}},
       -1,
       -1,
       "qzwt://t#start=1?x"},
      {"empty value", "qzwt://t?x=", "t", {{"x", "", 0}}, -1, -1, "qzwt://t?x"},
      {"value without quotes",
       "qzwt://t?x=abc",
       "t",
       {{"x", "abc", 0}},
       -1,
       -1,
       "qzwt://t?x='abc'"},
      {"table name not unescaped", "qzwt://t%C3%A9", "t%C3%A9", {}, -1, -1, "qzwt://t%C3%A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzWorkTableURI> uri = parseTable(c.text);
    ASSERT_TRUE(uri);
    EXPECT_EQ(textOrEmpty(uri->getTableName()), c.table);
    EXPECT_EQ(textOrEmpty(uri->getPath()), c.table);
    expectColumns(uri.get(), c.columns);
    int64 start = 99, count = 99;
    EXPECT_EQ(uri->getRange(&start, &count), c.start >= 0);
    EXPECT_EQ(start, c.start >= 0 ? c.start : 0);
    EXPECT_EQ(count, c.start >= 0 ? c.count : 0);
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.rendered);
  }
}

// Logging of the test's work-table messages into a file of its own.
class WorkTableLogTest : public WorkTableUriTest {
 protected:
  void SetUp() override {
    WorkTableUriTest::SetUp();
    putFile(properties(), fileLogging(log(), "%p|%c|%F|%m%n",
                                      "log4j.logger.QZ.Base.URI.WorkTable=INFO\n"
                                      "log4j.appender.file.Append=false\n"));
    ASSERT_EQ(qzlogConfigure(properties().c_str()), 0);
  }
  void TearDown() override {
    qzlogConfigure(nullptr);
    WorkTableUriTest::TearDown();
  }
  std::string properties() const { return scratch_.file("log.properties"); }
  std::string log() const { return scratch_.file("log.txt"); }
  std::string logText() const { return takeFile(log()); }

  const ScratchDirectory scratch_;
};

TEST_F(WorkTableLogTest, RejectedColumnsAreLoggedAndGiveNoURI) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"duplicate name ignoring case", "qzwt://t?a,A", "Duplicate column name 'A'."},
      {"integer", "qzwt://t?n=Integer'abc'", "The value 'abc' is not a valid integer."},
      {"boolean", "qzwt://t?b=Boolean'maybe'", "The value 'maybe' is not a valid boolean."},
      {"real", "qzwt://t?r=Real'x1'", "The value 'x1' is not a valid real."},
      {"date", "qzwt://t?d=Date'2020-02-30'", "The value '2020-02-30' is not a valid date."},
      {"empty name", "qzwt://t?=Integer'1'", "A column name must not be empty."},
      {"empty item", "qzwt://t?a,,b", "A column name must not be empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseTable(c.text));
    EXPECT_EQ(logText(), std::string("INFO|QZ.Base.URI.WorkTable|src/qzwturi|") + c.message + "\n");
    ASSERT_EQ(qzlogConfigure(properties().c_str()), 0);
  }
}

TEST_F(WorkTableUriTest, AddColumnWritesDescriptors) {
  const Owned<QzWorkTableURI> uri(getWorkTableURIFromComponents(owned("t")));
  QzbString error = owned("old");
  EXPECT_TRUE(uri->addColumn(owned("id"), owned("42"), 2, &error));
  EXPECT_TRUE(error.isNull());
  EXPECT_TRUE(uri->addColumn(owned("note"), owned("a,b"), 4, nullptr));
  EXPECT_TRUE(uri->addColumn(owned("x"), owned(""), 2, nullptr));
  EXPECT_TRUE(uri->addColumn(owned("v"), owned("it's"), 0, nullptr));
  EXPECT_TRUE(uri->addColumn(owned("w"), owned("1,2'3"), 9, nullptr));
  EXPECT_EQ(textOrEmpty(uri->getQuery()),
            "id=Integer'42',note=String'a%2Cb',x,v='it%27s',w='1%2C2%273'");
  expectColumns(
      uri.get(),
      {{"id", "42", 2}, {"note", "a,b", 4}, {"x", "", 2}, {"v", "it's", 0}, {"w", "1,2'3", 9}});
}

TEST_F(WorkTableUriTest, RejectedColumnLeavesTheURIUnchanged) {
  struct Case {
    const char* name;
    const char* column;
    const char* value;
    int type;
    const char* message;
  };
  const Case cases[] = {
      {"empty name", "", "1", 2, "A column name must not be empty."},
      {"duplicate", "ID", "1", 2, "Duplicate column name 'ID'."},
      {"not an integer", "n", "4.5", 2, "The value '4.5' is not a valid integer."},
      {"not a boolean", "b", "maybe", 1, "The value 'maybe' is not a valid boolean."},
      {"not a date", "d", "someday", 5, "The value 'someday' is not a valid date."},
  };
  const Owned<QzWorkTableURI> uri(getWorkTableURIFromComponents(owned("t"), 1, 2));
  ASSERT_TRUE(uri->addColumn(owned("id"), owned("42"), 2, nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzbString error;
    EXPECT_FALSE(uri->addColumn(owned(c.column), owned(c.value), c.type, &error));
    EXPECT_EQ(textOrEmpty(error), c.message);
    EXPECT_EQ(uri->getColumnCount(), 1);
    EXPECT_EQ(textOrEmpty(uri->getURIString()), "qzwt://t?id=Integer'42'#start=1,count=2");
  }
  // Out of memory while the descriptor is written.
  QzbString error;
  const QzbString name = owned("m"), value = owned("1");
  qzbMemPoolFailRequest(1);
  EXPECT_FALSE(uri->addColumn(name, value, 2, &error));
  qzbMemPoolFailRequest(0);
  EXPECT_EQ(textOrEmpty(error), "Failed to allocate memory (column descriptor).");
  EXPECT_EQ(uri->getColumnCount(), 1);
}

TEST_F(WorkTableUriTest, ColumnsOutsideTheListAreNull) {
  const Owned<QzWorkTableURI> uri = parseTable("qzwt://t?a,b");
  for (const int index : {-1, 2, 5}) {
    SCOPED_TRACE(index);
    QzbString name = owned("x"), value = owned("y");
    int type = 7;
    EXPECT_FALSE(uri->getColumn(index, &name, &value, &type));
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(type, 0);
  }
}

TEST_F(WorkTableUriTest, RangeTextAndRange) {
  struct Case {
    const char* name;
    int64 start;
    int64 count;
    const char* fragment;  // nullptr: null
    bool hasRange;
  };
  const Case cases[] = {
      {"count only", -1, 5, "count=5", false},
      {"start only", 10, -1, "start=10", true},
      {"both", 0, 0, "start=0,count=0", true},
      {"large values", 9000000000000000000, -9000000000000000000,
       "start=9000000000000000000,count=-9000000000000000000", true},
      {"other negative values are written", -2, -3, "start=-2,count=-3", false},
      {"none", -1, -1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzWorkTableURI> built(getWorkTableURIFromComponents(owned("t"), c.start, c.count));
    const Owned<QzWorkTableURI> set(getWorkTableURIFromComponents(owned("t"), 7, 8));
    QzbString error = owned("old");
    EXPECT_TRUE(set->setRange(c.start, c.count, &error));
    for (QzWorkTableURI* uri : {built.get(), set.get()}) {
      const QzbString fragment = uri->getFragment();
      EXPECT_EQ(fragment.isNull(), c.fragment == nullptr);
      if (c.fragment != nullptr) {
        EXPECT_EQ(textOrEmpty(fragment), c.fragment);
      }
      int64 start = 1, count = 1;
      EXPECT_EQ(uri->getRange(&start, &count), c.hasRange);
      EXPECT_EQ(start, c.hasRange ? c.start : 0);
      EXPECT_EQ(count, c.hasRange ? c.count : 0);
    }
  }
}

TEST_F(WorkTableUriTest, FailedSetRangeKeepsWhatWasStored) {
  const Owned<QzWorkTableURI> uri(getWorkTableURIFromComponents(owned("t"), 1, 2));
  QzbString error;
  qzbMemPoolFailRequest(1);
  EXPECT_FALSE(uri->setRange(5, 6, &error));
  qzbMemPoolFailRequest(0);
  EXPECT_EQ(textOrEmpty(error), "Failed to allocate memory (URI fragment).");
  int64 start = 0, count = 0;
  EXPECT_TRUE(uri->getRange(&start, &count));
  EXPECT_EQ(start, 5);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(uri->getFragment().isNull());
}

TEST_F(WorkTableUriTest, GenericInterface) {
  const Owned<QzWorkTableURI> uri = parseTable("qzwt://ord\xC3\xA9rs?a='x'#start=1");
  ASSERT_TRUE(uri);
  EXPECT_EQ(textOrEmpty(uri->getScheme()), "qzwt");
  EXPECT_TRUE(uri->getServer().isNull());
  EXPECT_EQ(textOrEmpty(uri->getQuery()), "a='x'");
  EXPECT_EQ(textOrEmpty(uri->getFragment()), "start=1");
  EXPECT_EQ(uri->asReposURI(), nullptr);
  EXPECT_EQ(uri->asDataURI(), nullptr);
  EXPECT_EQ(textOrEmpty(uri->getEscapedURIString()), "qzwt://ord%C3%A9rs?a='x'#start=1");
  uri->setTableName(owned("other"));
  EXPECT_EQ(textOrEmpty(uri->getPath()), "other");
  EXPECT_EQ(textOrEmpty(uri->getURIString()), "qzwt://other?a='x'#start=1");

  const Owned<QzURI> built(getURI(owned("QZWT"), owned("h"), owned("tab")));
  EXPECT_EQ(textOrEmpty(built->getScheme()), "qzwt");
  EXPECT_EQ(textOrEmpty(built->getURIString()), "qzwt://tab");
}

// A work table built from components, rendered and parsed again, has the same table,
// columns and range.
TEST_F(WorkTableUriTest, ComponentsRoundTrip) {
  const std::vector<Column> columns = {
      {"b", "false", 1},    {"i", "-9000000000000000000", 2},
      {"r", "-12.75", 3},   {"d", "1989-02-03 19:05:06", 5},
      {"s", "it's, ok", 4}, {"u", "'quoted', and,commas'", 0},
      {"e", "\xC3\xA9", 4}, {"n", nullptr, 0},
      {"z", "%2C%27", 4},
  };
  const Owned<QzWorkTableURI> built(getWorkTableURIFromComponents(owned("orders"), 3, 4));
  for (const Column& c : columns) {
    QzbString error;
    ASSERT_TRUE(built->addColumn(owned(c.name), owned(c.value), c.type, &error))
        << textOrEmpty(error);
  }
  const Owned<QzWorkTableURI> parsed = parseTable(textOrEmpty(built->getURIString()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(textOrEmpty(parsed->getTableName()), "orders");
  int64 start = 0, count = 0;
  EXPECT_TRUE(parsed->getRange(&start, &count));
  EXPECT_EQ(start, 3);
  EXPECT_EQ(count, 4);
  // A value that looks like an escape comes back decoded: the writer does not escape "%".
  std::vector<Column> expected = columns;
  expected.back().value = ",'";
  expectColumns(parsed.get(), expected);
  EXPECT_EQ(textOrEmpty(parsed->getURIString()), textOrEmpty(built->getURIString()));
}

// Typed values holding the separators are escaped like untyped ones, so the text reads back.
TEST_F(WorkTableUriTest, TypedValuesWithSeparatorsReadBack) {
  const Owned<QzWorkTableURI> built(getWorkTableURIFromComponents(owned("t")));
  QzbString error;
  ASSERT_TRUE(built->addColumn(owned("c"), owned("Feb 3, 1989"), 5, &error)) << textOrEmpty(error);
  ASSERT_TRUE(built->addColumn(owned("r"), owned("1,5"), 4, &error)) << textOrEmpty(error);
  EXPECT_EQ(textOrEmpty(built->getQuery()), "c=Date'Feb 3%2C 1989',r=String'1%2C5'");
  const Owned<QzWorkTableURI> parsed = parseTable(textOrEmpty(built->getURIString()));
  ASSERT_TRUE(parsed);
  expectColumns(parsed.get(), {{"c", "Feb 3, 1989", 5}, {"r", "1,5", 4}});
}

// Names and values that the text could not give back as they are refused, with the URI
// unchanged.
TEST_F(WorkTableUriTest, PartsThatWouldNotReadBackAreRefused) {
  struct Case {
    const char* name;
    const char* column;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"comma in a name", "a,b", "", "The value 'a,b' is not a valid column name."},
      {"equals in a name", "a=b", "", "The value 'a=b' is not a valid column name."},
      {"hash in a name", "a#b", "1", "The value 'a#b' is not a valid column name."},
      {"blank around a name", " a", "1", "The value ' a' is not a valid column name."},
      {"hash in a value", "a", "x#y", "The value 'x#y' is not a valid column value."},
  };
  const Owned<QzWorkTableURI> uri(getWorkTableURIFromComponents(owned("t")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzbString error;
    EXPECT_FALSE(uri->addColumn(owned(c.column), owned(c.value), 4, &error));
    EXPECT_EQ(textOrEmpty(error), c.message);
    EXPECT_EQ(uri->getColumnCount(), 0);
  }
  for (const char* table : {"a?b", "a#b", "a ", "\tb"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(getWorkTableURIFromComponents(owned(table)), nullptr);
    uri->setTableName(owned(table));
    EXPECT_EQ(textOrEmpty(uri->getTableName()), "t");
  }
}

// A descriptor list of about `bytes` bytes, one typed or untyped column after another.
std::string largeTableText(std::size_t bytes) {
  std::string text = "qzwt://big?";
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text +=
        (i > 0 ? "," : "") + ("c" + n) + (i % 2 == 0 ? "=Integer'" + n + "'" : "='v%2C" + n + "'");
  }
  return text + "#start=1";
}

// Parsing, listing the columns and writing the text again cost the text's size, however
// many columns it holds.
TEST_F(WorkTableUriTest, LargeURIsCostTheirSize) {
  struct Costs {
    double parse;
    double list;
    double render;
  };
  auto measure = [](std::size_t bytes) {
    const QzbString text = owned(largeTableText(bytes));
    Costs costs{};
    costs.parse = fastestRun([&] {
      QzURI* uri = getURIFromURIString(text);
      ASSERT_NE(uri, nullptr);
      uri->release();
    });
    const Owned<QzURI> uri(getURIFromURIString(text));
    auto* table = static_cast<QzWorkTableURI*>(uri.get());
    costs.list = fastestRun([&] {
      QzbString name, value;
      int type = 0;
      for (int i = 0; i < table->getColumnCount(); ++i) table->getColumn(i, &name, &value, &type);
      EXPECT_EQ(textOrEmpty(name), "c" + std::to_string(table->getColumnCount() - 1));
    });
    costs.render =
        fastestRun([&] { EXPECT_EQ(textOrEmpty(table->getURIString()), textOrEmpty(text)); });
    return costs;
  };
  const Costs small = measure(kSizeTestBytes);
  const Costs large = measure(kSizeTestBytes * kSizeFactor);
  EXPECT_LT(large.parse / small.parse, kLinearBound);
  EXPECT_LT(large.list / small.list, kLinearBound);
  EXPECT_LT(large.render / small.render, kLinearBound);
}

}  // namespace
