#include "platform/log/qzlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Lines of "LEVEL|logger|file|line|message" in `log`, written afresh, with `extra` settings.
std::string propertiesWritingTo(const fs::path& log, const std::string& extra) {
  return fileLogging(log.string(), "%p|%c|%F|%L|%m%n",
                     "log4j.appender.file.Append=false\n" + extra);
}

// Each test gets a directory of its own and leaves logging in its quiet default.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qzlogInitialize(), 0); }
  void TearDown() override { EXPECT_EQ(qzlogConfigure(nullptr), 0); }

  const ScratchDirectory scratch_;
};

// The tests that log from several threads.
using LogThreads = LogTest;

TEST_F(LogThreads, LoggersAreKeptPerNameAndNeverNull) {
  qzLogger* base = qzlogGetLogger("QZTEST.Cache.Base");
  ASSERT_NE(base, nullptr);
  EXPECT_NE(qzlogGetLogger("QZTEST.Cache.Other"), base);
  EXPECT_EQ(qzlogGetLogger(""), qzlogGetLogger(nullptr));
  std::vector<std::thread> threads;
  // Sized before the threads start. Each thread writes its own element, so the vector needs no
  // lock.
  std::vector<qzLogger*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = qzlogGetLogger("QZTEST.Cache.Shared"); });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight equal pointers collapse to one set element, which shows that simultaneous first lookups
  // agree on one logger.
  EXPECT_EQ(std::set<qzLogger*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0], qzlogGetLogger("QZTEST.Cache.Shared"));
}

// Setting 0 removes a logger's own threshold, and the nearest ancestor that has one decides. With
// the parent at 2 and the child at 5 the child reports 5, and after the child is set to 0 it
// reports 2.
TEST_F(LogTest, ThresholdZeroInheritsFromTheParent) {
  qzLogger* root = qzlogGetLogger("");
  qzLogger* parent = qzlogGetLogger("QZTEST.Levels");
  qzLogger* child = qzlogGetLogger("QZTEST.Levels.Child");
  EXPECT_EQ(qzlogGetLevel(root), 4);
  EXPECT_EQ(qzlogGetLevel(child), 4);
  qzlogSetLevel(parent, 2);
  EXPECT_EQ(qzlogGetLevel(child), 2);
  qzlogSetLevel(child, 5);
  EXPECT_EQ(qzlogGetLevel(child), 5);
  // A negative level is ignored, so the 5 set before stays.
  qzlogSetLevel(child, -1);
  EXPECT_EQ(qzlogGetLevel(child), 5);
  qzlogSetLevel(child, 0);
  EXPECT_EQ(qzlogGetLevel(child), 2);
  qzlogSetLevel(parent, 0);
  EXPECT_EQ(qzlogGetLevel(child), 4);
  // The root has no parent to inherit from and goes back to 4.
  qzlogSetLevel(root, 0);
  EXPECT_EQ(qzlogGetLevel(root), 4);
  // Levels above the range are cut to 6.
  qzlogSetLevel(child, 9);
  EXPECT_EQ(qzlogGetLevel(child), 6);
  qzlogSetLevel(child, 1);
  EXPECT_EQ(qzlogGetLevel(child), 1);
  // The logger outlives the test, so its own threshold is removed again.
  qzlogSetLevel(child, 0);
}

TEST_F(LogTest, PropertiesFileSetsAppendersLevelsAndLocation) {
  const fs::path log = scratch_.path() / "out.log";
  const fs::path config = scratch_.path() / "log.properties";
  putFile(config, propertiesWritingTo(log, "log4j.logger.QZTEST.Props=DEBUG\n"));
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  qzLogger* child = qzlogGetLogger("QZTEST.Props.Child");
  EXPECT_EQ(qzlogGetLevel(child), 2);
  EXPECT_EQ(qzlogGetLevel(qzlogGetLogger("QZTEST.Elsewhere")), 5);
  qzlogWrite(child, 1, "src/qzbtemplate", 41, "dropped %d", 1);
  qzlogWrite(child, 2, "src/qzbtemplate", 42, "Appending: '%s' %d", "x", 7);
  qzlogMessage(child, 5, "src/qzbtxtfile", 43, 1353, "a.txt", "gone");
  EXPECT_EQ(takeFile(log),
            "DEBUG|QZTEST.Props.Child|src/qzbtemplate|42|Appending: 'x' 7\n"
            "ERROR|QZTEST.Props.Child|src/qzbtxtfile|43|Failed to open the file 'a.txt': gone\n");
}

TEST_F(LogTest, TextStaysUtf8WhateverTheLocale) {
  // The test program never calls setlocale: the C locale, which knows only ASCII.
  const fs::path log = scratch_.path() / "out.log";
  const fs::path config = scratch_.path() / "log.properties";
  putFile(config, propertiesWritingTo(log, ""));
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  qzLogger* logger = qzlogGetLogger("QZTEST.Utf8");
  qzlogWrite(logger, 5, "src/qzbstartup", 7, "home '%s'", "/tmp/h\xC3\xB6m\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(takeFile(log),
            "ERROR|QZTEST.Utf8|src/qzbstartup|7|home '/tmp/h\xC3\xB6m\xC3\xA9 \xE2\x82\xAC'\n");
}

