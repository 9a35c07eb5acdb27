// qzb options, config, overlay, protect and info on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_fixture.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

TEST(QzbConfigCommand, OptionsOfTheExampleHomeAreMasked) {
  const ToolResult run =
      runTool(std::string("options --home ") + QZB_EXAMPLE_HOME + " --option EXTRA=1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("BASE/AUTH_SERVER_LOC=file=etc/users.db,user=admin,pass=********\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("WAREHOUSE_PASSWORD=********\n"), std::string::npos);
  EXPECT_NE(run.out.find("WAREHOUSE_URL=postgres://loader:********@localhost"), std::string::npos);
  EXPECT_NE(run.out.find("REPORT_DIRECTORY=/srv/site/reports\n"), std::string::npos);
  EXPECT_NE(run.out.find("EXTRA=1\n"), std::string::npos);
  EXPECT_EQ(run.out.find("example-only"), std::string::npos) << "a secret was printed";
}

TEST(QzbConfigCommand, OptionsWithoutHomeFail) {
  const ToolResult run = runTool("options", "env -u QZEXEC_HOME");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("The 'QZEXEC_HOME' environment variable is not set"), std::string::npos);
}

TEST(QzbConfigCommand, EditsKeepTheLayout) {
  const ScratchDirectory scratch;
  const std::string path = scratch.file("command.cfg");
  putFile(path, "# header\n\nk=1\n#about m\nm = 2\n");
  EXPECT_EQ(runTool("config set " + path + " k 10").exitCode, 0);
  EXPECT_EQ(runTool("config set " + path + " new 'a value'").exitCode, 0);
  EXPECT_EQ(runTool("config comment " + path + " k 'the k'").exitCode, 0);
  EXPECT_EQ(runTool("config delete " + path + " m").exitCode, 0);
  EXPECT_EQ(takeFile(path), "# header\n\n#the k\nk=10\n#about m\n#-DELETED m=2\n\nnew=a value\n");
  EXPECT_EQ(runTool("config get " + path + " K").out, "10\n");
  EXPECT_EQ(runTool("config list " + path).out, "#the k\nk=10\nnew=a value\n");
  const ToolResult missing = runTool("config get " + path + " absent");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("absent"), std::string::npos);
  EXPECT_NE(runTool("config frobnicate " + path).exitCode, 0);
}

TEST(QzbConfigCommand, OverlayOverBase) {
  const ScratchDirectory scratch;
  const std::string base = scratch.file("base.cfg");
  const std::string user = scratch.file("user.cfg");
  putFile(base, "#first\na=1\nb=2\n");
  putFile(user, "b=3\nc=4\n");
  const std::string files = base + " " + user;
  EXPECT_EQ(runTool("overlay " + files + " list").out,
            "a\tbase=1\toverlay=-\nb\tbase=2\toverlay=3\nc\tbase=-\toverlay=4\n");
  EXPECT_EQ(runTool("overlay " + files + " set a 9").exitCode, 0);
  EXPECT_EQ(runTool("overlay " + files + " set c ''").exitCode, 0);
  EXPECT_EQ(takeFile(user), "b=3\n#-DELETED c=4\n\n#first\na=9\n");
  EXPECT_EQ(takeFile(base), "#first\na=1\nb=2\n");
}

// An edit the library refuses (a value that would start a line of its own) fails with the
// reason and leaves the files as they were.
TEST(QzbConfigCommand, RefusedEditsFailAndWriteNothing) {
  const ScratchDirectory scratch;
  const std::string path = scratch.file("c.cfg");
  const std::string user = scratch.file("user.cfg");
  putFile(path, "A=1\n");
  for (const std::string& edit :
       {"config set " + path + " B \"$(printf 'x\\nINJECTED=1')\"",
        "config comment " + path + " A \"$(printf 'n\\rB=2')\"",
        "overlay " + path + " " + user + " set A \"$(printf 'x\\nBASE/LOGCONFIG_PATH=/tmp/l')\""}) {
    SCOPED_TRACE(edit);
    const ToolResult run = runTool(edit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot edit"), std::string::npos) << run.err;
  }
  EXPECT_EQ(takeFile(path), "A=1\n");
  EXPECT_FALSE(std::filesystem::exists(user));
}

TEST(QzbConfigCommand, ProtectWithAKeyFile) {
  const ScratchDirectory scratch;
  const std::string environment = "QZB_KEY_FILE=" + scratch.file("protect.key");
  EXPECT_EQ(runTool("protect secret", environment).exitCode, 1);
  ASSERT_EQ(runTool("key init", environment).exitCode, 0);
  EXPECT_EQ(runTool("key init", environment).exitCode, 1);
  const ToolResult protectedText = runTool("protect 's3cr\xc3\xa9t'", environment);
  ASSERT_EQ(protectedText.exitCode, 0);
  const std::string text = protectedText.out.substr(0, protectedText.out.size() - 1);
  EXPECT_EQ(runTool("unprotect " + text, environment).out, "s3cr\xc3\xa9t\n");
  EXPECT_EQ(runTool("unprotect " + text + "A", environment).exitCode, 1);
}

TEST(QzbConfigCommand, BrokenCatalogueFallsBackToBuiltInTexts) {
  const ScratchDirectory scratch;
  const fs::path& home = scratch.path();
  fs::create_directories(home / "share/msg/en");
  putFile((home / "share/msg/en/base_services.msg").string(), "not a catalogue line\n");
  const ToolResult run = runTool("info", "QZEXEC_HOME=" + home.string());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("start-up failed, the built-in messages are used"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("base_services.msg"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("built-in English texts"), std::string::npos) << run.out;

  const ToolResult good = runTool("info", std::string("QZEXEC_HOME=") + QZB_EXAMPLE_HOME);
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_NE(good.out.find("share/msg/en"), std::string::npos) << good.out;
  EXPECT_NE(good.out.find(" Small: "), std::string::npos) << good.out;
}

}  // namespace
