// QzbConfigFile: layout-keeping round trips, edits, and writes that never lose the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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
  EXPECT_EQ(
      roundTrip("#c\nk=v\nz=1\n", [](QzbConfigFile& c) { c.deleteEntry(QzbString("K", true)); }),
      "#c\n#-DELETED K=v\nz=1\n");
  EXPECT_EQ(roundTrip("z=1\n",
                      [](QzbConfigFile& c) {
                        c.setEntry(QzbString("b", true), QzbString("2", true));
                        c.setEntry(QzbString("a", true), QzbString("1", true));
                        c.setEntryComment(QzbString("a", true), QzbString("first", true));
                      }),
            "z=1\n\n#first\na=1\n\nb=2\n");
  EXPECT_EQ(roundTrip("z=1\n",
                      [](QzbConfigFile& c) {
                        c.setEntry(QzbString("n", true), QzbString("1", true));
                        c.deleteEntry(QzbString("n", true));
                      }),
            "z=1\n");
  EXPECT_EQ(roundTrip("#old\nk=v\n",
                      [](QzbConfigFile& c) {
                        c.setEntry(QzbString("K", true), QzbString("new", true));
                        c.setEntryComment(QzbString("k", true), QzbString("", true));
                      }),
            "k=new\n");
  EXPECT_EQ(roundTrip("k=v\n",
                      [](QzbConfigFile& c) {
                        c.setEntryComment(QzbString("k", true), QzbString("added", true));
                      }),
            "#added\nk=v\n");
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
