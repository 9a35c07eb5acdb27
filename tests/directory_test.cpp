// QzbDirectoryListing and the path functions: selections, entries' records, non-ASCII
// names, failures, and joining and splitting through stack and heap buffers.
#include "qzbase/directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "platform/fio/fio_dir.h"
#include "test_support.h"

namespace {

// Googletest builds a new fixture for each test, so each works in a scratch directory of its own;
// directory() gives its path in the library's string type.
class DirectoryTest : public LibraryTest {
 protected:
  ScratchDirectory dir;
  QzbString directory() {
    QzbString s;
    s.assign(dir.path().c_str());
    return s;
  }
};

TEST_F(DirectoryTest, EntriesWithTheirRecords) {
  putFile(dir.file("plain.txt"), "12345");
  // The escapes spell UTF-8 bytes, so the expected names do not depend on the encoding of the
  // source.
  putFile(dir.file("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.cfg"), "x");
  putFile(dir.file(".hidden"), "");
  std::filesystem::create_directory(dir.path() / "sub");
  // The link's target does not exist, yet the entry must be listed, as something other than a
  // directory.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  std::filesystem::last_write_time(dir.file("plain.txt"),
                                   std::filesystem::file_time_type::clock::from_sys(
                                       std::chrono::sys_seconds(std::chrono::seconds(1000000000))));

  QzbDirectoryListing listing;
  ASSERT_TRUE(listing.init(directory(), 1));
  // A map, because the order of the entries is not part of this check.
  std::map<std::string, bool> seen;  // name -> is directory
  while (listing.next()) {
    const std::string name = listing.getName().asCstr();
    seen[name] = listing.isDir();
    EXPECT_EQ(std::string(listing.getFullPathName().asCstr()), dir.file(name));
    if (name == "plain.txt") {
      EXPECT_EQ(listing.getSize(), 5u);
      EXPECT_EQ(listing.getTimestampLong(), 1000000000u);
      int year, month, day, hour, minute, second;
      listing.getTimestamp().getElements(&year, &month, &day, &hour, &minute, &second);
      const std::time_t t = 1000000000;
      // The listing gives local time, so the expected parts come from localtime and hold in any
      // time zone.
      const std::tm* local = std::localtime(&t);
      EXPECT_EQ(year, local->tm_year + 1900);
      EXPECT_EQ(month, local->tm_mon + 1);
      EXPECT_EQ(day, local->tm_mday);
      EXPECT_EQ(hour, local->tm_hour);
      EXPECT_EQ(minute, local->tm_min);
      EXPECT_FALSE(listing.isReadOnly());
    }
  }
  EXPECT_EQ(seen,
            (std::map<std::string, bool>{{"plain.txt", false},
                                         {"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.cfg", false},
                                         {".hidden", false},
                                         {"sub", true},
                                         {"dangling", false}}));
  EXPECT_FALSE(listing.next());
  // A second init leaves the listing as it was.
  EXPECT_FALSE(listing.init(directory(), 0));
  // The refusal of the second init is told by the return value alone, without a message.
  EXPECT_TRUE(listing.getErrorMessage().isNull());
}

TEST_F(DirectoryTest, SelectionAndOrder) {
  // Created out of order, so that a sorted result is not just the order of creation.
  for (const char* name : {"b", "a", "c"}) putFile(dir.file(name), "");
  std::filesystem::create_directory(dir.path() / "d");
  QzbDirectoryListing files;
  // Selection 2 leaves out the subdirectory d, selection 3 below includes it; both give sorted
  // names.
  ASSERT_TRUE(files.init(directory(), 2));
  std::vector<std::string> names;
  while (files.next()) names.push_back(files.getName().asCstr());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  QzbDirectoryListing all;
  ASSERT_TRUE(all.init(directory(), 3));
  names.clear();
  while (all.next()) names.push_back(all.getName().asCstr());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(DirectoryTest, FailuresToOpen) {
  putFile(dir.file("file"), "");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir.file("missing"), "The directory '" + dir.file("missing") + "' does not exist."},
      {dir.file("file"), "'" + dir.file("file") + "' is not a directory."},
  };
  for (const Case& c : cases) {
    QzbDirectoryListing listing;
    EXPECT_FALSE(listing.init(owned(c.path), 0));
    EXPECT_EQ(std::string(listing.getErrorMessage().asCstr()), c.message);
    EXPECT_FALSE(listing.next());
    EXPECT_TRUE(listing.getName().isNull());
    EXPECT_TRUE(listing.getFullPathName().isNull());
    EXPECT_FALSE(listing.isDir());
    EXPECT_TRUE(listing.getTimestamp().isNull());
    EXPECT_EQ(listing.getTimestampLong(), 0u);
    EXPECT_EQ(listing.getSize(), 0u);
    EXPECT_FALSE(listing.isReadOnly());
  }
}

