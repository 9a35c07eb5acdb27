// Reading a secret line: from a pipe as it comes, and from a terminal with echo off for
// exactly as long as the line is typed.
#include "platform/sys/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_fixture.h"
#include "platform/os/os.h"

namespace {

// A pipe whose read end holds `bytes`, closed for writing.
struct Input {
  int fds[2] = {-1, -1};
  explicit Input(const std::string& bytes) {
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
  }
  ~Input() { close(fds[0]); }
};

TEST(TerminalTest, LinesFromAPipe) {
  const struct {
    std::string input;
    int status;
    std::string line;
  } cases[] = {
      {"secret\nnext\n", 0, "secret"},
      {"win\r\n", 0, "win"},
      {"last line", 0, "last line"},
      {"\n", 0, ""},
      {"", ENODATA, ""},
      {"0123456789\n", EMSGSIZE, ""},
      {"012345678\n", 0, "012345678"},
  };
  for (const auto& c : cases) {
    const Input input(c.input);
    char buffer[10];
    EXPECT_EQ(np_term_read_secret(input.fds[0], "unused", buffer, sizeof buffer), c.status)
        << c.input;
    EXPECT_EQ(std::string(buffer), c.line);
  }
  // Nothing after the line is taken.
  const Input input("one\ntwo\n");
  char buffer[10];
  ASSERT_EQ(np_term_read_secret(input.fds[0], "", buffer, sizeof buffer), 0);
  ASSERT_EQ(np_term_read_secret(input.fds[0], "", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "two");
}

std::vector<tcflag_t> modesSet;
std::string prompts;

TEST(TerminalTest, EchoIsOffWhileATerminalLineIsTyped) {
  const SystemCallsRestored restore;
  modesSet.clear();
  prompts.clear();
  np_os().isatty = [](int) { return 1; };
  np_os().tcgetattr = [](int, struct termios* modes) {
    *modes = termios{};
    modes->c_lflag = ECHO | ICANON;
    return 0;
  };
  np_os().tcsetattr = [](int, int, const struct termios* modes) {
    modesSet.push_back(modes->c_lflag);
    return 0;
  };
  np_os().write = [](int fd, const void* data, size_t size) -> ssize_t {
    if (fd != 2) return np_os_system().write(fd, data, size);
    prompts.append(static_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
  };
  const Input input("typed\n");
  char buffer[16];
  ASSERT_EQ(np_term_read_secret(input.fds[0], "Password: ", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "typed");
  EXPECT_EQ(prompts, "Password: ");
  ASSERT_EQ(modesSet.size(), 2u);
  EXPECT_EQ(modesSet[0] & ECHO, 0u);
  EXPECT_NE(modesSet[0] & ECHONL, 0u);
  EXPECT_EQ(modesSet[1], static_cast<tcflag_t>(ECHO | ICANON));
}

int deliveredToTheProgram = 0;
int signalToRaise = 0;

TEST(TerminalTest, ASignalEndsThePromptWithTheTerminalPutBack) {
  const SystemCallsRestored restore;
  np_os().isatty = [](int) { return 1; };
  np_os().tcgetattr = [](int, struct termios* modes) {
    *modes = termios{};
    modes->c_lflag = ECHO | ICANON;
    return 0;
  };
  np_os().tcsetattr = [](int, int, const struct termios* modes) {
    modesSet.push_back(modes->c_lflag);
    return 0;
  };
  np_os().write = [](int, const void*, size_t size) { return static_cast<ssize_t>(size); };
  // The user presses the key of the signal while the line is typed.
  np_os().read = [](int, void*, size_t) -> ssize_t {
    raise(signalToRaise);
    errno = EINTR;
    return -1;
  };
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(number);
    modesSet.clear();
    deliveredToTheProgram = 0;
    signalToRaise = number;
    struct sigaction own {};
    own.sa_handler = [](int caught) { deliveredToTheProgram = caught; };
    struct sigaction before {};
    ASSERT_EQ(sigaction(number, &own, &before), 0);
    char buffer[16] = "stale";
    int ending = -1;
    EXPECT_EQ(np_term_read_secret(0, "Password: ", buffer, sizeof buffer, &ending), EINTR);
    EXPECT_EQ(ending, number);
    EXPECT_STREQ(buffer, "");
    ASSERT_EQ(modesSet.size(), 2u);
    EXPECT_EQ(modesSet[1], static_cast<tcflag_t>(ECHO | ICANON));
    // The program's own action is back, and the signal was not passed on to it.
    struct sigaction after {};
    ASSERT_EQ(sigaction(number, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
    EXPECT_EQ(deliveredToTheProgram, 0);
  }
}

}  // namespace
