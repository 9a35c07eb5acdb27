#include "qzbase/template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "platform/log/qzlog.h"
#include "test_support.h"

namespace {

// Values from a table; counts the calls per name. A name mapped to "!fail" fails.
class TableValues : public QzbTemplateValueCB {
 public:
  explicit TableValues(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  bool getValue(const QzbString& name, QzbString* value, QzbString* error) override {
    ++calls[name.asCstr()];
    const auto found = values_.find(name.asCstr());
    if (found == values_.end() || found->second == "!fail") {
      *error = borrowed("no value");
      return false;
    }
    // Borrowed, so that the callback itself never allocates.
    *value = borrowed(found->second.c_str());
    return true;
  }

  std::map<std::string, int> calls;

 private:
  std::map<std::string, std::string> values_;
};

class TemplateTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    QzbString error = owned("stale");
    template_ = qzbCreateBasicTemplate(&values_, &error);
    ASSERT_NE(template_, nullptr);
    EXPECT_TRUE(error.isNull());
  }
  void TearDown() override {
    template_->release();
    LibraryTest::TearDown();
  }

  // The variables in table order, "[name]" for list variables.
  std::vector<std::string> variables() {
    std::vector<std::string> out;
    for (int i = 0; i < template_->getVariableCount(); ++i) {
      bool isList = false;
      QzbString error;
      const QzbString name = template_->getVariable(i, &isList, &error);
      out.push_back(isList ? "[" + textOf(name) + "]" : textOf(name));
    }
    return out;
  }

  TableValues values_{{{"who", "World"}, {"x", "X"}, {"list", "L"}, {"ab", "AB"}, {"a}b", "odd"}}};
  QzbTemplate* template_ = nullptr;
};

