#include "qzbase/profiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/log/qzlog.h"
#include "platform/os/os.h"
#include "test_support.h"

namespace {

// The monotonic clock stands still until a test moves it.
std::int64_t fakeNow = 0;

int fakeClock(clockid_t clock, struct timespec* time) {
  if (clock != CLOCK_MONOTONIC) return np_os_system().clock_gettime(clock, time);
  time->tv_sec = fakeNow / 1000000000;
  time->tv_nsec = fakeNow % 1000000000;
  return 0;
}

void advanceMicroseconds(std::int64_t micro) {
  fakeNow += micro * 1000;
}

// Profiler lines go to a file: "LEVEL|message" per line, the profiler logger at `level`.
class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qzlogInitialize(), 0);
    np_os().clock_gettime = fakeClock;
    fakeNow = 1000000000;
  }
  void TearDown() override {
    np_os_restore();
    qzlogConfigure(nullptr);
  }

  void logAt(const char* level) {
    const std::string config = scratch_.file("log.properties");
    putFile(config, fileLogging(scratch_.file("log.txt"), "%p|%m%n",
                                std::string("log4j.logger.QZ.RTProfiler=") + level +
                                    "\nlog4j.appender.file.Encoding=UTF-8\n"));
    ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  }
  // What was written so far; logging goes back to the quiet default.
  std::string written() {
    qzlogConfigure(nullptr);
    return takeFile(scratch_.file("log.txt"));
  }

  const ScratchDirectory scratch_;
};

TEST_F(ProfilerTest, BooksOwnTimesAndCountsInByteOrder) {
  logAt("TRACE");
  RTProfiler profiler;
  profiler.enter();
  advanceMicroseconds(10000);
  profiler.enter();
  advanceMicroseconds(15000);
  profiler.exit("inner");  // 15 ms
  advanceMicroseconds(15000);
  profiler.exit("outer");  // 40 ms less the inner 15 ms
  profiler.enter();
  advanceMicroseconds(2500);
  profiler.exit("inner");  // 17.5 ms in all
  // Three sections of 0.6 ms carry into 1.8 ms.
  for (int i = 0; i < 3; ++i) {
    profiler.enter();
    advanceMicroseconds(600);
    profiler.exit("a");
  }
  profiler.enter();
  profiler.exit("_");
  profiler.enter();
  profiler.exit("B");
  profiler.enter();
  profiler.exit("~");
  profiler.dump("first");
  profiler.dump("again");
  EXPECT_EQ(written(),
            "TRACE|Profiler dump first\n"
            "TRACE|B,0,1\n"
            "TRACE|_,0,1\n"
            "TRACE|a,1,3\n"
            "TRACE|inner,17,2\n"
            "TRACE|outer,25,1\n"
            "TRACE|~,0,1\n"
            "TRACE|Profiler dump again\n"
            "TRACE|B,0,1\n"
            "TRACE|_,0,1\n"
            "TRACE|a,1,3\n"
            "TRACE|inner,17,2\n"
            "TRACE|outer,25,1\n"
            "TRACE|~,0,1\n");
}

TEST_F(ProfilerTest, ExitWithoutEnterIsLoggedAndNotBooked) {
  logAt("TRACE");
  RTProfiler profiler;
  profiler.exit("x");
  profiler.enter();
  profiler.exit("y");
  profiler.exit("y");
  profiler.dump("d");
  EXPECT_EQ(written(),
            "ERROR|Inconsistent profile entry/exit count for x.\n"
            "ERROR|Inconsistent profile entry/exit count for y.\n"
            "TRACE|Profiler dump d\n"
            "TRACE|y,0,1\n");
}

TEST_F(ProfilerTest, DumpsOnlyAtLevelOne) {
  logAt("DEBUG");
  RTProfiler profiler;
  profiler.enter();
  profiler.exit("a");
  profiler.dump("quiet");
  profiler.reset("quiet");
  EXPECT_EQ(written(), "");
}

TEST_F(ProfilerTest, ResetForgetsSectionsAndTotals) {
  logAt("TRACE");
  RTProfiler profiler;
  profiler.enter();
  profiler.exit("a");
  profiler.enter();
  profiler.reset("r");
  profiler.exit("open");  // the open section went with the reset
  profiler.dump("d");
  EXPECT_EQ(written(),
            "TRACE|Profiler reset r\n"
            "ERROR|Inconsistent profile entry/exit count for open.\n"
            "TRACE|Profiler dump d\n");
}

TEST_F(ProfilerTest, NamesAreCutTo255Bytes) {
  logAt("TRACE");
  RTProfiler profiler;
  const std::string name(300, 'n');
  profiler.enter();
  profiler.exit(name.c_str());
  profiler.enter();
  profiler.exit(name.substr(0, 255).c_str());
  profiler.dump("d");
  EXPECT_EQ(written(), "TRACE|Profiler dump d\nTRACE|" + name.substr(0, 255) + ",0,2\n");
}

// Copies and assignments give each object a state of its own (under ASan, a state
// destroyed twice would fail here).
TEST_F(ProfilerTest, CopiesAreIndependent) {
  logAt("TRACE");
  RTProfiler original;
  original.enter();
  advanceMicroseconds(3000);
  original.exit("a");
  original.enter();
  RTProfiler copy(original);
  RTProfiler assigned;
  assigned = original;
  assigned = assigned;
  advanceMicroseconds(2000);
  original.exit("open");
  copy.exit("open");
  copy.dump("copy");
  assigned.reset("assigned");
  assigned.dump("assigned");
  original.dump("original");
  EXPECT_EQ(written(),
            "TRACE|Profiler dump copy\n"
            "TRACE|a,3,1\n"
            "TRACE|open,2,1\n"
            "TRACE|Profiler reset assigned\n"
            "TRACE|Profiler dump assigned\n"
            "TRACE|Profiler dump original\n"
            "TRACE|a,3,1\n"
            "TRACE|open,2,1\n");
}

}  // namespace
