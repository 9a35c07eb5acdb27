// Start-up end to end on a product home made for each test: precedence of the sources,
// derived defaults, the catalogue, logging, date settings and the dependency module.
#include "qzbase/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "library_fixture.h"
#include "platform/log/qzlog.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "qzbase/date.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class StartupTest : public LibraryTest {
 protected:
  void SetUp() override {
    home_ = scratch_.path();
    fs::create_directories(home_ / "etc/macros");
    fs::create_directories(home_ / "share/msg");
    for (const char* name :
         {"QZEXEC_HOME", "ZORVANTE_ERROR_LOCATION", "ZORVANTE_ERROR_LOCALE", "ZORVANTE_ERROR_LEVEL",
          "TEMP", "QZB_TEST_OPTION", "QZB_TEST_DEPS_CALLS"}) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved_[name] = value;
      np_env_set(name, nullptr);
    }
    np_env_set("QZEXEC_HOME", home_.c_str());
    LibraryTest::SetUp();
    plugins(QZB_BIN_DIR);
  }
  void TearDown() override {
    LibraryTest::TearDown();
    for (const char* name :
         {"QZEXEC_HOME", "ZORVANTE_ERROR_LOCATION", "ZORVANTE_ERROR_LOCALE", "ZORVANTE_ERROR_LEVEL",
          "TEMP", "QZB_TEST_OPTION", "QZB_TEST_DEPS_CALLS"}) {
      const auto found = saved_.find(name);
      np_env_set(name, found == saved_.end() ? nullptr : found->second.c_str());
    }
  }
  void plugins(const std::string& directory) {
    int status = -1;
    qzbStartupAddOption("BASE/PLUGIN_PATH", directory.c_str(), &status);
  }
  int start() {
    error_ = nullptr;
    return qzbStartup(&error_, 0);
  }
  static std::string option(const char* key) {
    QzbString value;
    if (!qzbGetConfigOptions(QzbString())->getOption(borrowed(key), &value)) return "<absent>";
    return textOf(value);
  }

  ScratchDirectory scratch_;
  fs::path home_;
  const char* error_ = nullptr;
  std::map<std::string, std::string> saved_;
};

TEST_F(StartupTest, SourcesInPrecedenceOrder) {
  const fs::path user = home_ / "user";
  // Each source sets its own key and every later one overrides "winner".
  putFile(home_ / "etc/app.cfg", "winner=etc app\netc_app=1\nQZB_TEST_OPTION=file\n");
  putFile(user / "app.cfg", "winner=user app\nuser_app=1\n");
  putFile(home_ / "etc/extra.cfg", "winner=etc extra\netc_extra=1\n");
  putFile(user / "extra.cfg", "winner=user extra\nuser_extra=1\n");
  putFile(home_ / "etc/macros/one.cfg", "winner=macros\nmacros=1\n");
  putFile(user / "macros/two.CFG", "winner=user macros\nuser_macros=1\n");
  putFile(home_ / "etc/macros.cfg", "winner=macros.cfg\nmacros_cfg=1\n");
  putFile(user / "macros.cfg", "winner=user macros.cfg\nuser_macros_cfg=1\n");
  qzbStartupSetUserPath(user.c_str());
  int status = -1;
  qzbStartupAddConfigFile("extra.cfg", &status);
  EXPECT_EQ(status, 0);
  np_env_set("QZB_TEST_OPTION", "environment");
  ASSERT_EQ(start(), 0) << error_;

  EXPECT_EQ(option("winner"), "user macros.cfg");
  for (const char* key : {"etc_app", "user_app", "etc_extra", "user_extra", "macros", "user_macros",
                          "macros_cfg", "user_macros_cfg"}) {
    EXPECT_EQ(option(key), "1") << key;
  }
  EXPECT_EQ(option("QZB_TEST_OPTION"), "environment");

  // A command option overrides the environment and every file.
  qzbStartupAddOption("qzb_test_option", "command", &status);
  qzbStartupAddOption("winner", "command", &status);
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("QZB_TEST_OPTION"), "command");
  EXPECT_EQ(option("winner"), "command");
  EXPECT_EQ(option("QZEXEC_HOME"), home_.string());
  EXPECT_EQ(option("BASE/REPOS_USER_PATH"), (user / "repositories").string());
  EXPECT_EQ(option("BASE/REPOS_SYS_PATH"), (home_ / "etc/repositories").string());
}

