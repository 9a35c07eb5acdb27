// QzbParse: attribute lists split into entries, and entries into names and values.
#include <vector>

#include "library_fixture.h"
#include "qzbase/attributes.h"
#include "uri_test_support.h"

namespace {

using namespace uri_test;
using AttributeParserTest = LibraryTest;

// An entry's expected name and value; nullptr: null.
struct Attribute {
  const char* name;
  const char* value;
};

void expectAttributes(QzbParse& parser, const std::vector<Attribute>& expected) {
  ASSERT_EQ(parser.getAttributeCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < parser.getAttributeCount(); ++i) {
    SCOPED_TRACE(i);
    QzbString name = owned("x"), value = owned("x");
    EXPECT_TRUE(parser.getAttribute(i, &name, &value));
    const Attribute& a = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(name.isNull(), a.name == nullptr);
    if (a.name != nullptr) {
      EXPECT_EQ(textOrEmpty(name), a.name);
    }
    EXPECT_EQ(value.isNull(), a.value == nullptr);
    if (a.value != nullptr) {
      EXPECT_EQ(textOrEmpty(value), a.value);
    }
  }
}

TEST_F(AttributeParserTest, EntriesAndTheirSplit) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Attribute> attributes;
  };
  const Case cases[] = {
      {"two entries", "a=1;b=2", {{"a", "1"}, {"b", "2"}}},
      {"trimmed entries, blank entry, no value",
       " a = 1 ; ;b",
       {{"a", " 1"}, {nullptr, ""}, {nullptr, "b"}}},
      {"separators only", ";;", {}},
      {"empty text", "", {}},
      {"null text", nullptr, {}},
      {"parentheses hide an equals sign", "f(x=1)=2", {{"f(x=1)", "2"}}},
      {"braces hide an equals sign", "{k=v}=w", {{"{k=v}", "w"}}},
      {"nested groups", "f({a=b}=c)=d", {{"f({a=b}=c)", "d"}}},
      {"counters are independent", "f({a=b)=c})=d", {{nullptr, "f({a=b)=c})=d"}}},
      {"unbalanced close", ")=x", {{nullptr, ")=x"}}},
      {"no name", "=v", {{nullptr, "v"}}},
      {"no value", "k=", {{"k", nullptr}}},
      {"equals sign only", "=", {{nullptr, nullptr}}},
      {"second equals sign is in the value", "k=a=b", {{"k", "a=b"}}},
      {"escaped separator", "x%3By=1", {{"x;y", "1"}}},
      {"escaped equals sign splits after unescaping", "k%3Dv", {{"k", "v"}}},
      {"unescaped after trimming", "%20a%20=b", {{"a", "b"}}},
      {"non-ASCII", "n\xC3\xA9=\xE2\x82\xAC", {{"n\xC3\xA9", "\xE2\x82\xAC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzbParse parser;
    EXPECT_TRUE(parser.parse(owned(c.text)));
    expectAttributes(parser, c.attributes);
    EXPECT_TRUE(parser.getErrorMessage().isNull());
  }
}

TEST_F(AttributeParserTest, IndexOutsideTheEntriesFails) {
  QzbParse parser;
  parser.parse(owned("a=1;b=2"));
  for (const int index : {-1, 2}) {
    SCOPED_TRACE(index);
    QzbString name = owned("x"), value = owned("y");
    EXPECT_FALSE(parser.getAttribute(index, &name, &value));
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(textOrEmpty(parser.getErrorMessage()), "Invalid index in array");
  }
  // A new parse clears the error; success of getAttribute does not.
  QzbString name, value;
  EXPECT_TRUE(parser.getAttribute(0, &name, &value));
  EXPECT_EQ(textOrEmpty(parser.getErrorMessage()), "Invalid index in array");
  parser.parse(owned("c"));
  EXPECT_TRUE(parser.getErrorMessage().isNull());
  expectAttributes(parser, {{nullptr, "c"}});
}

TEST_F(AttributeParserTest, CopiesOwnTheirEntries) {
  QzbParse original;
  original.parse(owned("a=1;b=2"));
  QzbString name, value;
  original.getAttribute(5, &name, &value);
  QzbParse copy(original);
  QzbParse assigned;
  assigned.parse(owned("z"));
  assigned = original;
  original.parse(owned("c=3"));
  for (QzbParse* parser : {&copy, &assigned}) {
    expectAttributes(*parser, {{"a", "1"}, {"b", "2"}});
    EXPECT_EQ(textOrEmpty(parser->getErrorMessage()), "Invalid index in array");
  }
  expectAttributes(original, {{"c", "3"}});
  assigned = assigned;
  expectAttributes(assigned, {{"a", "1"}, {"b", "2"}});
  QzbParse empty;
  assigned = empty;
  EXPECT_EQ(assigned.getAttributeCount(), 0);
}

}  // namespace
