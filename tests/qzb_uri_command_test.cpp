// qzb uri and qzb attrs on the command line.
#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"
namespace {

// The standard output of `qzb ARGUMENTS` and its exit code.
std::string run(const std::string& arguments, int* status) {
  const ToolResult result = runTool(arguments);
  *status = result.exitCode;
  return result.out;
}

struct Case {
  const char* name;
  const char* arguments;
  const char* output;
  // Compared with status == 0, so a failing case accepts whatever non-zero code the tool returns.
  bool succeeds;
};

// Runs the half-open range from begin to end. The checks are EXPECTs, so a case that fails does
// not keep the later ones from running, and the trace puts its name into the failure message.
void runCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    int status = 0;
    // This call also fills in status, so it has to come before the check of the exit code.
    EXPECT_EQ(run(c->arguments, &status), c->output);
    EXPECT_EQ(status == 0, c->succeeds);
  }
}

// The server of a file source joins host name and source type with a dot: with an empty type,
// "pc1" is reported as "pc1." and written that way in the escaped text, while the plain text stays
// as given. The last case refuses columns a and A, which differ only in case.
TEST(QzbUriCommand, ParsePrintsClassAndComponents) {
  const Case cases[] = {
      {"repository", "uri parse 'qzr://main/jobs/load(Job)'",
       "class: repository\nscheme: \"qzr\"\nserver: \"main\"\npath: \"jobs/load\"\n"
       "query: null\nfragment: null\ntext: \"qzr://main/jobs/load(Job)\"\n"
       "escaped text: \"qzr://main/jobs/load(Job)\"\nobject type: \"Job\"\n"
       "object name: \"load\"\nlocal text: \"qzr:///jobs/load(Job)\"\nroot folder: no\n"
       "parent folder: \"qzr://main/jobs(Folder)\"\n",
       true},
      {"file source", "uri parse 'qzf://pc1/src/a/b/c/f'",
       "class: data\nscheme: \"qzf\"\nserver: \"pc1.\"\npath: \"src/a/b/c/\"\nquery: null\n"
       "fragment: null\ntext: \"qzf://pc1/src/a/b/c/f\"\n"
       "escaped text: \"qzf://pc1./src/a/b/c/f\"\nsource name: \"src\"\nsource type: \"\"\n"
       "level 1: \"a\"\nlevel 2: \"b\"\nlevel 3: \"c\"\nitem: \"f\"\nhost name: \"pc1\"\n",
       true},
      {"work table", "uri parse \"qzwt://t?id=Integer'42',x#count=5\"",
       "class: work table\nscheme: \"qzwt\"\nserver: null\npath: \"t\"\n"
       "query: \"id=Integer'42',x\"\nfragment: \"count=5\"\n"
       "text: \"qzwt://t?id=Integer'42',x#count=5\"\n"
       "escaped text: \"qzwt://t?id=Integer'42',x#count=5\"\ntable: \"t\"\n"
       "column 0: \"id\" Integer \"42\"\ncolumn 1: \"x\" Unknown null\nrange: none\n",
       true},
      {"generic", "uri parse 'xyz:///a'",
       "class: generic\nscheme: \"xyz\"\nserver: null\npath: \"a\"\nquery: null\n"
       "fragment: null\ntext: \"xyz:///a\"\nescaped text: \"xyz:///a\"\n",
       true},
      {"not a URI", "uri parse 'qzr:/x'", "", false},
      {"rejected column", "uri parse 'qzwt://t?a,A'", "", false},
  };
  runCases(std::begin(cases), std::end(cases));
}

TEST(QzbUriCommand, BuildEscapeAndUnescape) {
  const Case cases[] = {
      {"repository", "uri build qzr main 'a\\b\\c' Job", "qzr://main/a/b/c(Job)\n", true},
      {"data source", "uri build qzd '' sales ODBC cat dbo orders",
       "qzd://sales.ODBC/cat/dbo/orders/\n", true},
      {"file source", "uri build qzf pc1 D: csv data '' '' f.csv",
       "qzf://pc1.csv/D:/data///f.csv\n", true},
      {"escaped", "uri build --escaped qzd '' 's\xC3\xA9' T a b c d", "qzd://s%C3%A9.T/a/b/c/d\n",
       true},
      {"work table", "uri build qzwt orders --count 5 --column id:Integer=42 --column 'n=a,b'",
       "qzwt://orders?id=Integer'42',n='a%2Cb'#count=5\n", true},
      {"rejected column", "uri build qzwt t --column n:Integer=abc", "", false},
      {"generic", "uri build xyz h 'a\\b'", "xyz://h/a/b\n", true},
      {"leading slash", "uri build https example.com '/a b'", "https://example.com/a b\n", true},
      {"repository leading slash", "uri build qzr main /jobs/load Job",
       "qzr://main/jobs/load(Job)\n", true},
      {"escape", "uri escape 'a b/\xC3\xA9'", "a b/%C3%A9\n", true},
      {"escape reserved", "uri escape --reserved ' ' 'a b/\xC3\xA9'", "a%20b/%C3%A9\n", true},
      {"escape invalid", "uri escape 'a\xFF'", "a\n", false},
      {"unescape", "uri unescape '%41%62c%'", "Abc%\n", true},
  };
  runCases(std::begin(cases), std::end(cases));
}

// Components that the scheme cannot hold, or a missing one it needs, are a usage error.
TEST(QzbUriCommand, BuildRefusesComponentsThatDoNotFit) {
  struct Refused {
    const char* arguments;
    const char* message;
  };
  const Refused cases[] = {
      {"https example.com '/a b' q=1 frag",
       "a 'https' URI holds SERVER PATH; 'q=1' has no place in it"},
      {"qzr a b c d e f g", "a 'qzr' URI holds SERVER PATH TYPE; 'd' has no place in it"},
      {"qzr main jobs", "a 'qzr' URI holds SERVER PATH TYPE, and TYPE is missing"},
      {"qzd h src", "a 'qzd' URI holds no host name"},
      {"qzf a b c d e f g h", "'h' has no place in it"},
      {"qzwt", "a 'qzwt' URI holds TABLE, and TABLE is missing"},
      {"qzwt t extra", "'extra' has no place in it"},
      {"xyz h p --column a=1", "--start, --count and --column are for 'qzwt' URIs"},
  };
  for (const Refused& c : cases) {
    const ToolResult r = runTool(std::string("uri build ") + c.arguments);
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// In " a = 1 " the name loses its blanks but the value keeps the leading one. The blank entry
// between two semicolons counts, with a null name and an empty value, whereas the empty entries of
// ";;" do not. "b" has no name, and "k=" has a null value.
TEST(QzbUriCommand, AttrsPrintsEntries) {
  const Case cases[] = {
      {"entries", "attrs ' a = 1 ; ;b;k='",
       "entry 0: name \"a\", value \" 1\"\nentry 1: name null, value \"\"\n"
       "entry 2: name null, value \"b\"\nentry 3: name \"k\", value null\n",
       true},
      {"no entries", "attrs ';;'", "", true},
  };
  runCases(std::begin(cases), std::end(cases));
}

}  // namespace
