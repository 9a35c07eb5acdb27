// Binary file services: reading and writing through short transfers, EINTR and faults
// injected through the table of system calls, status of large files, temporary files.
#include "platform/fio/fio_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/fio/fio_text.h"
#include "test_support.h"

namespace {

// Replacement calls: reads and writes of at most 3 bytes, every other one interrupted.
int interruptions = 0;
ssize_t choppyRead(int fd, void* buffer, size_t size) {
  if (++interruptions % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return np_os_system().read(fd, buffer, std::min<size_t>(size, 3));
}
ssize_t choppyWrite(int fd, const void* buffer, size_t size) {
  if (++interruptions % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return np_os_system().write(fd, buffer, std::min<size_t>(size, 3));
}

TEST(BinaryFile, WriteSeekReadTruncate) {
  ScratchDirectory dir;
  const std::string path = dir.file("data.bin");
  np_fio_file* file = nullptr;
  ASSERT_EQ(np_fio_open(path.c_str(), 78, &file), 0);
  EXPECT_EQ(np_fio_putm(file, "first\n", "second\n", "", "third", nullptr), 18);
  EXPECT_EQ(np_fio_seek64(file, 0, NP_FIO_SEEK_SET), 0);
  char line[16];
  EXPECT_EQ(np_fio_gets(file, line, sizeof line), 6);
  EXPECT_STREQ(line, "first\n");
  // A line longer than the buffer comes in pieces.
  EXPECT_EQ(np_fio_gets(file, line, 4), 3);
  EXPECT_STREQ(line, "sec");
  // Bytes read ahead by gets are not lost to getb, nor to a write.
  char bytes[4] = {};
  EXPECT_EQ(np_fio_getb(file, bytes, 2), 2);
  EXPECT_EQ(std::string(bytes, 2), "on");
  EXPECT_EQ(np_fio_putb(file, "D", 1), 1);
  EXPECT_EQ(np_fio_seek64(file, 0, NP_FIO_SEEK_CUR), 12);
  EXPECT_EQ(np_fio_trunc(file), 0);
  EXPECT_EQ(np_fio_gets(file, line, sizeof line), 0);
  np_fio_status status{};
  EXPECT_EQ(np_fio_hstat(file, &status), 0);
  EXPECT_EQ(status.size, 12);
  EXPECT_EQ(np_fio_close(file), 0);
  EXPECT_EQ(takeFile(path), "first\nseconD");
}

TEST(BinaryFile, OpenErrorsAndAccessTest) {
  ScratchDirectory dir;
  np_fio_file* file = reinterpret_cast<np_fio_file*>(1);
  EXPECT_EQ(np_fio_open(dir.file("missing").c_str(), 9, &file), ENOENT);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(np_fio_open(dir.file("missing").c_str(), 130, nullptr), ENOENT);
  putFile(dir.file("present"), "x");
  EXPECT_EQ(np_fio_open(dir.file("present").c_str(), 130, nullptr), 0);
  EXPECT_EQ(np_fio_open(dir.path().c_str(), 78, &file), EISDIR);
  // The access test creates nothing and empties nothing.
  EXPECT_EQ(takeFile(dir.file("present")), "x");
}

TEST(BinaryFile, ShortAndInterruptedTransfersAreCompleted) {
  SystemCallsRestored restore;
  ScratchDirectory dir;
  const std::string path = dir.file("choppy");
  const std::string text = "line one\nline two is longer\nthree";
  np_os().write = choppyWrite;
  np_os().read = choppyRead;
  np_fio_file* file = nullptr;
  ASSERT_EQ(np_fio_open(path.c_str(), 78, &file), 0);
  EXPECT_EQ(np_fio_putb(file, text.data(), static_cast<std::int64_t>(text.size())),
            static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(np_fio_seek64(file, 0, NP_FIO_SEEK_SET), 0);
  char buffer[64] = {};
  EXPECT_EQ(np_fio_getb(file, buffer, 5), 5);
  EXPECT_EQ(np_fio_gets(file, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "one\n");
  EXPECT_EQ(np_fio_gets(file, buffer, sizeof buffer), 19);
  EXPECT_EQ(np_fio_getb(file, buffer, sizeof buffer), 5);
  EXPECT_EQ(np_fio_getb(file, buffer, sizeof buffer), 0);
  np_fio_close(file);
  np_os_restore();
  EXPECT_EQ(takeFile(path), text);
}

TEST(BinaryFile, DiskFullInTheMiddleAndReadErrors) {
  SystemCallsRestored restore;
  ScratchDirectory dir;
  np_fio_file* file = nullptr;
  ASSERT_EQ(np_fio_open(dir.file("full").c_str(), 78, &file), 0);
  diskLeft = 10;
  np_os().write = fillingWrite;
  EXPECT_EQ(np_fio_putb(file, "0123456789abcdef", 16), -1);
  EXPECT_EQ(np_fio_geterr(file), ENOSPC);
  np_os().read = failingRead;
  char buffer[8];
  EXPECT_EQ(np_fio_getb(file, buffer, sizeof buffer), -1);
  EXPECT_EQ(np_fio_geterr(file), EIO);
  EXPECT_EQ(np_fio_gets(file, buffer, sizeof buffer), -1);
  np_fio_close(file);

  // The real device.
  np_os_restore();
  ASSERT_EQ(np_fio_open("/dev/full", 2, &file), 0);
  EXPECT_EQ(np_fio_putb(file, "x", 1), -1);
  EXPECT_EQ(np_fio_geterr(file), ENOSPC);
  np_fio_close(file);
}

TEST(BinaryFile, SizeOfASparseFileBeyondFourGigabytes) {
  ScratchDirectory dir;
  const std::string path = dir.file("sparse");
  const std::int64_t size = 5LL << 30;
  np_fio_file* file = nullptr;
  ASSERT_EQ(np_fio_open(path.c_str(), 78, &file), 0);
  ASSERT_EQ(np_fio_seek64(file, size - 1, NP_FIO_SEEK_SET), size - 1);
  ASSERT_EQ(np_fio_putb(file, "", 1), 1);
  EXPECT_EQ(np_fio_seek64(file, 0, NP_FIO_SEEK_END), size);
  np_fio_close(file);
  np_fio_status status{};
  ASSERT_EQ(np_fio_stat64(path.c_str(), &status), 0);
  EXPECT_EQ(status.size, size);
  EXPECT_EQ(status.kind, NP_FIO_KIND_FILE);
  ASSERT_EQ(np_fio_stat(dir.path().c_str(), &status), 0);
  EXPECT_EQ(status.kind, NP_FIO_KIND_DIRECTORY);
}

TEST(BinaryFile, TemporaryFilesArePrivateAndUnpredictable) {
  ScratchDirectory dir;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[1024];
    np_fio_file* file = nullptr;
    ASSERT_EQ(np_fio_tmpfile(dir.path().c_str(), "mail", name, sizeof name, &file), 0);
    const std::string path = name;
    EXPECT_EQ(path.rfind(dir.file("mail"), 0), 0u) << path;
    EXPECT_EQ(path.size(), dir.file("mail").size() + 16);
    EXPECT_EQ(path.find_first_not_of("0123456789abcdef", dir.file("mail").size()),
              std::string::npos);
    names.insert(path);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(np_fio_putb(file, "x", 1), 1);
    EXPECT_EQ(np_fio_close(file), 0);
    EXPECT_EQ(np_fio_unlink(name), 0);
  }
  EXPECT_EQ(names.size(), 20u);
  char small[8] = "stale";
  np_fio_file* file = nullptr;
  EXPECT_EQ(np_fio_tmpfile(dir.path().c_str(), "mail", small, sizeof small, &file), ENAMETOOLONG);
  EXPECT_STREQ(small, "");
  char name[1024];
  EXPECT_EQ(np_fio_tmpfile(dir.file("missing").c_str(), "m", name, sizeof name, &file), ENOENT);
  EXPECT_EQ(np_fio_unlink(dir.file("missing").c_str()), ENOENT);
}

TEST(BinaryFile, ErrorDescriptions) {
  EXPECT_STREQ(np_fio_errdesc(ENOENT), "No such file or directory");
  EXPECT_NE(np_fio_errdesc(NP_FIO_TEXT_EBADENC), nullptr);
  EXPECT_NE(np_fio_errdesc(NP_FIO_TEXT_EILSEQ), nullptr);
  EXPECT_EQ(np_fio_errdesc(0), nullptr);
  EXPECT_EQ(np_fio_errdesc(99999), nullptr);
  // System errors never take the text layer's two numbers.
  EXPECT_EQ(np_fio_errno(NP_FIO_TEXT_EBADENC), EIO);
  EXPECT_EQ(np_fio_errno(NP_FIO_TEXT_EILSEQ), EIO);
  EXPECT_EQ(np_fio_errno(ENOSPC), ENOSPC);
}

}  // namespace
