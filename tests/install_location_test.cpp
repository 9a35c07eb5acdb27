// Start-up of an installed library: when the plug-in path has no dependency module and the
// product home has no catalogue, the module and the catalogue installed with the library
// are used, found from where the library lies (here a library file that the system-call
// table pretends this code is in).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "library_fixture.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "qzbase/messages.h"
#include "qzbase/startup.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kVariables[] = {"QZEXEC_HOME", "ZORVANTE_ERROR_LOCATION", "ZORVANTE_ERROR_LOCALE",
                                  "ZORVANTE_ERROR_LEVEL", "QZB_TEST_DEPS_CALLS"};

// The library file that this code claims to be in; empty: its place is unknown.
std::string pretendedLibrary;

int pretendedDladdr(const void*, Dl_info* info) {
  if (pretendedLibrary.empty()) return 0;
  info->dli_fname = pretendedLibrary.c_str();
  return 1;
}

class InstalledFilesTest : public LibraryTest {
 protected:
  void SetUp() override {
    home_ = scratch_.path() / "home";
    fs::create_directories(home_ / "etc");
    putFile((home_ / "etc/app.cfg").string(), "");
    fs::create_directories(scratch_.path() / "plugins");
    for (const char* name : kVariables) np_env_set(name, nullptr);
    np_env_set("QZEXEC_HOME", home_.c_str());
    // An installed tree: lib/libqzbase.so.0 with its module and catalogue where the build
    // installs them (relative to the library's folder).
    const fs::path library = scratch_.path() / "prefix/lib/libqzbase.so.0";
    module_ = library.parent_path() / QZB_INSTALLED_MODULE_DIR / "libqzbdeps31.so";
    catalogue_ = library.parent_path() / QZB_INSTALLED_CATALOGUE_DIR;
    fs::create_directories(module_.parent_path());
    fs::copy_file(QZB_TEST_MODULES_DIR "/counting/libqzbdeps31.so", module_);
    fs::create_directories(catalogue_);
    fs::copy(QZB_SOURCE_MSG_DIR "/en", catalogue_ / "en");
    pretendedLibrary = library.string();
    np_os().dladdr = pretendedDladdr;
    LibraryTest::SetUp();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    for (const char* name : kVariables) np_env_set(name, nullptr);
  }
  static void option(const char* key, const std::string& value) {
    int status = -1;
    qzbStartupAddOption(key, value.c_str(), &status);
  }
  int start() {
    error_ = nullptr;
    return qzbStartup(&error_, 0);
  }
  static std::string calls() {
    const char* value = std::getenv("QZB_TEST_DEPS_CALLS");
    return value != nullptr ? value : "";
  }
  static std::string catalogueInUse() { return qzbMessageCatalogueInUse().asCstr(); }

  SystemCallsRestored restored_;
  ScratchDirectory scratch_;
  fs::path home_;
  fs::path module_;
  fs::path catalogue_;
  const char* error_ = nullptr;
};

TEST_F(InstalledFilesTest, ModuleAndCatalogueBesideTheLibrary) {
  option("BASE/PLUGIN_PATH", (scratch_.path() / "plugins").string());
  ASSERT_EQ(start(), 0) << error_;
  EXPECT_EQ(calls(), "start;");
  EXPECT_TRUE(fs::equivalent(catalogueInUse(), catalogue_ / "en")) << catalogueInUse();
  QzbString messagePath;
  qzbGetConfigOptions(QzbString())->getOption(QzbString("BASE/MESSAGE_PATH", true), &messagePath);
  EXPECT_TRUE(fs::equivalent(messagePath.asCstr(), catalogue_)) << messagePath.asCstr();
}

TEST_F(InstalledFilesTest, PluginPathAndHomeComeFirst) {
  option("BASE/PLUGIN_PATH", QZB_TEST_MODULES_DIR "/failing_start");
  fs::create_directories(home_ / "share/msg/en");
  ASSERT_NE(start(), 0);
  EXPECT_STREQ(error_, "Dependency startup failed");
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(catalogueInUse(), (home_ / "share/msg/en").string());
}

TEST_F(InstalledFilesTest, WithoutAnInstallationTheHomeAndPluginPathAreNamed) {
  pretendedLibrary.clear();
  option("BASE/PLUGIN_PATH", (scratch_.path() / "plugins").string());
  ASSERT_NE(start(), 0);
  EXPECT_NE(std::string(error_).find((home_ / "share/msg").string()), std::string::npos) << error_;

  fs::create_directories(home_ / "share/msg");
  ASSERT_NE(start(), 0);
  EXPECT_NE(std::string(error_).find((scratch_.path() / "plugins/libqzbdeps31.so").string()),
            std::string::npos)
      << error_;
  EXPECT_EQ(calls(), "");
}

}  // namespace