// These replacements fail the way opendir does, with a null result and the cause in errno, from
// which the listing picks its message.
DIR* deniedOpendir(const char*) {
  errno = EACCES;
  return nullptr;
}
DIR* tooManyOpendir(const char*) {
  errno = EMFILE;
  return nullptr;
}

// Entries named "gone" vanish before their status is read; "locked" cannot be looked at.
int statusOfSome(int fd, const char* name, struct stat* status, int flags) {
  if (std::string(name) == "gone") {
    errno = ENOENT;
    return -1;
  }
  if (std::string(name) == "locked") {
    errno = EACCES;
    return -1;
  }
  // Goes to np_os_system() because np_os().fstatat is this very function while the test runs, and
  // calling it would recurse.
  return np_os_system().fstatat(fd, name, status, flags);
}

TEST_F(DirectoryTest, EntriesWhoseStatusCannotBeRead) {
  SystemCallsRestored restore;
  for (const char* name : {"a", "gone", "locked", "z"}) putFile(dir.file(name), "12");
  np_os().fstatat = statusOfSome;
  QzbDirectoryListing listing;
  ASSERT_TRUE(listing.init(directory(), 2));
  std::vector<std::string> names;
  while (listing.next()) {
    names.push_back(listing.getName().asCstr());
    // An entry that vanished is skipped, but one whose status is denied keeps its name and reports
    // size 0; the other files have 2 bytes.
    EXPECT_EQ(listing.getSize(), names.back() == "locked" ? 0u : 2u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "locked", "z"}));
}

TEST_F(DirectoryTest, FailuresFromTheSystem) {
  SystemCallsRestored restore;
  np_os().opendir = deniedOpendir;
  QzbDirectoryListing denied;
  EXPECT_FALSE(denied.init(directory(), 0));
  // EACCES has wording of its own, while EMFILE, which is 24 on Linux, falls into the general
  // message with the number.
  EXPECT_EQ(std::string(denied.getErrorMessage().asCstr()),
            "Access to the directory '" + dir.path().string() + "' is denied.");
  np_os().opendir = tooManyOpendir;
  QzbDirectoryListing other;
  EXPECT_FALSE(other.init(directory(), 0));
  EXPECT_EQ(std::string(other.getErrorMessage().asCstr()),
            "Failed to open the directory '" + dir.path().string() + "' (error 24).");
}

TEST_F(DirectoryTest, LargeFileSizeIsWhole) {
  const std::string path = dir.file("big");
  putFile(path, "");
  // 5 GiB does not fit in 32 bits: a truncated size would read as 1 GiB. The file is only
  // extended, not written, so on most file systems it takes hardly any space.
  std::filesystem::resize_file(path, 5ULL << 30);
  QzbDirectoryListing listing;
  ASSERT_TRUE(listing.init(directory(), 0));
  ASSERT_TRUE(listing.next());
  EXPECT_EQ(listing.getSize(), 5ULL << 30);
}

TEST_F(DirectoryTest, JoiningAndSplittingPaths) {
  EXPECT_STREQ(qzbConcatPath(owned("/opt/qz/"), owned("etc")).asCstr(), "/opt/qz/etc");
  EXPECT_STREQ(qzbConcatPath(owned(""), owned("app.cfg")).asCstr(), "app.cfg");
  // Above 255 bytes the buffer comes from the heap.
  const std::string longDirectory = "/" + std::string(199, 'd');
  const std::string longName(100, 'n');
  EXPECT_EQ(std::string(qzbConcatPath(owned(longDirectory), owned(longName)).asCstr()),
            longDirectory + "/" + longName);

  QzbString name;
  EXPECT_STREQ(qzbParsePath(owned("dir/file.txt"), &name).asCstr(), "dir");
  EXPECT_STREQ(name.asCstr(), "file.txt");
  const std::string longPath = longDirectory + "/" + longName;
  EXPECT_EQ(std::string(qzbParsePath(owned(longPath), &name).asCstr()), longDirectory);
  EXPECT_EQ(std::string(name.asCstr()), longName);
  EXPECT_STREQ(qzbParsePath(owned("/"), nullptr).asCstr(), "/");
}

}  // namespace
