// The rules every verb of qzb keeps: how input files are refused, exit codes, options
// before "--", help and the generated completion and manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "json_read.h"
#include "tool_run.h"

namespace {

// A directory, a FIFO (which would block a reader) and a file whose reading fails are each
// refused with a message naming the file, and exit code 1, by every verb that reads one.
TEST(QzbToolCommand, InputsThatAreNoReadableFileAreRefused) {
  const ScratchDirectory scratch;
  const std::string fifo = scratch.file("fifo");
  ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
  const std::string good = scratch.file("good.cfg");
  putFile(good, "a=1\n");
  // Each with @ where the input goes and % for a good option file.
  const char* const verbs[] = {
      "template vars @",
      "template render @",
      "template render % --vars @",
      "config list @",
      "config get @ a",
      "config set @ a 2",
      "overlay @ % list",
      "overlay % @ list",
      "records @ --length 4",
      "detect @",
      "mail --to a --subject s --command true --attach @",
      "options --home " QZB_EXAMPLE_HOME " --config @",
  };
  const std::string inputs[] = {scratch.path().string(), fifo, "/proc/self/mem"};
  for (const std::string verb : verbs) {
    for (const std::string& input : inputs) {
      std::string arguments = verb;
      if (const std::size_t at = arguments.find('%'); at != std::string::npos)
        arguments.replace(at, 1, good);
      arguments.replace(arguments.find('@'), 1, "'" + input + "'");
      // A reader blocked on the FIFO is ended by the time limit, with another exit code.
      const ToolResult r = runTool(arguments, "timeout 20");
      SCOPED_TRACE(arguments);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("cannot read '" + input + "': "), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(takeFile(good), "a=1\n");
}

}  // namespace

// A wrong command line is exit code 2 with a message that names the verb it got to and
// what is wrong: the unknown word, the bound a number breaks.
TEST(QzbToolCommand, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"", "qzb: a verb is needed: attrs, auth, "},
      {"bogus", "qzb: unknown verb 'bogus' (the verbs: attrs, auth, "},
      {"string title x", "qzb string: unknown verb 'title' (the verbs: fold, lower, ucs2, upper)"},
      {"template", "qzb template: a verb is needed: render, vars"},
      {"--bogus", "qzb: unknown option '--bogus'"},
      {"string upper", "qzb string upper: TEXT is required"},
      {"detect --sample 0 x", "qzb detect: --sample: must be at least 1, not 0\n"},
      {"detect --sample many x", "qzb detect: --sample: 'many' is not a whole number\n"},
      {"records x --length 4 --record -1", "qzb records: --record: must be at least 0, not -1\n"},
      {"records x --length 4 --record 2147483648",
       "qzb records: --record: must be at most 2147483647, not 2147483648\n"},
      {"records x --length 0", "qzb records: --length: must be at least 1, not 0\n"},
      {"run --timeout -1 -- true", "qzb run: --timeout: must be at least 0, not -1\n"},
      {"uuid -5", "qzb uuid: N: must be at least 0, not -5\n"},
      {"config frobnicate x", "qzb config: "},
      {"decimal frobnicate 1", "usage: qzb decimal"},
      {"options --option novalue", "qzb options: 'novalue' is not KEY=VALUE"},
  };
  for (const Case& c : cases) {
    const ToolResult r = runTool(c.arguments);
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("e+"), std::string::npos) << "no float bound";
    EXPECT_EQ(r.out, "");
  }
  const ToolResult help = runTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("0 when the work succeeded, 1 when it failed, 2 for\na usage error"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(runTool("string upper --help").exitCode, 0);
}

// Options, repeated ones too, may stand before "--"; the words after it are never qzb's.
TEST(QzbToolCommand, OptionsStandBeforeTheEndOfOptions) {
  const ScratchDirectory scratch;
  const std::string letter = scratch.file("letter.tpl");
  putFile(letter, "{a}{b}");
  const std::string table = scratch.file("table.csv");
  putFile(table, "x;2\n");
  struct Case {
    std::string arguments;
    std::string output;
  };
  const Case cases[] = {
      {"run --env A=1 -- sh -c 'echo $A'", "1\n"},
      {"run --env A=1 --env B=2 -- sh -c 'echo $A$B$0' --capture", "12--capture\n"},
      {"run --capture --env A=1 -- sh -c 'echo $A -- --env'", "1 -- --env \n"},
      {"template render --var a=1 --var b=2 -- " + letter, "12"},
      {"detect --delimiter ';' -- " + table, "1\ttext\t1 of 1\n2\tinteger\t1 of 1\n"},
      {"uri build --column id=1 -- qzwt t", "qzwt://t?id='1'\n"},
  };
  for (const Case& c : cases) {
    const ToolResult r = runTool(c.arguments);
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(r.out, c.output) << r.err;
    EXPECT_EQ(r.exitCode, 0);
  }
}

