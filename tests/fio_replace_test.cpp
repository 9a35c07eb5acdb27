// Replacing a file whole: links followed, owner and mode kept, a private temporary file
// that is never reopened, flushed before the rename, and nothing left behind on failure.
#include "platform/fio/fio_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Replaces `target` with `text`; 0 or the error number of the step that failed.
int replaceWith(const std::string& target, const std::string& text, int newMode = 0600) {
  np_fio_replacement* replacement = nullptr;
  if (const int error = np_fio_replace_begin(target.c_str(), newMode, &replacement)) return error;
  const auto size = static_cast<std::int64_t>(text.size());
  if (np_fio_putb(np_fio_replace_file(replacement), text.data(), size) != size) {
    np_fio_replace_abandon(replacement);
    return EIO;
  }
  return np_fio_replace_commit(replacement);
}

TEST(FioReplace, ReplacesTheFileALinkNamesInItsDirectory) {
  ScratchDirectory dir;
  fs::create_directory(dir.file("real"));
  fs::create_directory(dir.file("links"));
  const std::string real = dir.file("real/app.cfg");
  putFile(real, "old");
  fs::create_symlink("../real/app.cfg", dir.file("links/second"));
  fs::create_symlink(dir.file("links/second"), dir.file("links/first"));

  ASSERT_EQ(replaceWith(dir.file("links/first"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("links/first")));
  EXPECT_TRUE(fs::is_symlink(dir.file("links/second")));
  EXPECT_EQ(takeFile(real), "new");
  EXPECT_EQ(entriesIn(dir.file("real")), 1u);
  EXPECT_EQ(entriesIn(dir.file("links")), 2u);

  // A link to nothing gets the file it names.
  fs::create_symlink("../real/new.cfg", dir.file("links/dangling"));
  ASSERT_EQ(replaceWith(dir.file("links/dangling"), "made"), 0);
  EXPECT_EQ(takeFile(dir.file("real/new.cfg")), "made");
  // A loop of links is an error, not a hang.
  fs::create_symlink("loop2", dir.file("links/loop1"));
  fs::create_symlink("loop1", dir.file("links/loop2"));
  EXPECT_EQ(replaceWith(dir.file("links/loop1"), "x"), ELOOP);
}

TEST(FioReplace, KeepsModeOwnerAndGroup) {
  ScratchDirectory dir;
  const std::string target = dir.file("store");
  putFile(target, "old");
  ::chmod(target.c_str(), 0640);
  const bool root = runningAsRoot();
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(replaceWith(target, "new"), 0);
  const struct stat status = statusOf(target);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNobody);
  }
  // A new file gets the mode asked for, less the umask.
  const mode_t old = ::umask(022);
  EXPECT_EQ(replaceWith(dir.file("fresh"), "x", 0666), 0);
  ::umask(old);
  EXPECT_EQ(statusOf(dir.file("fresh")).st_mode & 07777, 0644u);
}

TEST(FioReplace, RefusesWhatMayNotOrCannotBeReplaced) {
  ScratchDirectory dir;
  const std::string readOnly = dir.file("read-only");
  putFile(readOnly, "old");
  ::chmod(readOnly.c_str(), 0444);
  fs::create_directory(dir.file("directory"));
  const struct {
    std::string target;
    int error;
  } cases[] = {
      {readOnly, EACCES},  // even for root: no write bit at all
      {dir.file("directory"), EISDIR},
      {"/dev/null", NP_FIO_ENOTREG},
      {dir.file("missing/file"), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(replaceWith(c.target, "new"), c.error);
  }
  EXPECT_EQ(takeFile(readOnly), "old");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

// The calls of one replacement, in order.
std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

TEST(FioReplace, PrivateTemporaryFileFlushedBeforeTheRename) {
  SystemCallsRestored restored;
  ScratchDirectory dir;
  const std::string target = dir.file("secret");
  putFile(target, "old");
  ::chmod(target.c_str(), 0640);
  calls().clear();
  np_os().open = [](const char* path, int flags, mode_t mode) {
    const int fd = np_os_system().open(path, flags, mode);
    if ((flags & O_CREAT) != 0) {
      const bool safe = (flags & O_EXCL) != 0 && (flags & O_NOFOLLOW) != 0 && mode == 0600;
      calls().push_back(safe ? "create 0600" : "create unsafely");
    } else {
      calls().push_back((flags & O_DIRECTORY) != 0 ? "open directory" : "open file");
    }
    return fd;
  };
  np_os().fchmod = [](int fd, mode_t mode) {
    calls().push_back("fchmod " + std::to_string(mode));
    return np_os_system().fchmod(fd, mode);
  };
  np_os().fsync = [](int fd) {
    calls().push_back("fsync");
    return np_os_system().fsync(fd);
  };
  np_os().rename = [](const char* from, const char* to) {
    calls().push_back("rename");
    return np_os_system().rename(from, to);
  };
  ASSERT_EQ(replaceWith(target, "new"), 0);
  np_os_restore();
  const std::vector<std::string> expected = {"create 0600", "fchmod 416",     "fsync",
                                             "rename",      "open directory", "fsync"};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(takeFile(target), "new");
}

TEST(FioReplace, FailureAtAnyStepLeavesTheTargetAndNoTemporaryFile) {
  SystemCallsRestored restored;
  ScratchDirectory dir;
  const std::string target = dir.file("app.cfg");
  putFile(target, "old");
  const struct {
    const char* step;
    void (*inject)();
  } steps[] = {
      {"fchmod", [] { np_os().fchmod = [](int, mode_t) { return errno = EIO, -1; }; }},
      {"fsync", [] { np_os().fsync = [](int) { return errno = EIO, -1; }; }},
      {"rename", [] { np_os().rename = [](const char*, const char*) { return errno = EIO, -1; }; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.inject();
    EXPECT_EQ(replaceWith(target, "new"), EIO);
    np_os_restore();
    EXPECT_EQ(takeFile(target), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
  }
}

TEST(FioReplace, CreateLinksInOnlyWhereNoFileIs) {
  ScratchDirectory dir;
  const std::string target = dir.file("key");
  np_fio_replacement* replacement = nullptr;
  ASSERT_EQ(np_fio_replace_begin(target.c_str(), 0600, &replacement), 0);
  ASSERT_EQ(np_fio_putb(np_fio_replace_file(replacement), "k", 1), 1);
  // Until it is linked in, the target does not exist.
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(np_fio_replace_create(replacement), 0);
  EXPECT_EQ(takeFile(target), "k");
  EXPECT_EQ(statusOf(target).st_mode & 07777, 0600u);

  ASSERT_EQ(np_fio_replace_begin(target.c_str(), 0600, &replacement), 0);
  EXPECT_EQ(np_fio_replace_create(replacement), EEXIST);
  EXPECT_EQ(takeFile(target), "k");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

}  // namespace
