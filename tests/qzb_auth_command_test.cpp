// qzb auth: adding users and credentials, listing and logging in, with passwords read
// from standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_fixture.h"
#include "json_read.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

class QzbAuthCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_.path() / "etc");
    fs::create_directories(home_.path() / "share");
    fs::create_symlink(QZB_SOURCE_MSG_DIR, home_.path() / "share" / "msg");
    putFile(home_.file("etc/app.cfg"), "BASE/AUTH_SERVER_LOC=file=etc/users.db\n");
    const ToolResult key = runTool("key init", environment());
    ASSERT_EQ(key.exitCode, 0) << key.err;
  }
  std::string environment() const {
    return "QZB_KEY_FILE=" + home_.file("protect.key") + " QZEXEC_HOME=" + home_.path().string();
  }
  // `qzb auth ARGUMENTS` with `input` on standard input.
  ToolResult auth(const std::string& arguments, const std::string& input) const {
    return runTool("auth " + arguments, "printf '" + input + "' | " + environment());
  }

  ScratchDirectory home_;
};

TEST_F(QzbAuthCommand, AddListAndLogIn) {
  ToolResult run = auth("add-user alice --domain CORP", "first pass\\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "added user 'alice'\n");
  run = auth("add-user bob", "bob-pass");  // a last line without a line end
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = auth("set-credential alice HR a.smith", "hr-secret\\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "stored the credentials of user 'alice' for the domain 'HR'\n");

  const std::string store = home_.file("etc/users.db");
  struct stat status {};
  ASSERT_EQ(stat(store.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string text = takeFile(store);
  for (const char* secret : {"first pass", "bob-pass", "hr-secret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " stored in the clear";
  }

  run = auth("list", "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "user\talice\tCORP\talice@CORP\n"
            "credential\talice\tHR\ta.smith\n"
            "user\tbob\tlocal\tbob@local\n");
  run = auth("list --json", "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(pythonReads(run.out, "d"),
            R"([{"credentials": [{"domain": "HR", "domain_user": "a.smith"}], "domain": "CORP", )"
            R"("name": "alice", "resolved_name": "alice@CORP"}, {"credentials": [], "domain": )"
            R"("local", "name": "bob", "resolved_name": "bob@local"}])");

  run = auth("login alice", "first pass\\r\\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("name\talice\ndomain\tCORP\nresolved\talice@CORP\nauthenticated\t"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("connected\tyes\n"), std::string::npos);

  run = auth("add-user alice", "second\\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "updated the password of user 'alice'\n");
  EXPECT_EQ(auth("login alice", "first pass\\n").exitCode, 1);
  EXPECT_EQ(auth("login alice", "second\\n").exitCode, 0);
}

TEST_F(QzbAuthCommand, Failures) {
  ASSERT_EQ(auth("add-user alice", "right\\n").exitCode, 0);
  const struct {
    std::string arguments;
    std::string input;
    std::string error;
  } cases[] = {
      {"login alice", "wrong\\n",
       "qzb auth login: Failed to authenticate user 'alice' (The password of user 'alice' is not "
       "correct.).\n"},
      {"login carol", "right\\n",
       "qzb auth login: Failed to authenticate user 'carol' (There is no user 'carol' in the "
       "credential store '" +
           home_.file("etc/users.db") + "'.).\n"},
      {"login alice", "", "qzb auth login: no password was given (end of input)\n"},
      {"add-user dave", "\\n", "qzb auth add-user: the password must not be empty\n"},
      {"set-credential carol HR c", "x\\n",
       "qzb auth set-credential: There is no user 'carol' in the credential store '" +
           home_.file("etc/users.db") + "'.\n"},
  };
  for (const auto& c : cases) {
    const ToolResult run = auth(c.arguments, c.input);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // A password is never taken from the command line.
  const ToolResult extra = auth("add-user erin secret", "x\\n");
  EXPECT_NE(extra.exitCode, 0);
  EXPECT_EQ(takeFile(home_.file("etc/users.db")).find("erin"), std::string::npos);
}

TEST_F(QzbAuthCommand, AStoreOthersMayReadIsRefused) {
  ASSERT_EQ(auth("add-user alice", "right\\n").exitCode, 0);
  ASSERT_EQ(chmod(home_.file("etc/users.db").c_str(), 0644), 0);
  const ToolResult run = auth("login alice", "right\\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("may be read or written by others (mode 0644); it must have mode 0600"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(auth("list", "").exitCode, 1);
}

TEST_F(QzbAuthCommand, WithoutALocationNothingIsWritten) {
  putFile(home_.file("etc/app.cfg"), "OTHER=1\n");
  const ToolResult run = auth("add-user alice", "right\\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("No authentication server is configured: set BASE/AUTH_SERVER_LOC to "
                         "file=PATH of a credential store."),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(home_.file("etc/users.db")));
}

}  // namespace
