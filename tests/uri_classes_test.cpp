// The generic URI, the component factories and repository URIs with their navigation.
#include <string>

#include "library_fixture.h"
#include "qzbase/uri.h"
#include "uri_test_support.h"

namespace {

using namespace uri_test;
using GenericUriTest = LibraryTest;
using ReposUriTest = LibraryTest;

TEST_F(GenericUriTest, ParsingSplitsSchemeServerAndPath) {
  struct Case {
    const char* name;
    const char* text;
    const char* scheme;
    const char* server;  // nullptr: null
    const char* path;    // nullptr: null
  };
  const Case cases[] = {
      {"all parts", "xyz://h/a/b", "xyz", "h", "a/b"},
      {"no server", "xyz:///a", "xyz", nullptr, "a"},
      {"no slash after the server", "xyz://h", "xyz", nullptr, nullptr},
      {"query and fragment stay in the path", "xyz://h/a?q#f", "xyz", "h", "a?q#f"},
      {"empty path", "xyz://h/", "xyz", "h", ""},
      {"non-ASCII server", "x\xC3\xA9://h\xC3\xA9/p", "x\xC3\xA9", "h\xC3\xA9", "p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri = parse(c.text);
    ASSERT_TRUE(uri);
    EXPECT_EQ(textOrEmpty(uri->getScheme()), c.scheme);
    EXPECT_EQ(uri->getServer().isNull(), c.server == nullptr);
    if (c.server != nullptr) {
      EXPECT_EQ(textOrEmpty(uri->getServer()), c.server);
    }
    EXPECT_EQ(uri->getPath().isNull(), c.path == nullptr);
    if (c.path != nullptr) {
      EXPECT_EQ(textOrEmpty(uri->getPath()), c.path);
    }
    EXPECT_TRUE(uri->getQuery().isNull());
    EXPECT_TRUE(uri->getFragment().isNull());
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.text);
  }
}

TEST_F(GenericUriTest, BuiltFromComponents) {
  struct Case {
    const char* name;
    const char* scheme;
    const char* server;
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"scheme and server", "xyz", "h", "a\\b", "xyz://h/a/b"},
      {"scheme only", "xyz", "", "p", "xyz:///p"},
      {"server only", "", "h", "p", "//h/p"},
      {"path only", "", "", "p", "/p"},
      {"upper-case data scheme is foreign", "QZD", "h", "p", "QZD://h/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri(getURI(owned(c.scheme), owned(c.server), owned(c.path)));
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->asReposURI(), nullptr);
    EXPECT_EQ(uri->asDataURI(), nullptr);
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.text);
    // The text is stored: a second call gives the same.
    EXPECT_EQ(textOrEmpty(uri->getURIString()), c.text);
  }
  const Owned<QzURI> full(
      getFullURI(owned("xyz"), owned("h"), owned("a\\b"), owned("q"), owned("f")));
  ASSERT_TRUE(full);
  EXPECT_EQ(textOrEmpty(full->getPath()), "a/b");
  EXPECT_EQ(textOrEmpty(full->getQuery()), "q");
  EXPECT_EQ(textOrEmpty(full->getFragment()), "f");
  EXPECT_EQ(textOrEmpty(full->getURIString()), "xyz://h/a/b");
  const Owned<QzURI> noPath(getURI(owned("xyz"), owned("h"), owned("")));
  EXPECT_TRUE(noPath->getPath().isNull());
}

TEST_F(GenericUriTest, FactoryChoosesTheClassByScheme) {
  const Owned<QzURI> repository(getURI(owned("QZR"), owned("srv"), owned("a")));
  ASSERT_NE(repository->asReposURI(), nullptr);
  EXPECT_EQ(textOrEmpty(repository->getURIString()), "qzr://srv/a()");
  const Owned<QzURI> data(getURI(owned("qzd"), owned("h"), owned("src")));
  ASSERT_NE(data->asDataURI(), nullptr);
  EXPECT_EQ(textOrEmpty(data->asDataURI()->getHostName()), "h");
  EXPECT_EQ(textOrEmpty(data->asDataURI()->getSourceName()), "src");
  const Owned<QzURI> file(getURI(owned("qzf"), owned("h"), owned("src")));
  ASSERT_NE(file->asDataURI(), nullptr);
  EXPECT_EQ(textOrEmpty(file->getURIString()), "qzf://h./src/");
}