TEST_F(LogTest, XmlFileIsReadAsXml) {
  const fs::path log = scratch_.path() / "out.log";
  const fs::path config = scratch_.path() / "log.XML";
  putFile(config,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
          "  <appender name=\"file\" class=\"org.apache.log4j.FileAppender\">\n"
          "    <param name=\"File\" value=\"" +
              log.string() +
              "\"/>\n"
              "    <param name=\"Append\" value=\"false\"/>\n"
              "    <layout class=\"org.apache.log4j.PatternLayout\">\n"
              "      <param name=\"ConversionPattern\" value=\"%p|%c|%m%n\"/>\n"
              "    </layout>\n"
              "  </appender>\n"
              "  <logger name=\"QZTEST.Xml\"><level value=\"INFO\"/></logger>\n"
              "  <root><priority value=\"ERROR\"/><appender-ref ref=\"file\"/></root>\n"
              "</log4j:configuration>\n");
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  qzLogger* logger = qzlogGetLogger("QZTEST.Xml");
  EXPECT_EQ(qzlogGetLevel(logger), 3);
  qzlogWrite(logger, 2, "src/x", 1, "dropped");
  qzlogWrite(logger, 3, "src/x", 2, "Effective options:");
  EXPECT_EQ(takeFile(log), "INFO|QZTEST.Xml|Effective options:\n");
}

TEST_F(LogTest, UnreadableConfigurationFailsAndChangesNothing) {
  qzLogger* logger = qzlogGetLogger("QZTEST.Unreadable");
  qzlogSetLevel(logger, 3);
  EXPECT_NE(qzlogConfigure((scratch_.path() / "absent.properties").c_str()), 0);
  EXPECT_NE(qzlogConfigure(scratch_.path().c_str()), 0);
  EXPECT_EQ(qzlogGetLevel(logger), 3);
  qzlogSetLevel(logger, 0);
}

TEST_F(LogTest, QuietDefaultWritesOnlyWarningsAndErrorsToStandardError) {
  qzLogger* logger = qzlogGetLogger("QZTEST.Quiet");
  // The logger itself lets levels 2 and 3 through, so their absence below shows that the default
  // configuration filters by level on its own.
  qzlogSetLevel(logger, 1);
  ::testing::internal::CaptureStderr();
  qzlogWrite(logger, 2, "src/x", 1, "detail %d", 1);
  qzlogWrite(logger, 3, "src/x", 1, "information");
  qzlogWrite(logger, 4, "src/x", 1, "Expected file '%s' does not exist", "etc/app.cfg");
  qzlogWrite(logger, 5, "src/x", 1, "failure");
  const std::string written = ::testing::internal::GetCapturedStderr();
  qzlogSetLevel(logger, 0);
  EXPECT_EQ(written.find("detail"), std::string::npos) << written;
  EXPECT_EQ(written.find("information"), std::string::npos) << written;
  // The level is padded to five characters, hence two spaces after WARN and one after ERROR.
  EXPECT_NE(written.find("WARN  QZTEST.Quiet - Expected file 'etc/app.cfg' does not exist\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("ERROR QZTEST.Quiet - failure\n"), std::string::npos) << written;
}

TEST_F(LogTest, NothingIsFormattedBelowTheThreshold) {
  qzLogger* logger = qzlogGetLogger("QZTEST.Skip");
  qzlogSetLevel(logger, 5);
  // Formatting this argument would crash.
  qzlogWrite(logger, 4, "src/x", 1, "%s", reinterpret_cast<const char*>(1));
  // With message 1353 both arguments are strings, so the threshold has to be checked before the
  // message is put together.
  qzlogMessage(logger, 4, "src/x", 1, 1353, reinterpret_cast<const char*>(1), "x");
  qzlogSetLevel(logger, 0);
}

TEST_F(LogThreads, LogWithoutLosingLines) {
  const fs::path log = scratch_.path() / "out.log";
  const fs::path config = scratch_.path() / "log.properties";
  putFile(config, propertiesWritingTo(log, "log4j.logger.QZTEST.Threads=INFO\n"));
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      qzLogger* logger = qzlogGetLogger("QZTEST.Threads");
      for (int i = 0; i < 100; ++i) qzlogWrite(logger, 3, "src/x", t, "line %d", i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string written = takeFile(log);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 400);
}

// The statement runs in a fresh process (the test binary started again for this test), so
// that it makes the first use of logging there.
TEST(LogStartTest, ConfigurationInTheWorkingDirectoryIsNeverRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScratchDirectory scratch;
  const fs::path& directory = scratch.path();
  const fs::path log = directory / "found.log";
  for (const char* name : {"log4cxx.properties", "log4j.properties", "other.properties"}) {
    putFile(directory / name, propertiesWritingTo(log, "log4j.rootLogger=TRACE, file\n"));
  }
  EXPECT_EXIT(
      {
        setenv("LOG4CXX_CONFIGURATION", (directory / "other.properties").c_str(), 1);
        fs::current_path(directory);
        qzLogger* logger = qzlogGetLogger("QZ.Base");
        qzlogWrite(logger, 5, "src/x", 1, "to standard error");
        qzlogInitialize();
        qzlogWrite(logger, 5, "src/x", 1, "to standard error");
        const bool quiet = !fs::exists(log) && qzlogGetLevel(logger) == 4;
        fs::current_path("/");
        fs::remove_all(directory);
        std::exit(quiet ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "to standard error");
}

}  // namespace