TEST_F(StartupTest, MacrosPathMovesOnlyFromFiles) {
  putFile(home_ / "elsewhere/m.cfg", "moved=1\n");
  putFile(home_ / "etc/app.cfg", "BASE/MACROS_PATH=" + (home_ / "elsewhere").string() + "\n");
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("moved"), "1");
}

TEST_F(StartupTest, AbsoluteRegisteredFileIsReadWhereItIs) {
  const fs::path outside = scratch_.path() / "outside/abs.cfg";
  putFile(outside, "absolute=1\n");
  int status = -1;
  ASSERT_EQ(qzbStartupAddConfigFile(outside.c_str(), &status), 0);
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("absolute"), "1");
}

// A logging configuration in either format that appends "LEVEL|message" lines to `log`.
std::string loggingProperties(const fs::path& log) {
  return fileLogging(log.string(), "%p|%m%n", "log4j.rootLogger=INFO, file\n");
}
std::string loggingXml(const fs::path& log) {
  return "<?xml version=\"1.0\"?>\n"
         "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
         "  <appender name=\"file\" class=\"org.apache.log4j.FileAppender\">\n"
         "    <param name=\"File\" value=\"" +
         log.string() +
         "\"/>\n"
         "    <layout class=\"org.apache.log4j.PatternLayout\">\n"
         "      <param name=\"ConversionPattern\" value=\"%p|%m%n\"/>\n"
         "    </layout>\n"
         "  </appender>\n"
         "  <root><priority value=\"INFO\"/><appender-ref ref=\"file\"/></root>\n"
         "</log4j:configuration>\n";
}

TEST_F(StartupTest, UnreadableOptionFilesAreLoggedWithTheirReason) {
  const fs::path log = home_ / "start.log";
  const fs::path logging = home_ / "log.properties";
  putFile(logging, loggingProperties(log));
  ASSERT_EQ(qzlogConfigure(logging.c_str()), 0);
  fs::create_directories(home_ / "etc/app.cfg");  // there, but no file
  putFile(home_ / "etc/bad.cfg", "good=1\nbad=\xff\n");
  putFile(home_ / "etc/macros/bad.cfg", "x=1\n\xc3\n");
  int status = -1;
  ASSERT_EQ(qzbStartupAddConfigFile("bad.cfg", &status), 0);
  ASSERT_EQ(qzbStartupAddConfigFile("missing.cfg", &status), 0);
  ASSERT_EQ(start(), 0) << error_;
  const std::string text = takeFile(log.string());
  SCOPED_TRACE(text);
  EXPECT_EQ(text.find("Expected file '" + (home_ / "etc/app.cfg").string()), std::string::npos);
  EXPECT_NE(text.find("Configuration file '" + (home_ / "etc/app.cfg").string() + "' was not read"),
            std::string::npos);
  for (const char* bad : {"etc/bad.cfg", "etc/macros/bad.cfg"}) {
    const std::size_t at = text.find((home_ / bad).string() + "'");
    ASSERT_NE(at, std::string::npos) << bad;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find("not valid in its character encoding. (line 2)"), std::string::npos)
        << line;
  }
  EXPECT_NE(
      text.find("Expected file '" + (home_ / "etc/missing.cfg").string() + "' does not exist"),
      std::string::npos);
}

TEST_F(StartupTest, ValidLoggingConfigurationsAreUsed) {
  const struct {
    const char* name;
    std::string (*content)(const fs::path&);
  } formats[] = {{"log.properties", loggingProperties}, {"log.xml", loggingXml}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const fs::path log = home_ / (std::string(format.name) + ".out");
    putFile(home_ / format.name, format.content(log));
    int status = -1;
    qzbStartupAddOption("BASE/LOGCONFIG_PATH", (home_ / format.name).c_str(), &status);
    ASSERT_EQ(start(), 0) << error_;
    qzlogWrite(qzlogGetLogger("QZ.Base"), QZLOG_WARN, "src/test", 1, "after start-up");
    EXPECT_NE(takeFile(log.string()).find("WARN|after start-up"), std::string::npos);
  }
  qzlogConfigure(nullptr);
}

