// qzb auth: adding users and credentials, listing and logging in, with passwords read
// from standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
      // A refusal looks the same for a wrong password and an unknown user, and names no store.
      {"login alice", "wrong\\n",
       "qzb auth login: Failed to authenticate user 'alice' (The user name or password is not "
       "correct.).\n"},
      {"login carol", "right\\n",
       "qzb auth login: Failed to authenticate user 'carol' (The user name or password is not "
       "correct.).\n"},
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

// A pseudo-terminal whose other side is the controlling terminal of a qzb run in a new
// session, as when a user types at it.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_ = ptsname(master_);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return !slave_.empty(); }
  // Starts qzb with `arguments` and the environment's NAME=VALUE pairs.
  pid_t start(const std::vector<std::string>& arguments,
              const std::vector<std::pair<std::string, std::string>>& environment) {
    const pid_t child = fork();
    if (child != 0) return child;
    setsid();
    const int fd = open(slave_.c_str(), O_RDWR);  // the session's controlling terminal
    if (fd < 0) _exit(126);
    for (const int standard : {0, 1, 2}) dup2(fd, standard);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(QZB_QZB_TOOL)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(QZB_QZB_TOOL, argv.data());
    _exit(127);
  }
  // Reads what the program writes until `text` has come, or for at most ten seconds.
  bool waitFor(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // The terminal's local modes, as the program set them.
  tcflag_t localModes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes.c_lflag;
  }
  bool waitForEcho(bool on) const {
    for (int k = 0; k < 1000; ++k) {
      if (((localModes() & ECHO) != 0) == on) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1;
  std::string slave_;
  std::string seen_;
};

TEST_F(QzbAuthCommand, CtrlCAtAPasswordPromptPutsTheTerminalBack) {
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"QZB_KEY_FILE", home_.file("protect.key")}, {"QZEXEC_HOME", home_.path().string()}};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"auth", "login", "alice"},
        std::vector<std::string>{"auth", "add-user", "carol"}}) {
    SCOPED_TRACE(arguments[1]);
    Terminal terminal;
    ASSERT_TRUE(terminal.ready());
    const pid_t child = terminal.start(arguments, environment);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(terminal.waitFor("Password for "));
    ASSERT_TRUE(terminal.waitForEcho(false));
    terminal.type("half");
    terminal.type("\x03");  // Ctrl-C: the terminal sends SIGINT to the program
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(terminal.localModes() & ECHO, 0u);
  }
}

}  // namespace