TEST_F(TemplateTest, ParsesAndRendersOrReportsWhy) {
  struct Case {
    const char* input;
    const char* rendered;  // null: the parse fails with `error`
    const char* error;
    std::vector<std::string> variables;
  };
  const Case cases[] = {
      {"Hello {who}!", "Hello World!", nullptr, {"who"}},
      {"a{{b}}c", "a{b}c", nullptr, {}},
      {"[[x]]", "[x]", nullptr, {}},
      {"{{{x}", "{X", nullptr, {"x"}},
      {"[list] and {x}", "L and X", nullptr, {"[list]", "x"}},
      {"{who}{x}{ab}", "WorldXAB", nullptr, {"ab", "who", "x"}},
      {"[a}b]", "odd", nullptr, {"[a}b]"}},
      {"", "(null)", nullptr, {}},
      {"{A} and {a}", nullptr, "The variable 'a' occurs more than once in the template.", {}},
      {"{\xC3\x91"
       "ame} {\xC3\xB1"
       "AME}",
       nullptr,
       "The variable '\xC3\xB1"
       "AME' occurs more than once in the template.",
       {}},
      {"{}", nullptr, "Empty variable name at line 1, column 1.", {}},
      {"{ }", nullptr, "Unexpected white space in a variable name at line 1, column 1.", {}},
      {"{a\xC2\xA0"
       "b}",
       nullptr,
       "Unexpected white space in a variable name at line 1, column 1.",
       {}},
      {"{a{b}", nullptr, "Unexpected { in a variable name at line 1, column 1.", {}},
      {"[a[b]", nullptr, "Unexpected [ in a variable name at line 1, column 1.", {}},
      {"ab}c", nullptr, "Expected '}' but found 'c' at line 1, column 3.", {}},
      {"ab]\xC3\xA9", nullptr, "Expected ']' but found '\xC3\xA9' at line 1, column 3.", {}},
      {"one\ntwo\n\nx]y", nullptr, "Expected ']' but found 'y' at line 4, column 2.", {}},
      {"a\nb\n{}", nullptr, "Empty variable name at line 3, column 1.", {}},
      // The column of the faulty placeholder's opening, in characters.
      {"abcdef{a b}",
       nullptr,
       "Unexpected white space in a variable name at line 1, column 7.",
       {}},
      {"x\n\xC3\xA9t\xC3\xA9 [a[b]",
       nullptr,
       "Unexpected [ in a variable name at line 2, column 5.",
       {}},
      {"{a}{}", nullptr, "Empty variable name at line 1, column 4.", {}},
      {"ab}", nullptr, "Unexpected end of the template: expected '}'.", {}},
      {"{x}}", nullptr, "Unexpected end of the template: expected '}'.", {}},
      {"ab{", nullptr, "Unexpected end of the template: expected '{' or character.", {}},
      {"ab[", nullptr, "Unexpected end of the template: expected '{' or character.", {}},
      {"{ab", nullptr, "Unexpected end of the template: expected '}'.", {}},
      {"[ab", nullptr, "Unexpected end of the template: expected ']'.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    QzbString error = owned("stale");
    const bool parsed = template_->parse(owned(c.input), &error);
    ASSERT_EQ(parsed, c.rendered != nullptr) << textOf(error);
    if (!parsed) {
      EXPECT_EQ(textOf(error), c.error);
      EXPECT_EQ(template_->getVariableCount(), 0);
      EXPECT_TRUE(template_->render(&error).isNull());
      continue;
    }
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(variables(), c.variables);
    EXPECT_EQ(textOf(template_->render(&error)), c.rendered);
  }
}

TEST_F(TemplateTest, FetchesEachValueOncePerParse) {
  ASSERT_TRUE(template_->parse(owned("{who} {x} {who2}"), nullptr));
  QzbString error;
  // "who2" has no value: the render fails, and the values fetched so far stay cached.
  EXPECT_TRUE(template_->render(&error).isNull());
  EXPECT_EQ(textOf(error), "no value");
  EXPECT_TRUE(template_->render(&error).isNull());
  EXPECT_EQ(values_.calls, (std::map<std::string, int>{{"who", 1}, {"x", 1}, {"who2", 2}}));

  ASSERT_TRUE(template_->parse(owned("{who}-{x}"), nullptr));
  EXPECT_EQ(textOf(template_->render(&error)), "World-X");
  EXPECT_EQ(textOf(template_->render(&error)), "World-X");
  EXPECT_EQ(values_.calls, (std::map<std::string, int>{{"who", 2}, {"x", 2}, {"who2", 2}}));
}

// A value that looks like a placeholder is inserted as it stands, never looked up.
TEST_F(TemplateTest, ValuesStayLiteral) {
  TableValues values({{"a", "{b} [b] {{b}}"}, {"b", "B"}});
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->parse(owned("<{a}>"), nullptr));
  QzbString error;
  EXPECT_EQ(textOf(t->render(&error)), "<{b} [b] {{b}}>");
  EXPECT_EQ(values.calls, (std::map<std::string, int>{{"a", 1}}));
  t->release();
}

TEST_F(TemplateTest, WithoutCallbackValuesAreNull) {
  QzbTemplate* t = qzbCreateBasicTemplate(nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->parse(owned("a{x}b"), nullptr));
  QzbString error = owned("stale");
  EXPECT_EQ(textOf(t->render(&error)), "ab");
  EXPECT_TRUE(error.isNull());
  ASSERT_TRUE(t->parse(owned("{x}"), nullptr));
  EXPECT_TRUE(t->render(&error).isNull());
  t->release();
}

TEST_F(TemplateTest, FailedParseLeavesNothing) {
  ASSERT_TRUE(template_->parse(owned("{who} {x}"), nullptr));
  ASSERT_EQ(template_->getVariableCount(), 2);
  QzbString error;
  EXPECT_FALSE(template_->parse(owned("{who} {x} {}"), &error));
  EXPECT_EQ(template_->getVariableCount(), 0);
  error.setNull();
  EXPECT_TRUE(template_->render(&error).isNull());
  EXPECT_TRUE(error.isNull());
  EXPECT_EQ(values_.calls.size(), 0u);
}

