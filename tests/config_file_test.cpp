// QzbConfigFile: layout-keeping round trips, edits, and writes that never lose the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "library_fixture.h"
#include "qzbase/config.h"

namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public LibraryTest {
 protected:
  QzbString file(const char* name, const std::string& content) {
    putFile(scratch_.file(name), content);
    return path(name);
  }
  QzbString path(const char* name) { return QzbString(scratch_.file(name).c_str(), false); }
  std::string readAll(const char* name) { return takeFile(scratch_.file(name)); }
  // Reads `content`, applies `edit`, writes it back and returns what was written.
  std::string roundTrip(const std::string& content,
                        const std::function<void(QzbConfigFile&)>& edit = {}) {
    QzbConfigFile config;
    EXPECT_TRUE(config.read(file("in.cfg", content)));
    if (edit) edit(config);
    EXPECT_TRUE(config.write(path("out.cfg")));
    return readAll("out.cfg");
  }
  // Every entry as "key=value;", in key order.
  static std::string entries(QzbConfigFile& config) {
    std::string text;
    QzbString key;
    QzbString value;
    for (bool more = config.getNextEntry(true, &key, &value); more;
         more = config.getNextEntry(false, &key, &value)) {
      text += std::string(key.asCstr()) + "=" + value.asCstr() + ";";
    }
    return text;
  }
  std::size_t filesInDirectory() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(scratch_.path()), {}));
  }

  ScratchDirectory scratch_;
  SystemCallsRestored restored_;
};

TEST_F(ConfigFileTest, RoundTripsKeepTheLayout) {
  const struct {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"comment belongs to the entry below", "a=1\n#note\nb = 2\n", "a=1\n#note\nb=2\n"},
      {"only the nearer of two comments", "#one\n#two\nk=v\n", "#one\n#two\nk=v\n"},
      {"empty comment stays its own line", "#\nk=v\n", "#\nk=v\n"},
      {"blank line detaches a comment", "#c\n\nk=v\n", "#c\n\nk=v\n"},
      {"text line kept", "  just text  \nk=v\n", "just text\nk=v\n"},
      {"later duplicate wins", "k=1\nK=2\n", "K=1\nK=2\n"},
      {"values keep = and #", "url = http://h/?a=b#f\n", "url=http://h/?a=b#f\n"},
      {"empty key", "=x\n", "=x\n"},
      {"no final line end", "a=1\r\nb=2", "a=1\nb=2\n"},
      {"mark dropped", "\xEF\xBB\xBFk=v\n", "k=v\n"},
      {"text starting with U+FEFF keeps it", "\xEF\xBB\xBF\xEF\xBB\xBFk=v\n",
       "\xEF\xBB\xBF\xEF\xBB\xBFk=v\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundTrip(c.in), c.out) << c.name;
}

TEST_F(ConfigFileTest, EntriesAndComments) {
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("a.cfg", "a=1\n#note\nb = 2\n#\nc=3\n#x\n\nd=4\nk=1\nK=2\n")));
  EXPECT_EQ(config.getEntryCount(), 5);
  EXPECT_STREQ(config.getEntry(QzbString("B", true)).asCstr(), "2");
  EXPECT_STREQ(config.getEntryComment(QzbString("b", true)).asCstr(), "note");
  EXPECT_TRUE(config.getEntryComment(QzbString("a", true)).isNull());
  EXPECT_TRUE(config.getEntryComment(QzbString("c", true)).isNull());
  EXPECT_TRUE(config.getEntryComment(QzbString("d", true)).isNull());
  EXPECT_STREQ(config.getEntry(QzbString("k", true)).asCstr(), "2");
  EXPECT_TRUE(config.getEntry(QzbString("missing", true)).isNull());

  QzbString key("stale", true);
  QzbString value("stale", true);
  EXPECT_FALSE(config.getEntry(-1, &key, &value));
  EXPECT_TRUE(key.isNull() && value.isNull());
  EXPECT_FALSE(config.getEntry(config.getEntryCount(), &key, &value));
  ASSERT_TRUE(config.getEntry(4, &key, &value));
  EXPECT_STREQ(key.asCstr(), "k");  // the case of the first insertion

  std::string walked;
  for (bool more = config.getNextEntry(true, &key, &value); more;
       more = config.getNextEntry(false, &key, &value)) {
    walked += std::string(key.asCstr()) + "=" + value.asCstr() + ";";
  }
  EXPECT_EQ(walked, "a=1;b=2;c=3;d=4;k=2;");
  EXPECT_FALSE(config.getNextEntry(false, &key, &value));
}