TEST_F(GenericUriTest, EscapedTextEscapesThePath) {
  const Owned<QzURI> uri = parse("xyz://h\xC3\xA9/d\xC3\xA9");
  EXPECT_EQ(textOrEmpty(uri->getEscapedURIString()), "xyz://h\xC3\xA9/d%C3%A9");
  EXPECT_EQ(textOrEmpty(uri->getURIString()), "xyz://h\xC3\xA9/d\xC3\xA9");
}

TEST_F(ReposUriTest, ParsingFindsServerPathAndType) {
  struct Case {
    const char* name;
    const char* text;
    const char* server;
    const char* path;
    const char* type;
    const char* objectName;
    bool root;
  };
  const Case cases[] = {
      {"object", "qzr://main/jobs/daily/load(Job)", "main", "jobs/daily/load", "Job", "load",
       false},
      {"root folder", "qzr://main/(Folder)", "main", "", "Folder", "", true},
      {"no type is the root folder", "qzr://main/jobs", "main", "", "Folder", "", true},
      {"no path", "qzr://main", "", "", "Folder", "", true},
      {"escaped server and path", "qzr://ma%C3%AFn/d%C3%A9j(Job)", "ma\xC3\xAFn", "d\xC3\xA9j",
       "Job", "d\xC3\xA9j", false},
      {"type only", "qzr://main/(Job)", "main", "", "Job", "", false},
      {"unclosed type", "qzr://main/a(Job", "main", "", "Folder", "", true},
      {"last parentheses count", "qzr://main/f(x)/g(Job)", "main", "f(x)/g", "Job", "g", false},
      {"close before open", "qzr://main/a)b(c", "main", "a)b", "", "a)b", false},
      {"leading slash in the path", "qzr://main//top(Job)", "main", "/top", "Job", "/top", false},
      {"type not escaped", "qzr://main/a(J%20b)", "main", "a", "J%20b", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<QzURI> uri = parse(c.text);
    ASSERT_TRUE(uri);
    QzReposURI* repository = uri->asReposURI();
    ASSERT_NE(repository, nullptr);
    EXPECT_EQ(uri->asDataURI(), nullptr);
    EXPECT_EQ(textOrEmpty(repository->getScheme()), "qzr");
    EXPECT_EQ(textOrEmpty(repository->getServer()), c.server);
    EXPECT_EQ(textOrEmpty(repository->getRepositoryServer()), c.server);
    EXPECT_EQ(textOrEmpty(repository->getPath()), c.path);
    EXPECT_EQ(textOrEmpty(repository->getObjectType()), c.type);
    EXPECT_EQ(textOrEmpty(repository->getObjectName()), c.objectName);
    EXPECT_EQ(repository->isRootFolder(), c.root);
    EXPECT_TRUE(repository->getQuery().isNull());
    EXPECT_TRUE(repository->getFragment().isNull());
    EXPECT_EQ(textOrEmpty(repository->getEmptyPart()), "");
    EXPECT_EQ(textOrEmpty(repository->getURIString()), c.text);
  }
}

TEST_F(ReposUriTest, ComponentsSplitOnlyForTheRepositoryScheme) {
  QzbString scheme, server, path, type;
  server = owned("untouched");
  EXPECT_FALSE(
      getPathURLComponentsFromString(owned("QZR://main/a(Job)"), &scheme, &server, &path, &type));
  EXPECT_EQ(textOrEmpty(scheme), "QZR");
  EXPECT_EQ(textOrEmpty(server), "untouched");
  EXPECT_FALSE(
      getPathURLComponentsFromString(owned("qzr://main/a(Job)"), nullptr, &server, &path, &type));
  EXPECT_EQ(textOrEmpty(server), "untouched");
  EXPECT_TRUE(
      getPathURLComponentsFromString(owned("qzr://main/a/b(Job)"), &scheme, &server, &path, &type));
  EXPECT_EQ(textOrEmpty(server), "main");
  EXPECT_EQ(textOrEmpty(path), "a/b");
  EXPECT_EQ(textOrEmpty(type), "Job");
}

TEST_F(ReposUriTest, NavigationToParentAndRoot) {
  const Owned<QzURI> uri = parse("qzr://main/jobs/daily/load(Job)");
  QzReposURI* load = uri->asReposURI();
  const Owned<QzReposURI> daily(load->getParentFolder());
  ASSERT_TRUE(daily);
  EXPECT_EQ(textOrEmpty(daily->getURIString()), "qzr://main/jobs/daily(Folder)");
  EXPECT_EQ(textOrEmpty(daily->getObjectName()), "daily");
  const Owned<QzReposURI> root(load->getRootFolder());
  ASSERT_TRUE(root);
  EXPECT_EQ(textOrEmpty(root->getURIString()), "qzr://main/(Folder)");
  EXPECT_TRUE(root->isRootFolder());
  EXPECT_EQ(root->getParentFolder(), nullptr);

  const Owned<QzURI> top = parse("qzr://main/top(Folder)");
  const Owned<QzReposURI> topParent(top->asReposURI()->getParentFolder());
  ASSERT_TRUE(topParent);
  EXPECT_EQ(textOrEmpty(topParent->getURIString()), "qzr://main/(Folder)");
  EXPECT_TRUE(topParent->isRootFolder());
  // A path beginning with "/" has the root as its parent, and "\" in the parent becomes "/".
  const Owned<QzURI> leading = parse("qzr://main//top(Job)");
  const Owned<QzReposURI> leadingParent(leading->asReposURI()->getParentFolder());
  EXPECT_TRUE(leadingParent->isRootFolder());
  const Owned<QzURI> backslashes = parse("qzr://main/a\\b/c(Job)");
  const Owned<QzReposURI> backslashParent(backslashes->asReposURI()->getParentFolder());
  EXPECT_EQ(textOrEmpty(backslashParent->getPath()), "a/b");
}

TEST_F(ReposUriTest, BuiltFromComponents) {
  const Owned<QzReposURI> uri(
      getReposURIFromComponents(owned("main"), owned("a\\b\\c"), owned("Job")));
  ASSERT_TRUE(uri);
  EXPECT_EQ(textOrEmpty(uri->getScheme()), "qzr");
  EXPECT_EQ(textOrEmpty(uri->getPath()), "a/b/c");
  EXPECT_EQ(textOrEmpty(uri->getURIString()), "qzr://main/a/b/c(Job)");
  EXPECT_EQ(textOrEmpty(uri->getLocalURIString()), "qzr:///a/b/c(Job)");
  EXPECT_EQ(textOrEmpty(uri->getObjectName()), "c");
  EXPECT_EQ(uri->asReposURI(), uri.get());

  const Owned<QzReposURI> escaped(
      getReposURIFromComponents(owned("ma%C3%AFn"), owned("d%C3%A9j/x y"), owned("Job")));
  EXPECT_EQ(textOrEmpty(escaped->getServer()), "ma\xC3\xAFn");
  EXPECT_EQ(textOrEmpty(escaped->getPath()), "d\xC3\xA9j/x y");
  EXPECT_EQ(textOrEmpty(escaped->getURIString()), "qzr://ma\xC3\xAFn/d\xC3\xA9j/x y(Job)");
  // Only the path is escaped.
  EXPECT_EQ(textOrEmpty(escaped->getEscapedURIString()), "qzr://ma\xC3\xAFn/d%C3%A9j/x y(Job)");
}

// Components rendered and parsed again give the same components, from the plain and from
// the escaped text.
TEST_F(ReposUriTest, ComponentsRoundTrip) {
  struct Case {
    const char* server;
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"main", "jobs/daily/load", "Job"},
      {"ma\xC3\xAFn", "d\xC3\xA9j/\xE2\x82\xAC", "Job"},
      {"srv", "", "Folder"},
      {"srv", "one", "Folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Owned<QzReposURI> built(
        getReposURIFromComponents(owned(c.server), owned(c.path), owned(c.type)));
    for (const QzbString& text : {built->getURIString(), built->getEscapedURIString()}) {
      SCOPED_TRACE(textOrEmpty(text));
      const Owned<QzURI> parsed(getURIFromURIString(text));
      ASSERT_NE(parsed->asReposURI(), nullptr);
      EXPECT_EQ(textOrEmpty(parsed->getServer()), c.server);
      EXPECT_EQ(textOrEmpty(parsed->getPath()), c.path);
      EXPECT_EQ(textOrEmpty(parsed->asReposURI()->getObjectType()), c.type);
    }
  }
}

}  // namespace
