// The library's writers all replace their files through the one helper: option files, the
// credential store and the key file of protected strings follow links, keep owner and
// group, and never show a file that is not complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_fixture.h"
#include "platform/auth/as_store.h"
#include "platform/crypto/protect.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class FileWritersTest : public LibraryTest {
 protected:
  ScratchDirectory dir;
};

TEST_F(FileWritersTest, OptionFileThroughALinkKeepsItsOwner) {
  fs::create_directory(dir.file("real"));
  const std::string real = dir.file("real/f.cfg");
  putFile(real, "A=1\n");
  const std::string link = dir.file("f.cfg");
  fs::create_symlink("real/f.cfg", link);
  if (runningAsRoot()) {
    ASSERT_EQ(::chown(real.c_str(), kNobody, kNobody), 0);
  }
  QzbConfigFile config;
  ASSERT_TRUE(config.read(owned(link)));
  config.setEntry(borrowed("B"), borrowed("2"));
  ASSERT_TRUE(config.write(owned(link))) << config.getErrorMessage().asCstr();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(takeFile(real).find("B=2"), std::string::npos) << takeFile(real);
  if (runningAsRoot()) {
    EXPECT_EQ(statusOf(real).st_uid, kNobody);
    EXPECT_EQ(statusOf(real).st_gid, kNobody);
  }
  // A new option file is private.
  const std::string fresh = dir.file("new.cfg");
  ASSERT_TRUE(config.write(owned(fresh)));
  EXPECT_EQ(statusOf(fresh).st_mode & 07777, 0600u);
}

TEST_F(FileWritersTest, OptionFileThatMayNotBeWrittenIsRefusedByName) {
  const std::string path = dir.file("ro.cfg");
  putFile(path, "A=1\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  QzbConfigFile config;
  ASSERT_TRUE(config.read(owned(path)));
  config.setEntry(borrowed("A"), borrowed("2"));
  EXPECT_FALSE(config.write(owned(path)));
  EXPECT_NE(std::string(config.getErrorMessage().asCstr()).find(path), std::string::npos)
      << config.getErrorMessage().asCstr();
  EXPECT_EQ(takeFile(path), "A=1\n");
}

TEST_F(FileWritersTest, CredentialStoreKeepsItsOwnerAndItsLink) {
  const std::string real = dir.file("users.db");
  const std::string link = dir.file("link.db");
  np_as_store store;
  std::string problem;
  ASSERT_TRUE(np_as_store_save(real, store, problem)) << problem;
  fs::create_symlink(real, link);
  if (runningAsRoot()) {
    ASSERT_EQ(::chown(real.c_str(), kNobody, kNobody), 0);
  }
  store.users.push_back({"alice", "DB", "alice", "$argon2id$x"});
  ASSERT_TRUE(np_as_store_save(link, store, problem)) << problem;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(takeFile(real).find("alice"), std::string::npos);
  EXPECT_EQ(statusOf(real).st_mode & 07777, 0600u);
  if (runningAsRoot()) {
    EXPECT_EQ(statusOf(real).st_uid, kNobody);
  }
}

class KeyFileTest : public FileWritersTest {
 protected:
  void SetUp() override {
    FileWritersTest::SetUp();
    keyPath() = dir.file("protect.key");
    np_env_set("QZB_KEY_FILE", keyPath().c_str());
  }
  void TearDown() override {
    np_env_set("QZB_KEY_FILE", nullptr);
    FileWritersTest::TearDown();
  }
  static std::string& keyPath() {
    static std::string path;
    return path;
  }
};

TEST_F(KeyFileTest, KeyFileAppearsOnlyComplete) {
  SystemCallsRestored restored;
  // While the key is written, nothing is at the key file's path: a process killed then
  // leaves no empty key file behind.
  static bool visibleWhileWriting;
  visibleWhileWriting = false;
  np_os().write = [](int fd, const void* data, size_t size) {
    struct stat status {};
    if (np_os_system().stat(keyPath().c_str(), &status) == 0) visibleWhileWriting = true;
    return np_os_system().write(fd, data, size);
  };
  ASSERT_EQ(qzs_xc_create_key(keyPath().c_str()), 0);
  np_os_restore();
  EXPECT_FALSE(visibleWhileWriting);
  EXPECT_EQ(takeFile(keyPath()).size(), 65u);
  EXPECT_EQ(fs::directory_iterator(dir.path())->path(), keyPath());
  int status = -1;
  qzs_xc_state state;
  qzs_xc_reset(&state, &status);
  qzs_xc_clear(&state);
  EXPECT_EQ(status, 0);
}

TEST_F(KeyFileTest, KeyFileOfAnotherUserIsRefused) {
  if (!runningAsRoot()) GTEST_SKIP() << "giving a file away needs root";
  ASSERT_EQ(qzs_xc_create_key(keyPath().c_str()), 0);
  ASSERT_EQ(::chown(keyPath().c_str(), kNobody, kNobody), 0);
  int status = -1;
  qzs_xc_state state;
  qzs_xc_reset(&state, &status);
  qzs_xc_clear(&state);
  EXPECT_EQ(status, EACCES);
  EXPECT_EQ(qzs_xc_create_key(keyPath().c_str()), EEXIST);
}

}  // namespace
