// qzb run and qzb mail on the command line, with the test binary as the program they run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_child.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

TEST(QzbRunCommand, PrintsTheOutputLogAndTheError) {
  const std::string child = shellQuoted(testChildPath());
  const ToolResult lines = runTool("run --capture --env QZB_TEST_CHILD=lines -- " + child);
  EXPECT_EQ(lines.out, "first line second line \n");
  EXPECT_EQ(lines.exitCode, 0);
  const ToolResult arguments =
      runTool("run --capture --env QZB_TEST_CHILD=args --env X=1 -- " + child + " 'a b' c");
  EXPECT_EQ(arguments.out, "<a b><c>\n");
  EXPECT_EQ(arguments.exitCode, 0);
  // The reason of a failure goes to standard error alone.
  const ToolResult aborted =
      runTool("run --capture --timeout 1 --env QZB_TEST_CHILD=sleep -- " + child);
  EXPECT_EQ(aborted.out, "");
  EXPECT_EQ(aborted.err, "qzb run: the time limit of 1 seconds was reached\n");
  const ToolResult missing = runTool("run -- /nonexistent/program");
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.rfind("qzb run: Failed to start the command: ", 0), 0u) << missing.err;
}

// The program reads /dev/null, never the caller's standard input.
TEST(QzbRunCommand, ProgramsInputIsEmpty) {
  const ToolResult result = runTool("run --capture -- /bin/cat", "echo hello |");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 0);
}

// qzb run exits with the program's status, as a shell or the timeout tool gives it.
TEST(QzbRunCommand, ExitsWithTheProgramsStatus) {
  const std::string child = shellQuoted(testChildPath());
  struct Case {
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"-- false", 1},
      {"-- sh -c 'exit 3'", 3},
      {"--env QZB_TEST_CHILD=exit -- " + child + " 0", 0},
      {"--env QZB_TEST_CHILD=abort -- " + child, 128 + 6},
      {"--timeout 1 --env QZB_TEST_CHILD=sleep -- " + child, 124},
      {"-- /nonexistent/program", 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(runTool("run " + c.arguments).exitCode, c.status);
  }
}

// True once the process has ended (a zombie has), waiting up to five seconds for it.
bool endsSoon(const std::string& pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t end = line.rfind(')');
    if (end != std::string::npos && line.compare(end, 3, ") Z") == 0) return true;
    std::system("sleep 0.05");
  }
  return false;
}

// A stop signal to qzb run, and the time limit, end every process that the program started,
// also one that left its process group.
TEST(QzbRunCommand, NothingOutlivesAStopSignalOrTheTimeLimit) {
  const std::string child = shellQuoted(testChildPath());
  const fs::path pidFile = scratchPath("qzb_run_stop_pid");
  struct Case {
    const char* name;
    std::string prefix;
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"SIGTERM to qzb run", "timeout --preserve-status -s TERM 1",
       "--timeout 30 --env QZB_TEST_CHILD=sleep", 128 + 15},
      {"SIGHUP to qzb run", "timeout --preserve-status -s HUP 1", "--env QZB_TEST_CHILD=escape",
       128 + 1},
      {"time limit", "", "--timeout 1 --env QZB_TEST_CHILD=escape", 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pidFile);
    // Standard output to /dev/null: a process left running would keep the tool's pipe open.
    const ToolResult result =
        runTool("run " + c.arguments + " --env QZB_TEST_PID_FILE=" + shellQuoted(pidFile.string()) +
                    " -- " + child + " >/dev/null",
                c.prefix);
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    std::string pid;
    std::ifstream(pidFile) >> pid;
    ASSERT_FALSE(pid.empty()) << "the sleeping process never started";
    const bool ended = endsSoon(pid);
    if (!ended) std::system(("kill -9 " + pid).c_str());
    EXPECT_TRUE(ended) << "process " << pid << " still runs";
  }
  fs::remove(pidFile);
}

TEST(QzbMailCommand, KeepsAndPrintsTheMessageFile) {
  const fs::path directory = scratchPath("qzb_mail_command_test");
  fs::remove_all(directory);
  fs::create_directories(directory);
  const fs::path record = directory / "record";
  const fs::path owned = directory / "owned";
  const std::string to = "a@b; touch " + owned.string();
  const std::string mailCommand = "QZB_TEST_CHILD=record " + shellQuoted(testChildPath()) + " " +
                                  shellQuoted(record.string()) + " %T";
  const ToolResult sent = runTool(
      "mail --to " + shellQuoted(to) + " --subject Hi --text hello --command " +
      shellQuoted(mailCommand) + " --tmpdir " + shellQuoted(directory.string()) + " --keep");
  EXPECT_EQ(sent.exitCode, 0);
  std::string path = sent.out;
  ASSERT_FALSE(path.empty());
  path.pop_back();  // the line end
  std::ifstream file(path, std::ios::binary);
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first, "To: " + to + "\r");
  std::ifstream recorded(record);
  std::stringstream receiver;
  receiver << recorded.rdbuf();
  EXPECT_EQ(receiver.str(), to + "\n");
  EXPECT_FALSE(fs::exists(owned));
  fs::remove_all(directory);
}

TEST(QzbMailCommand, FailingCommandFailsTheTool) {
  const fs::path directory = scratchPath("qzb_mail_failing_test");
  fs::remove_all(directory);
  fs::create_directories(directory);
  const std::string common =
      "mail --to a@b --subject Hi --tmpdir " + shellQuoted(directory.string());
  const ToolResult failed = runTool(common + " --command 'false %T %B'");
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, "qzb mail: the mail command ended with exit code 1\n");
  const ToolResult unused = runTool(common + " --command 'true %T'");
  EXPECT_EQ(unused.exitCode, 0);
  EXPECT_EQ(unused.err,
            "qzb mail: warning: the mail command has no %B: it never reads the message\n");
  fs::remove_all(directory);
}

}  // namespace