TEST_F(ConfigFileTest, EditsAppearInTheirPlaces) {
  const QzbString more = file("more.cfg", "A=5\n");
  const auto set = [](const char* key, const char* value) {
    return [=](QzbConfigFile& c) { c.setEntry(QzbString(key, true), QzbString(value, true)); };
  };
  const auto comment = [](const char* key, const char* text) {
    return
        [=](QzbConfigFile& c) { c.setEntryComment(QzbString(key, true), QzbString(text, true)); };
  };
  const auto remove = [](const char* key) {
    return [=](QzbConfigFile& c) { c.deleteEntry(QzbString(key, true)); };
  };
  const auto readMore = [&](QzbConfigFile& c) { EXPECT_TRUE(c.read(more)); };
  const struct {
    const char* name;
    const char* in;
    std::vector<std::function<void(QzbConfigFile&)>> edit;
    const char* out;
  } cases[] = {
      {"deleted entry keeps its comment",
       "#c\nk=v\nz=1\n",
       {remove("K")},
       "#c\n#-DELETED K=v\nz=1\n"},
      {"new entries at the end in key order",
       "z=1\n",
       {set("b", "2"), set("a", "1"), comment("a", "first")},
       "z=1\n\n#first\na=1\n\nb=2\n"},
      {"new entry deleted again", "z=1\n", {set("n", "1"), remove("n")}, "z=1\n"},
      {"empty comment removes the line",
       "#old\nk=v\n",
       {set("K", "new"), comment("k", "")},
       "k=new\n"},
      {"comment added above", "k=v\n", {comment("k", "added")}, "#added\nk=v\n"},
      {"added comment, then deleted: the next line stays",
       "X=0\nA=1\nB=2\nC=3\n",
       {comment("A", "note"), remove("A")},
       "X=0\n#note\n#-DELETED A=1\nB=2\nC=3\n"},
      {"added comment, then a later line of the key",
       "A=1\nB=2\n",
       {comment("A", "note"), readMore},
       "#note\nA=1\nB=2\nA=5\n"},
      {"key set, then read from a file", "x=1\n", {set("a", "9"), readMore}, "x=1\nA=5\n"},
      {"deleted duplicate: the earlier line goes too",
       "k=1\nz=1\nK=2\n",
       {remove("k")},
       "#-DELETED K=1\nz=1\n#-DELETED k=2\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundTrip(c.in,
                        [&](QzbConfigFile& config) {
                          for (const auto& edit : c.edit) edit(config);
                        }),
              c.out)
        << c.name;
  }
}

TEST_F(ConfigFileTest, EditedFileReadsBackAsTheObject) {
  // After the edits the object and the file written from it agree on every entry.
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("in.cfg", "X=0\nA=1\nB=2\nC=3\n")));
  config.setEntryComment(QzbString("A", true), QzbString("note", true));
  config.deleteEntry(QzbString("A", true));
  config.setEntry(QzbString("a", true), QzbString("9", true));
  ASSERT_TRUE(config.read(file("more.cfg", "a=5\nd=4\n")));
  ASSERT_TRUE(config.write(path("out.cfg")));
  QzbConfigFile again;
  ASSERT_TRUE(again.read(path("out.cfg")));
  EXPECT_EQ(entries(again), entries(config));
  EXPECT_EQ(entries(again), "a=5;B=2;C=3;d=4;X=0;");
}