TEST_F(StartupTest, RegistrationsAndUserPath) {
  int status = -1;
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(qzbStartupAddConfigFile(name, &status), 0);
    EXPECT_EQ(status, 0);
  }
  QzbConfigOptions* files = qzbGetConfigOptions(borrowed(".@=Files=@."));
  QzbString key;
  QzbString value;
  ASSERT_TRUE(files->getOptionAt(0, &key, &value));
  EXPECT_STREQ(key.asCstr(), "FileCount");
  EXPECT_STREQ(value.asCstr(), "3");
  ASSERT_TRUE(files->getOptionAt(3, &key, &value));
  EXPECT_STREQ(key.asCstr(), "FilePrefix_0003");
  EXPECT_STREQ(value.asCstr(), "c");

  qzbClearConfigOptions(borrowed(".@=CommandArgs=@."));
  qzbStartupAddOption("X", "1", &status);
  qzbStartupAddOption("x", "2", &status);
  QzbConfigOptions* arguments = qzbGetConfigOptions(borrowed(".@=CommandArgs=@."));
  ASSERT_TRUE(arguments->getOptionAt(0, &key, &value));
  EXPECT_STREQ(key.asCstr(), "X");
  EXPECT_STREQ(value.asCstr(), "2");

  const std::string longPath(300, 'p');
  qzbStartupSetUserPath(longPath.c_str());
  EXPECT_EQ(std::string(qzbStartupGetUserPath()), longPath.substr(0, 259));
}

TEST_F(StartupTest, DerivedDefaults) {
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("BASE/MACROS_PATH"), (home_ / "etc/macros").string());
  EXPECT_EQ(option("BASE/MESSAGE_PATH"), (home_ / "share/msg").string());
  EXPECT_EQ(option("BASE/EXE_PATH"), "/opt/qz/bin");
  EXPECT_EQ(option("BASE/LIBRARY_PATH"), "/opt/qz/lib");
  EXPECT_EQ(option("BASE/TEMP"), "(null)");
  EXPECT_EQ(option("TEMP"), "(null)");
  EXPECT_EQ(std::string(std::getenv("ZORVANTE_ERROR_LOCATION")), (home_ / "share/msg").string());
  EXPECT_FALSE(qzbDateTimeBaseGmt());
}

TEST_F(StartupTest, LibraryPathFromTheExecutablePath) {
  const struct {
    const char* executable;
    const char* library;
  } cases[] = {
      {"/prod/bin/", "/prod/lib"},
      {"/prod/BIN", "/prod/lib"},
      {"/prod/tools", "/prod/tools/lib"},
      {"/bin", "/bin/lib"},
      {"/opt/prod/bin//", "/opt/prod/lib"},
      // A backslash is part of a name: no "bin" directory here.
      {"/opt/x\\bin", "/opt/x\\bin/lib"},
      {"D:\\prod\\bin\\", "D:\\prod\\bin\\/lib"},
  };
  for (const auto& c : cases) {
    int status = -1;
    qzbClearConfigOptions(QzbString());
    qzbStartupAddOption("BASE/EXE_PATH", c.executable, &status);
    ASSERT_EQ(start(), 0) << error_;
    EXPECT_EQ(option("BASE/LIBRARY_PATH"), c.library) << c.executable;
  }
}

TEST_F(StartupTest, DateSettings) {
  int status = -1;
  qzbStartupAddOption("BASE/TIME_BASE", "gmt", &status);
  qzbStartupAddOption("BASE/DATE_FORMAT", "iso8601", &status);
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_TRUE(qzbDateTimeBaseGmt());
  EXPECT_TRUE(qzbDateIsoFormat());
  qzbStartupAddOption("BASE/TIME_BASE", "local", &status);
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_FALSE(qzbDateTimeBaseGmt());
  qzbDateSetIsoFormat(false);
}

