// qzb run and qzb mail on the command line, with the test binary as the program they run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_child.h"

namespace {

namespace fs = std::filesystem;

// The standard output of `qzb ARGUMENTS` (standard error too, when asked) and its status.
std::string qzb(const std::string& arguments, int* status, bool withErrors = false) {
  const std::string command =
      std::string(QZB_QZB_TOOL) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* output = popen(command.c_str(), "r");
  std::string text;
  if (output == nullptr) {
    *status = -1;
    return text;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) text += buffer;
  *status = pclose(output);
  return text;
}

TEST(QzbRunCommand, PrintsTheOutputLogAndTheError) {
  const std::string child = shellQuoted(testChildPath());
  int status = 0;
  EXPECT_EQ(qzb("run --capture --env QZB_TEST_CHILD=lines -- " + child, &status),
            "first line second line \n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      qzb("run --capture --env QZB_TEST_CHILD=args --env X=1 -- " + child + " 'a b' c", &status),
      "<a b><c>\n");
  EXPECT_EQ(status, 0);
  const std::string aborted =
      qzb("run --capture --timeout 1 --env QZB_TEST_CHILD=sleep -- " + child, &status, true);
  EXPECT_NE(aborted.find("Command aborted with error: 15\n"), std::string::npos) << aborted;
  EXPECT_NE(aborted.find("qzb run: The command was aborted with error 15.\n"), std::string::npos)
      << aborted;
  EXPECT_NE(status, 0);
  const std::string missing = qzb("run -- /nonexistent/program", &status, true);
  EXPECT_NE(status, 0);
  EXPECT_NE(missing.find("qzb run: Failed to start the command: "), std::string::npos) << missing;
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
  int status = 0;
  std::string path =
      qzb("mail --to " + shellQuoted(to) + " --subject Hi --text hello --command " +
              shellQuoted(mailCommand) + " --tmpdir " + shellQuoted(directory.string()) + " --keep",
          &status);
  EXPECT_EQ(status, 0);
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

}  // namespace