// A failure names the file or value it is about, and where in it things went wrong.
TEST(QzbToolCommand, ErrorsNameTheirFileOrValue) {
  const ScratchDirectory scratch;
  const std::string missing = scratch.file("missing");
  const std::string badText = scratch.file("bad.cfg");
  putFile(badText, "a=1\nb=\xFF\n");
  const std::string placeholder = scratch.file("open.tpl");
  putFile(placeholder, "abcdef{a b}");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"config set " + scratch.file("nodir/x.cfg") + " K V",
       "qzb config: cannot write '" + scratch.file("nodir/x.cfg") +
           "': Failed to replace the file '" + scratch.file("nodir/x.cfg") +
           "': No such file or directory\n"},
      {"config list " + badText,
       "qzb config: cannot read '" + badText +
           "': The text file holds bytes that are not valid in its character encoding. (line 2)\n"},
      {"overlay " + badText + " " + missing + " list",
       "qzb overlay: cannot read '" + badText + "': The text file holds bytes"},
      {"records " + missing + " --length 6",
       "qzb records: cannot read '" + missing + "': No such file or directory\n"},
      {"mail --to a --subject s --command true --attach " + missing,
       "qzb mail: cannot read '" + missing + "': No such file or directory\n"},
      {"template render " + missing,
       "qzb template: cannot read '" + missing + "': No such file or directory\n"},
      {"template vars " + placeholder,
       "qzb template: " + placeholder +
           ": Unexpected white space in a variable name at line 1, column 7.\n"},
  };
  for (const Case& c : cases) {
    const ToolResult r = runTool(c.arguments);
    SCOPED_TRACE(c.arguments);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, 1);
  }
}

// Names and texts with line ends, other control characters or bytes that are not UTF-8 are
// shown escaped, each on its line, the same way by ls, records and detect.
TEST(QzbToolCommand, NamesAreEscapedOnTheirLine) {
  const ScratchDirectory scratch;
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"two\nlines", "two\\nlines"},    {"tab\there", "tab\\there"},
      {"bad\xFF", "bad\\xff"},          {"cut\xC3", "cut\\xc3"},
      {"esc\x1B[31m", "esc\\x1b[31m"},  {"c1\xC2\x85", "c1\\u0085"},
      {"back\\slash", "back\\\\slash"}, {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) putFile(scratch.file(c.name), c.name);
  const ToolResult listed = runTool("ls " + scratch.path().string());
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  int lines = 0;
  for (const char ch : listed.out) lines += ch == '\n' ? 1 : 0;
  EXPECT_EQ(lines, static_cast<int>(std::size(cases))) << listed.out;
  for (const Case& c : cases) {
    EXPECT_NE(listed.out.find(" " + c.shown + "\n"), std::string::npos) << c.shown << listed.out;
  }

  const std::string records = scratch.file("records.dat");
  putFile(records,
          "A\nBC\x01"
          "D\xC2\x85");
  const ToolResult shown = runTool("records " + records + " --length 3");
  EXPECT_EQ(shown.out, "0\tA\\nB\n1\tC\\x01D\n2\t\\u0085\n");
  EXPECT_EQ(shown.exitCode, 0) << shown.err;

  const std::string table = scratch.file("table.csv");
  putFile(table, "\"a\nb\",c\xFF\n1,2\n");
  EXPECT_EQ(runTool("detect --header " + table).out,
            "a\\nb\tinteger\t1 of 1\nc\\xff\tinteger\t1 of 1\n");
}