TEST_F(TemplateTest, VariableIndexOutOfRange) {
  ASSERT_TRUE(template_->parse(owned("[list]"), nullptr));
  bool isList = false;
  QzbString error;
  EXPECT_EQ(textOf(template_->getVariable(0, &isList, &error)), "list");
  EXPECT_TRUE(isList);
  for (int index : {1, -1}) {
    error.setNull();
    EXPECT_TRUE(template_->getVariable(index, &isList, &error).isNull());
    EXPECT_EQ(textOf(error), "The variable index is out of range.");
  }
}

// Every allocation of a parse and of a render may fail: the result is then "Out of
// memory." with nothing half made.
TEST_F(TemplateTest, LackOfMemoryIsReported) {
  const QzbString input = owned("ab{x}cd[list]ef");
  bool parsedOnce = false;
  for (int n = 1; n < 50 && !parsedOnce; ++n) {
    qzbMemPoolFailRequest(n);
    QzbString error;
    parsedOnce = template_->parse(input, &error);
    qzbMemPoolFailRequest(0);
    if (!parsedOnce) {
      EXPECT_EQ(textOf(error), "Out of memory.") << n;
      EXPECT_EQ(template_->getVariableCount(), 0);
    }
  }
  ASSERT_TRUE(parsedOnce);
  bool renderedOnce = false;
  for (int n = 1; n < 50 && !renderedOnce; ++n) {
    ASSERT_TRUE(template_->parse(input, nullptr));
    qzbMemPoolFailRequest(n);
    QzbString error;
    const QzbString out = template_->render(&error);
    qzbMemPoolFailRequest(0);
    renderedOnce = !out.isNull();
    EXPECT_EQ(textOf(out), renderedOnce ? "abXcdLef" : "(null)");
    if (!renderedOnce) {
      EXPECT_EQ(textOf(error), "Out of memory.") << n;
    }
  }
  EXPECT_TRUE(renderedOnce);
}

TEST_F(TemplateTest, TracesTokensAtLevelTwo) {
  const ScratchDirectory directory;
  const std::string log = directory.file("trace.log");
  const std::string config = directory.file("log.properties");
  putFile(config, fileLogging(log, "%c|%m%n", "log4j.logger.QZ.Base.Template=DEBUG\n"));
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  ASSERT_TRUE(template_->parse(owned("a{x}{who2}"), nullptr));
  EXPECT_TRUE(template_->render(nullptr).isNull());
  ASSERT_EQ(qzlogConfigure(nullptr), 0);
  const std::string written = takeFile(log);
  const char* expected[] = {
      "QZ.Base.Template.TokenConstant|Appending: 'a'\n",
      "QZ.Base.Template.TokenVariable|Looking up variable: 'x'\n"
      "QZ.Base.Template.TokenVariable|Appending the value of: 'x'\n"
      "QZ.Base.Template.TokenVariable|Looking up variable: 'who2'\n"
      "QZ.Base.Template.TokenVariable|Failed to retrieve variable: 'who2'\n",
      "QZ.Base.Template|Failed to render the template: no value\n",
  };
  for (const char* line : expected) EXPECT_NE(written.find(line), std::string::npos) << line;
  // Values may be secrets: only names are logged.
  EXPECT_EQ(written.find("'X'"), std::string::npos);
}

// Pieces are byte ranges: a lead byte in the text and the rest of its character in a value
// make one character of the output.
TEST_F(TemplateTest, PiecesJoinIntoCharacters) {
  TableValues values(std::map<std::string, std::string>{{"x", "\xA9 \xC3\xA9"}});
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->parse(owned("a\xC3{x}!"), nullptr));
  for (int round = 0; round < 2; ++round) {
    const QzbString out = t->render(nullptr);
    EXPECT_EQ(textOf(out), "a\xC3\xA9 \xC3\xA9!");
    EXPECT_EQ(out.length(), 5u);
  }
  t->release();
}