// Keys, values and comments that would not read back as themselves (another key, a
// comment, or a line of their own) are refused and leave the object as it was.
TEST_F(ConfigFileTest, EditsThatWouldNotReadBackAreRefused) {
  const struct {
    const char* key;
    const char* value;
    const char* comment;
  } refused[] = {
      {"B", "x\nINJECTED=1", nullptr},
      {"B", "x\rINJECTED=1", nullptr},
      {"F=G", "1", nullptr},
      {"#H", "1", nullptr},
      {" k", "1", nullptr},
      {"k\t", "1", nullptr},
      {"a\nINJECTED", "1", nullptr},
      {"z", nullptr, "note\nINJECTED=1"},
      {"z", nullptr, "note\rINJECTED=1"},
      {"B", "not UTF-8 \xF5", nullptr},
      {"B\xC3", "1", nullptr},
      {"z", nullptr, "cut \xE2\x82"},
  };
  for (const auto& c : refused) {
    QzbConfigFile config;
    ASSERT_TRUE(config.read(file("in.cfg", "z=1\n")));
    const bool stored =
        c.value != nullptr
            ? config.setEntry(QzbString(c.key, true), QzbString(c.value, true))
            : config.setEntryComment(QzbString(c.key, true), QzbString(c.comment, true));
    EXPECT_FALSE(stored) << c.key;
    EXPECT_GT(config.getErrorMessage().length(), 0u) << c.key;
    EXPECT_EQ(entries(config), "z=1;") << c.key;
    EXPECT_TRUE(config.getEntryComment(QzbString("z", true)).isNull()) << c.key;
    ASSERT_TRUE(config.write(path("out.cfg")));
    EXPECT_EQ(readAll("out.cfg"), "z=1\n") << c.key;
  }
}

TEST_F(ConfigFileTest, EditsReadBackAsSet) {
  QzbConfigFile config;
  const struct {
    const char* key;
    const char* value;
    const char* kept;
  } cases[] = {
      {"", "empty key", "empty key"},
      {"k#", "a=b#c", "a=b#c"},
      {"spaced", "  edge spaces go  ", "edge spaces go"},
      {"inner key", "inner spaces stay", "inner spaces stay"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(config.setEntry(QzbString(c.key, true), QzbString(c.value, true))) << c.key;
    EXPECT_STREQ(config.getEntry(QzbString(c.key, true)).asCstr(), c.kept) << c.key;
  }
  EXPECT_TRUE(config.setEntryComment(QzbString("spaced", true), QzbString(" lead kept ", true)));
  EXPECT_STREQ(config.getEntryComment(QzbString("spaced", true)).asCstr(), " lead kept");
  EXPECT_FALSE(config.setEntryComment(QzbString("missing", true), QzbString("x", true)));
  ASSERT_TRUE(config.write(path("out.cfg")));
  QzbConfigFile again;
  ASSERT_TRUE(again.read(path("out.cfg")));
  EXPECT_EQ(entries(again), entries(config));
  EXPECT_STREQ(again.getEntryComment(QzbString("spaced", true)).asCstr(), " lead kept");
}

// Deleting most entries, re-adding some and copying: every remaining entry is still found
// and written, in the object and in its copy.
TEST_F(ConfigFileTest, ManyDeletionsKeepTheRest) {
  std::string content;
  for (int i = 0; i < 100; ++i) content += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("in.cfg", content)));
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string key = "k" + std::to_string(i);
    if (i % 5 != 0) config.deleteEntry(QzbString(key.c_str(), false));
    if (i % 10 == 1) config.setEntry(QzbString(key.c_str(), false), QzbString("again", true));
  }
  for (int i = 0; i < 100; ++i) {
    if (i % 5 == 0) expected += "K" + std::to_string(i) + "=" + std::to_string(i) + ";";
    if (i % 10 == 1) expected += "k" + std::to_string(i) + "=again;";
  }
  QzbConfigFile copy(config);
  config.clear();
  EXPECT_EQ(config.getEntryCount(), 0);
  EXPECT_EQ(copy.getEntryCount(), 30);
  ASSERT_TRUE(copy.write(path("out.cfg")));
  QzbConfigFile again;
  ASSERT_TRUE(again.read(path("out.cfg")));
  EXPECT_EQ(entries(again), entries(copy));
  // Key order compares folded keys byte by byte: K0 K10 K11 ... as "k0" "k10" "k11".
  std::string sorted;
  for (const std::string& key : {std::string("K0"), std::string("K10"), std::string("k11")}) {
    sorted += key + "=" + std::string(copy.getEntry(QzbString(key.c_str(), false)).asCstr()) + ";";
  }
  EXPECT_EQ(sorted, "K0=0;K10=10;k11=again;");
  EXPECT_EQ(entries(copy).size(), expected.size());
}