// "-" reads standard input wherever a verb reads one text or file, a pipe included.
TEST(QzbToolCommand, DashReadsStandardInput) {
  const ScratchDirectory scratch;
  const std::string letter = scratch.file("letter.tpl");
  putFile(letter, "Dear {name}");
  struct Case {
    const char* input;  // printf's format: octal escapes
    std::string arguments;
    const char* output;
  };
  const Case cases[] = {
      {"Stra\\303\\237e\\n", "string upper -", "STRASSE\n"},
      {"a\\303\\251\\r\\n", "string ucs2 -", "0061 00e9\n"},
      {"Dear {name}", "template render - --var name=Ann", "Dear Ann"},
      {"name=Ann\\n", "template render " + letter + " --vars -", "Dear Ann"},
      {"{b} [a]", "template vars -", "a\tlist\nb\n"},
      {"\\357\\273\\277AAAB\\303\\251CC", "records - --length 3", "0\tAAA\n1\tB\xC3\xA9\n2\tCC\n"},
      {"AAABBBCC", "records - --length 3 --record 2", "2\tCC\n"},
      {"#about a\\na=1\\nb=2\\n", "config list -", "#about a\na=1\nb=2\n"},
      {"a=1\\nb=2\\n", "config get - B", "2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Through a pipe, which cannot seek.
    const ToolResult r = runTool(c.arguments, std::string("printf '") + c.input + "' |");
    EXPECT_EQ(r.out, c.output) << r.err;
    EXPECT_EQ(r.exitCode, 0);
  }
  const ToolResult bad = runTool("config list -", "printf 'a=1\\nb=\\377\\n' |");
  EXPECT_EQ(bad.err,
            "qzb config: cannot read standard input: The text file holds bytes that are not "
            "valid in its character encoding. (line 2)\n");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(runTool("config set - a 1", "true |").exitCode, 2);
  EXPECT_EQ(runTool("records - --length 2 --record 3", "printf 'aabb' |").err,
            "qzb records: standard input has no record 3\n");
}

// qzb help VERB prints what qzb VERB --help prints.
TEST(QzbToolCommand, HelpVerbIsVerbHelp) {
  for (const std::string verb : {"", "template", "template render", "string upper", "decimal"}) {
    SCOPED_TRACE(verb);
    const ToolResult help = runTool("help " + verb);
    EXPECT_EQ(help.out, runTool(verb + " --help").out);
    EXPECT_NE(help.out.find("Usage: qzb " + verb), std::string::npos) << help.out;
    EXPECT_EQ(help.exitCode, 0);
  }
  const ToolResult unknown = runTool("help string title");
  EXPECT_NE(unknown.err.find("qzb string: unknown verb 'title'"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.exitCode, 2);
}

// --json prints one document that Python reads, with the fields of the text form.
TEST(QzbToolCommand, JsonDocumentsReadByPython) {
  const ScratchDirectory scratch;
  putFile(scratch.file("bad\xFF\nname"), "abc");
  const std::string table = scratch.file("table.csv");
  putFile(table, "id,\"say \"\"hi\"\"\"\n1,x\n2,\n");
  struct Case {
    std::string arguments;
    std::string expression;
    std::string expected;
  };
  const Case cases[] = {
      {"ls --json " + scratch.path().string() + " --files",
       "[(e['kind'], e['size'], e['writable']) for e in d]",
       R"([["file", 3, true], ["file", 23, true]])"},
      // A name that is no UTF-8 comes back byte for byte through surrogateescape.
      {"ls --json " + scratch.path().string(),
       "sorted(e['name'].encode('utf-8', 'surrogateescape').hex() for e in d)",
       R"(["626164ff0a6e616d65", "7461626c652e637376"])"},
      {"detect --json --header " + table, "d",
       R"([{"fitted": 2, "name": "id", "type": "integer", "values": 2}, )"
       R"({"fitted": 1, "name": "say \"hi\"", "type": "text", "values": 2}])"},
      {"detect --json --value 2.5", "d", R"({"kind": "real"})"},
      {"decimal --json div 1 3", "[d['truncated'], d['failed'], d['conditions'], len(d['result'])]",
       R"([true, false, ["rounded", "inexact"], 54])"},
      {"decimal --json sql 12.345 5 2", "d",
       R"({"conditions": [], "failed": false, "magnitude": "1234", "precision": 5, "scale": 2, )"
       R"("sign": 1})"},
      {"date --json --order ymd 2009-01-31 2009-02-01",
       "[(e['text'], e['serial'], e['weekday']) for e in d]",
       R"([["2009-01-31", 39844, "Saturday"], ["2009-02-01", 39845, "Sunday"]])"},
      {"uri parse --json 'qzr://main/jobs/load(Job)'",
       "[d['class'], d['escaped_text'], d['root_folder'], d['query'], d['parent_folder']]",
       R"j(["repository", "qzr://main/jobs/load(Job)", false, null, "qzr://main/jobs(Folder)"])j"},
      {"uri parse --json \"qzwt://t?id=Integer'42',x#count=5\"", "[d['columns'], d['range']]",
       R"([[{"name": "id", "type": "Integer", "value": "42"}, )"
       R"({"name": "x", "type": "Unknown", "value": null}], null])"},
      {"attrs --json 'a=1; b; k=\"x\ty\"'", "d",
       R"([{"name": "a", "value": "1"}, {"name": null, "value": "b"}, )"
       R"({"name": "k", "value": "\"x\ty\""}])"},
      {"info --json", "[sorted(d), sorted(d['memory_pool'])]",
       R"([["error_location", "memory_pool", "message_catalogue", "version"], )"
       R"(["frees", "large", "med", "small", "tiny", "total", "unmanaged"]])"},
      {std::string("options --json --home ") + QZB_EXAMPLE_HOME,
       "[d['WAREHOUSE_PASSWORD'], d['REPORT_DIRECTORY']]", R"(["********", "/srv/site/reports"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolResult r = runTool(c.arguments, "LC_ALL=C");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line: " << r.out;
    EXPECT_EQ(pythonReads(r.out, c.expression), c.expected) << r.out;
  }
}