TEST_F(StartupTest, TemporaryDirectoryFromTemp) {
  np_env_set("TEMP", "/var/tmp/qz");
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("BASE/TEMP"), "/var/tmp/qz");
  EXPECT_EQ(option("TEMP"), "/var/tmp/qz");
}

TEST_F(StartupTest, Failures) {
  const fs::path emptyLog = home_ / "empty.properties";
  putFile(emptyLog, "");
  const fs::path badLog = home_ / "bad.xml";
  putFile(badLog, "<not xml");
  const std::string modules = QZB_TEST_MODULES_DIR;
  const struct {
    const char* name;
    const char* key;
    std::string value;
    const char* error;
  } cases[] = {
      {"missing logging file", "BASE/LOGCONFIG_PATH", (home_ / "none").string(),
       "Specified logging configuration file does not exist."},
      {"empty logging file", "BASE/LOGCONFIG_PATH", emptyLog.string(),
       "Specified logging configuration file does not exist."},
      {"module without end entry", "BASE/PLUGIN_PATH", modules + "/no_shutdown",
       "Failed to find dependency startup/shutdown functions"},
      {"module whose start fails", "BASE/PLUGIN_PATH", modules + "/failing_start",
       "Dependency startup failed"},
  };
  for (const auto& c : cases) {
    qzbClearConfigOptions(QzbString());
    qzbClearConfigOptions(borrowed(".@=CommandArgs=@."));
    plugins(QZB_BIN_DIR);
    int status = -1;
    qzbStartupAddOption(c.key, c.value.c_str(), &status);
    EXPECT_EQ(start(), 1) << c.name;
    EXPECT_STREQ(error_, c.error) << c.name;
  }
  int status = -1;
  qzbStartupAddOption("BASE/PLUGIN_PATH", (home_ / "no-modules").c_str(), &status);
  EXPECT_EQ(start(), 1);
  EXPECT_NE(std::string(error_).find("libqzbdeps31.so"), std::string::npos) << error_;
}

TEST_F(StartupTest, WithoutHome) {
  np_env_set("QZEXEC_HOME", nullptr);
  putFile(home_ / "etc/app.cfg", "read=1\n");
  EXPECT_EQ(start(), 1);
  EXPECT_STREQ(error_, "The 'QZEXEC_HOME' environment variable is not set");
  EXPECT_EQ(option("read"), "<absent>");

  const std::string longHome = "/" + std::string(259, 'h');
  np_env_set("QZEXEC_HOME", longHome.c_str());
  EXPECT_EQ(start(), 1);
  EXPECT_STREQ(error_, "The 'QZEXEC_HOME' environment variable is longer than 259 bytes");
}

TEST_F(StartupTest, DependencyModuleStartsAndEnds) {
  plugins(std::string(QZB_TEST_MODULES_DIR) + "/counting");
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_STREQ(std::getenv("QZB_TEST_DEPS_CALLS"), "start;");
  qzbShutdown();
  EXPECT_STREQ(std::getenv("QZB_TEST_DEPS_CALLS"), "start;end;");
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0);
}

TEST_F(StartupTest, NotInitialised) {
  qzbShutdown();
  const char* error = nullptr;
  EXPECT_EQ(qzbStartup(&error, 0), 1);
  EXPECT_NE(error, nullptr);
  ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0);
}

class StartupCatalogueTest : public StartupTest {};

TEST_F(StartupCatalogueTest, ExplicitLocationWins) {
  // Set before initialisation: the option follows the variable.
  qzbShutdown();
  np_env_set("ZORVANTE_ERROR_LOCATION", QZB_SOURCE_MSG_DIR);
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0);
  plugins(QZB_BIN_DIR);
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(option("BASE/MESSAGE_PATH"), QZB_SOURCE_MSG_DIR);
  EXPECT_STREQ(std::getenv("ZORVANTE_ERROR_LOCATION"), QZB_SOURCE_MSG_DIR);
}

TEST_F(StartupCatalogueTest, BrokenCatalogueDirectoryFails) {
  putFile(home_ / "share/msg/en/base_services.msg", "this is not a catalogue line\n");
  EXPECT_EQ(start(), 1);
  EXPECT_NE(std::string(error_).find("base_services.msg"), std::string::npos) << error_;
}

}  // namespace