TEST_F(ConfigFileTest, DuplicateWrittenBackReadsAsTheLaterValue) {
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("in.cfg", "k=1\nK=2\n")));
  ASSERT_TRUE(config.write(path("out.cfg")));
  QzbConfigFile again;
  ASSERT_TRUE(again.read(path("out.cfg")));
  EXPECT_EQ(again.getEntryCount(), 1);
  QzbString key;
  QzbString value;
  ASSERT_TRUE(again.getEntry(0, &key, &value));
  EXPECT_STREQ(key.asCstr(), "K");
  EXPECT_STREQ(value.asCstr(), "2");
}

TEST_F(ConfigFileTest, LongLineAndClear) {
  const std::string value(5000, 'v');
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("long.cfg", "key=" + value + "\n")));
  EXPECT_EQ(std::string(config.getEntry(QzbString("key", true)).asCstr()), value);
  config.clear();
  EXPECT_EQ(config.getEntryCount(), 0);
  ASSERT_TRUE(config.write(path("empty.cfg")));
  EXPECT_EQ(readAll("empty.cfg"), "");
}

TEST_F(ConfigFileTest, CopiesAreIndependent) {
  QzbConfigFile config;
  ASSERT_TRUE(config.read(file("a.cfg", "a=1\n")));
  QzbConfigFile copy(config);
  QzbConfigFile assigned;
  assigned = config;
  config.setEntry(QzbString("a", true), QzbString("2", true));
  EXPECT_STREQ(copy.getEntry(QzbString("a", true)).asCstr(), "1");
  EXPECT_STREQ(assigned.getEntry(QzbString("a", true)).asCstr(), "1");
}

TEST_F(ConfigFileTest, UnreadableFileIsAnError) {
  QzbConfigFile config;
  EXPECT_FALSE(config.read(path("missing.cfg")));
  EXPECT_GT(config.getErrorMessage().length(), 0u);
  EXPECT_FALSE(config.write(path("no/such/dir/x.cfg")));
  EXPECT_GT(config.getErrorMessage().length(), 0u);
}

// Injected failures, one at each step of a write: the file keeps its old content byte for
// byte and no temporary file stays behind.

TEST_F(ConfigFileTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = "#keep me\nk=old\ntext line\n";
  const QzbString target = file("app.cfg", old);
  fs::permissions(scratch_.file("app.cfg"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  const struct {
    const char* step;
    std::function<void()> inject;
  } steps[] = {
      {"creating the temporary file",
       [] {
         np_os().open = [](const char* path, int flags, mode_t mode) {
           if ((flags & O_CREAT) != 0) {
             errno = EACCES;
             return -1;
           }
           return np_os_system().open(path, flags, mode);
         };
       }},
      {"writing (disk full)",
       [] {
         np_os().write = [](int, const void*, size_t) -> ssize_t {
           errno = ENOSPC;
           return -1;
         };
       }},
      {"flushing", [] { np_os().fsync = [](int) { return errno = EIO, -1; }; }},
      {"renaming",
       [] { np_os().rename = [](const char*, const char*) { return errno = EIO, -1; }; }},
  };
  for (const auto& step : steps) {
    QzbConfigFile config;
    ASSERT_TRUE(config.read(target));
    config.setEntry(QzbString("k", true), QzbString("new", true));
    step.inject();
    EXPECT_FALSE(config.write(target)) << step.step;
    np_os_restore();
    EXPECT_GT(config.getErrorMessage().length(), 0u) << step.step;
    EXPECT_EQ(readAll("app.cfg"), old) << step.step;
    EXPECT_EQ(filesInDirectory(), 1u) << step.step;
  }
  QzbConfigFile config;
  ASSERT_TRUE(config.read(target));
  config.setEntry(QzbString("k", true), QzbString("new", true));
  ASSERT_TRUE(config.write(target));
  EXPECT_EQ(readAll("app.cfg"), "#keep me\nk=new\ntext line\n");
  EXPECT_EQ(fs::status(scratch_.file("app.cfg")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(filesInDirectory(), 1u);
}

}  // namespace
