// QzbExecute and the process services beneath it, with the test binary itself as the child.
#include "qzbase/execute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "platform/os/os.h"
#include "platform/sys/proc.h"
#include "platform/sys/sysservices.h"
#include "test_child.h"

namespace {

namespace fs = std::filesystem;

class ExecuteTest : public LibraryTest {
 protected:
  void TearDown() override {
    np_os_restore();
    LibraryTest::TearDown();
  }

  // A QzbExecute that runs the test binary in `mode` with the given options.
  static void prepare(QzbExecute& run, const std::string& mode,
                      const std::vector<std::string>& options = {}) {
    run.setCommand(owned(testChildPath()));
    run.addEnvironment(owned("QZB_TEST_CHILD=" + mode));
    for (const std::string& option : options) run.addOption(owned(option));
  }

  static std::string log(QzbExecute& run) { return run.getOutputLog().asCstr(); }
  static std::string error(QzbExecute& run) { return run.getErrorMessage().asCstr(); }
};

TEST_F(ExecuteTest, AnyExitCodeIsSuccessInBothModes) {
  for (const bool shell : {false, true}) {
    for (const char* code : {"0", "5", "255"}) {
      SCOPED_TRACE(std::string(shell ? "shell " : "direct ") + code);
      QzbExecute run;
      prepare(run, "exit", {code});
      EXPECT_TRUE(run.run(shell, true, 0));
      EXPECT_TRUE(run.getErrorMessage().isNull());
    }
  }
}

TEST_F(ExecuteTest, ExitCodeAsAShellGivesIt) {
  struct Case {
    const char* mode;
    std::vector<std::string> options;
    int timeLimit;
    int exitCode;
  };
  const Case cases[] = {
      {"exit", {"0"}, 0, 0},     {"exit", {"5"}, 0, 5}, {"exit", {"255"}, 0, 255},
      {"abort", {}, 0, 128 + 6}, {"sleep", {}, 1, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    QzbExecute run;
    EXPECT_EQ(run.getExitCode(), -1);
    prepare(run, c.mode, c.options);
    run.run(false, false, c.timeLimit);
    EXPECT_EQ(run.getExitCode(), c.exitCode);
  }
  QzbExecute missing;
  missing.setCommand(owned("/nonexistent/program"));
  EXPECT_FALSE(missing.run(false, false, 0));
  EXPECT_EQ(missing.getExitCode(), -1);
}

TEST_F(ExecuteTest, OutputIsOneLineWithWhiteSpaceFlattened) {
  QzbExecute run;
  prepare(run, "lines");
  ASSERT_TRUE(run.run(false, true, 0));
  EXPECT_EQ(log(run), "first line second line ");
}

TEST_F(ExecuteTest, OutputIsCappedAt8191Bytes) {
  QzbExecute run;
  prepare(run, "bytes", {"20000"});
  ASSERT_TRUE(run.run(false, true, 0));
  std::string expected;
  for (int i = 0; i < 8191; ++i) expected += static_cast<char>('0' + i % 10);
  EXPECT_EQ(log(run), expected);
}

TEST_F(ExecuteTest, WithoutCaptureTheLogIsKept) {
  QzbExecute run;
  prepare(run, "lines");
  ASSERT_TRUE(run.run(false, true, 0));
  const std::string before = log(run);
  ASSERT_TRUE(run.run(false, false, 0));
  EXPECT_EQ(log(run), before);
}

TEST_F(ExecuteTest, EnvironmentEntriesAddToTheInheritedOnes) {
  ASSERT_EQ(np_env_set("QZB_TEST_INHERITED", "from the caller"), 0);
  struct Case {
    std::vector<std::string> entries;
    const char* name;
    const char* seen;
  };
  const Case cases[] = {
      {{"QZB_TEST_VALUE=seen here"}, "QZB_TEST_VALUE", "seen here"},
      {{}, "QZB_TEST_INHERITED", "from the caller"},
      {{"QZB_TEST_INHERITED=replaced"}, "QZB_TEST_INHERITED", "replaced"},
      {{"QZB_TEST_INHERITED"}, "QZB_TEST_INHERITED", "(unset)"},
      {{"QZB_TEST_VALUE=a", "QZB_TEST_VALUE=b"}, "QZB_TEST_VALUE", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    QzbExecute run;
    prepare(run, "env", {c.name});
    for (const std::string& entry : c.entries) run.addEnvironment(owned(entry));
    ASSERT_TRUE(run.run(false, true, 0));
    EXPECT_EQ(log(run), c.seen);
  }
  np_env_set("QZB_TEST_INHERITED", nullptr);
}

TEST_F(ExecuteTest, DirectArgumentsArePassedUnquoted) {
  QzbExecute run;
  prepare(run, "args", {"a b", "\"quoted\"", "it's", "$HOME;", ""});
  ASSERT_TRUE(run.run(false, true, 0));
  EXPECT_EQ(log(run), "<a b><\"quoted\"><it's><$HOME;><>");
}

TEST_F(ExecuteTest, ShellCommandLineQuotesWordsWithSpaces) {
  // A command path with a space, through a link to the test binary.
  const ScratchDirectory scratch;
  const fs::path& directory = scratch.path();
  const fs::path child = directory / "child program";
  fs::create_symlink(testChildPath(), child);
  QzbExecute run;
  run.setCommand(owned(child.string()));
  run.addEnvironment(owned("QZB_TEST_CHILD=args"));
  // Put between double quotes when holding a space (single quotes then stay literal); one
  // that begins with a double quote, or holds no space, as it is: the line is the shell's,
  // which runs a substitution.
  for (const char* option : {"a b", "\"x  y\"", "plain", "'single quoted'", "$(echo run)"}) {
    run.addOption(owned(option));
  }
  const bool ran = run.run(true, true, 0);
  ASSERT_TRUE(ran) << error(run);
  EXPECT_EQ(log(run), "<a b><x  y><plain><'single quoted'><run>");
}

TEST_F(ExecuteTest, ProgramThatCannotStart) {
  QzbExecute run;
  run.setCommand(owned("/nonexistent/program"));
  EXPECT_FALSE(run.run(false, true, 0));
  EXPECT_EQ(log(run).rfind("Failed to execute command /nonexistent/program. Error: ", 0), 0u)
      << log(run);
  EXPECT_EQ(error(run).rfind("Failed to start the command: ", 0), 0u) << error(run);
  EXPECT_NE(error(run).find("No such file or directory"), std::string::npos) << error(run);
}

TEST_F(ExecuteTest, FailedSpawnIsReported) {
  np_os().posix_spawnp = [](pid_t*, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const*,
                            char* const*) { return EAGAIN; };
  QzbExecute run;
  run.setCommand(owned("true"));
  EXPECT_FALSE(run.run(false, false, 0));
  EXPECT_NE(error(run).find("Resource temporarily unavailable"), std::string::npos) << error(run);
}

TEST_F(ExecuteTest, ProgramEndedBySignalIsAborted) {
  QzbExecute run;
  prepare(run, "abort");
  EXPECT_FALSE(run.run(false, true, 0));
  EXPECT_EQ(log(run), "Command aborted with error: 6");
  EXPECT_EQ(error(run), "The command was aborted with error 6.");
}

TEST_F(ExecuteTest, TimeLimitEndsTheChildAndItsGrandchild) {
  const ScratchDirectory scratch;
  const fs::path pidFile = scratch.path() / "pid";
  QzbExecute run;
  prepare(run, "tree");
  run.addEnvironment(owned("QZB_TEST_PID_FILE=" + pidFile.string()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(run.run(false, true, 2));  // time for the grandchild to start
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(log(run), "Command aborted with error: 15");
  EXPECT_EQ(error(run), "The command was aborted with error 15.");
  std::string grandchild;
  std::ifstream(pidFile) >> grandchild;
  ASSERT_FALSE(grandchild.empty()) << "the grandchild never started";
  EXPECT_TRUE(endsSoon(grandchild)) << "process " << grandchild << " still runs";
}

TEST_F(ExecuteTest, NoDescriptorLeaksIntoTheChild) {
  // fopen leaves its descriptor inheritable.
  std::FILE* held = std::fopen("/proc/self/exe", "rb");
  ASSERT_NE(held, nullptr);
  QzbExecute run;
  prepare(run, "fds");
  const bool ran = run.run(false, true, 0);
  std::fclose(held);
  ASSERT_TRUE(ran);
  EXPECT_EQ(log(run), "fds:");
}

TEST_F(ExecuteTest, CopiesAreIndependent) {
  QzbExecute original;
  prepare(original, "args", {"one"});
  QzbExecute copy(original);
  copy.addOption(owned("two"));
  QzbExecute assigned;
  assigned = copy;
  assigned.addOption(owned("three"));
  ASSERT_TRUE(original.run(false, true, 0));
  ASSERT_TRUE(copy.run(false, true, 0));
  ASSERT_TRUE(assigned.run(false, true, 0));
  EXPECT_EQ(log(original), "<one>");
  EXPECT_EQ(log(copy), "<one><two>");
  EXPECT_EQ(log(assigned), "<one><two><three>");
}

TEST_F(ExecuteTest, CaptureFileIsRemoved) {
  const ScratchDirectory scratch;
  const fs::path& directory = scratch.path();
  np_env_set("TMPDIR", directory.c_str());
  QzbExecute run;
  prepare(run, "lines");
  EXPECT_TRUE(run.run(false, true, 0));
  np_env_set("TMPDIR", nullptr);
  EXPECT_TRUE(fs::is_empty(directory));
}

TEST(ProcessServices, DestroyWithoutWaitEndsTheProgram) {
  const ScratchDirectory scratch;
  const fs::path pidFile = scratch.path() / "pid";
  const std::string child = testChildPath();
  const std::string pidEntry = "QZB_TEST_PID_FILE=" + pidFile.string();
  const char* const environment[] = {"QZB_TEST_CHILD=sleep", pidEntry.c_str(), nullptr};
  const char* const argv[] = {child.c_str(), nullptr};
  np_proc_launch launch{nullptr, nullptr, nullptr, const_cast<char* const*>(environment)};
  np_proc* process = nullptr;
  ASSERT_EQ(np_proc_execute(argv, NP_PROC_NO_INPUT | NP_PROC_ENVIRONMENT, &launch, &process), 0);
  std::string pid;
  for (int i = 0; i < 200 && pid.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(pidFile) >> pid;
  }
  np_proc_destroy(process);
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(processGone(pid));
}

TEST(ProcessServices, WaitTwiceGivesTheSameResult) {
  const char* const argv[] = {"/bin/sh", "-c", "exit 7", nullptr};
  np_proc* process = nullptr;
  ASSERT_EQ(np_proc_execute(argv, NP_PROC_NO_INPUT, nullptr, &process), 0);
  int state = 0;
  int code = 0;
  ASSERT_EQ(np_proc_wait(process, 5, &state, &code), 0);
  EXPECT_EQ(state, NP_PROC_EXITED);
  EXPECT_EQ(code, 7);
  state = code = 0;
  ASSERT_EQ(np_proc_wait(process, 0, &state, &code), 0);
  EXPECT_EQ(state, NP_PROC_EXITED);
  EXPECT_EQ(code, 7);
  np_proc_destroy(process);
}

}  // namespace