// getVariable lists the names in the order of case-insensitive comparison.
TEST_F(TemplateTest, VariablesListInCaseInsensitiveOrder) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"b_", "B", "_c", "Ab", "a", "Z9", "z", "@"},
        std::vector<std::string>{"\xC3\x89t\xC3\xA9", "e", "F", "\xC3\xA0", "Zed", "_"}}) {
    std::string source;
    std::vector<QzbString> expected;
    for (const std::string& name : names) {
      source += "{" + name + "}";
      expected.push_back(owned(name));
    }
    std::sort(expected.begin(), expected.end(),
              [](const QzbString& a, const QzbString& b) { return a.compare(b, false) < 0; });
    ASSERT_TRUE(template_->parse(owned(source), nullptr));
    std::vector<std::string> wanted;
    for (const QzbString& name : expected) wanted.push_back(textOf(name));
    EXPECT_EQ(variables(), wanted);
  }
}

// Every value is the same shared string, so that measuring a template counts the template.
class SharedValue : public QzbTemplateValueCB {
 public:
  bool getValue(const QzbString&, QzbString* value, QzbString*) override {
    *value = value_;
    return true;
  }

 private:
  QzbString value_ = owned("value");
};

// A template of about `bytes` bytes: short literal runs between distinct variables.
std::string denseTemplate(std::size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += "{v" + std::to_string(i) + "} ";
  return out;
}

// Parsing, rendering and listing the variables cost the template's size: ten times the
// text takes about ten times as long (a quadratic path a hundred times).
TEST_F(TemplateTest, LargeTemplatesCostTheirSize) {
  SharedValue values;
  struct Costs {
    double parseAndRender;
    double list;
  };
  auto measure = [&values](std::size_t bytes) {
    QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
    const QzbString source = owned(denseTemplate(bytes));
    Costs costs{};
    costs.parseAndRender = fastestRun([&] {
      EXPECT_TRUE(t->parse(source, nullptr));
      EXPECT_FALSE(t->render(nullptr).isNull());
    });
    costs.list = fastestRun([&] {
      EXPECT_TRUE(t->parse(source, nullptr));
      bool isList = true;
      for (int i = 0; i < t->getVariableCount(); ++i)
        EXPECT_FALSE(t->getVariable(i, &isList, nullptr).isNull());
    });
    t->release();
    return costs;
  };
  const Costs small = measure(kSizeTestBytes);
  const Costs large = measure(kSizeTestBytes * kSizeFactor);
  EXPECT_LT(large.parseAndRender / small.parseAndRender, kLinearBound);
  EXPECT_LT(large.list / small.list, kLinearBound);
}

// The resident size of the process in bytes, as the kernel reports it.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  constexpr std::size_t kPageBytes = 4096;
  return resident * kPageBytes;
}

// A parsed and rendered template takes a small multiple of its text beside it, even when
// it is dense with variables.
TEST_F(TemplateTest, ParsedTemplateStaysSmall) {
  const std::size_t kBytes = 20 * kSizeTestBytes;
#if defined(QZB_ASAN)
  // The sanitizer keeps freed blocks resident for a while, and the parse frees a few.
  constexpr double kMostPerByte = 15;
#else
  constexpr double kMostPerByte = 10;
#endif
  SharedValue values;
  QzbTemplate* t = qzbCreateBasicTemplate(&values, nullptr);
  QzbString source = owned(denseTemplate(kBytes));
  const std::size_t before = residentBytes();
  ASSERT_TRUE(t->parse(source, nullptr));
  const QzbString rendered = t->render(nullptr);
  ASSERT_FALSE(rendered.isNull());
  EXPECT_EQ(textOf(t->getVariable(0, nullptr, nullptr)), "v0");
  const double perByte =
      static_cast<double>(residentBytes() - before) / static_cast<double>(source.cStrSize());
  RecordProperty("bytes_per_template_byte", std::to_string(perByte));
  EXPECT_LT(perByte, kMostPerByte);
  t->release();
}

}  // namespace