// The verbs under `path` ("" for qzb's own), as its help lists them.
std::vector<std::string> verbsInHelp(const std::string& path) {
  const std::string help = runTool(path + " --help").out;
  std::vector<std::string> verbs;
  const std::size_t list = help.find("Subcommands:\n");
  if (list == std::string::npos) return verbs;
  std::istringstream lines(help.substr(list + 13));
  std::string line;
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return verbs;
}

// What the generated bash completion offers for the words typed after "qzb".
std::string completions(const std::string& script, const std::string& words) {
  const std::string out = shellOutput(
      "bash -c 'source \"$0\"; COMP_WORDS=(qzb " + words +
      "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qzb; echo \"${COMPREPLY[*]}\"' '" + script + "'");
  return out.substr(0, out.find('\n'));
}

// The manual page and the bash completion are made at build time from the tool: each is
// what the tool makes now, and every verb appears in both.
TEST(QzbToolCommand, ManualPageAndCompletionHoldEveryVerb) {
  const std::string directory = QZB_TOOL_DOCUMENTS_DIR;
  const std::string page = takeFile(directory + "/qzb.1");
  const std::string script = directory + "/qzb.bash-completion";
  EXPECT_EQ(page, runTool("--manual-page").out);
  EXPECT_EQ(takeFile(script), runTool("--bash-completion").out);
  const std::vector<std::string> top = verbsInHelp("");
  ASSERT_GT(top.size(), 20u);
  std::string all;
  for (const std::string& verb : top) all += (all.empty() ? "" : " ") + verb;
  EXPECT_EQ(completions(script, "\"\""), all);
  EXPECT_EQ(completions(script, "help \"\""), all);
  for (const std::string& verb : top) {
    SCOPED_TRACE(verb);
    EXPECT_NE(page.find(".SS \"qzb " + verb + "\"\n"), std::string::npos);
    std::string below;
    for (const std::string& sub : verbsInHelp(verb)) {
      below += (below.empty() ? "" : " ") + sub;
      std::string roffName = verb + " " + sub;
      for (std::size_t at = 0; (at = roffName.find('-', at)) != std::string::npos; at += 2)
        roffName.replace(at, 1, "\\-");
      EXPECT_NE(page.find(".SS \"qzb " + roffName + "\"\n"), std::string::npos) << sub;
    }
    if (!below.empty()) {
      EXPECT_EQ(completions(script, verb + " \"\""), below);
    }
  }
  EXPECT_EQ(completions(script, "template render --va"), "--var --vars");
  EXPECT_EQ(completions(script, "--"), "--help --version");
  // After "--" the words are the program's: nothing of qzb's is offered.
  EXPECT_EQ(completions(script, "run -- sh --"), "");
  EXPECT_EQ(shellOutput("groff -man -Tutf8 -ww -z " + directory + "/qzb.1 2>&1; echo $?"), "0\n")
      << "the page formats without a warning";
}
