// qzb template on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

class QzbTemplateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        fs::temp_directory_path() / ("qzb_template_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return "'" + path.string() + "'";
  }

  fs::path directory_;
};

TEST_F(QzbTemplateCommand, RendersWithValuesFromFileAndOptions) {
  const std::string file = write("letter.txt", "Dear {Name},\n[items] {{x}} {note}\n");
  const std::string values = write("values.txt", "# values\nname=Ann\r\n\nitems=a=b\nnote=old\n");
  const ToolResult rendered =
      runTool("template render " + file + " --vars " + values + " --var 'note={name}'");
  EXPECT_EQ(rendered.out, "Dear Ann,\na=b {x} {name}\n");
  EXPECT_EQ(rendered.exitCode, 0);
  const ToolResult listed = runTool("template vars " + file);
  EXPECT_EQ(listed.out, "items\tlist\nName\nnote\n");
  EXPECT_EQ(listed.exitCode, 0);
}

TEST_F(QzbTemplateCommand, NamesWhatIsWrong) {
  const std::string file = write("letter.txt", "{a} {b} {c}");
  const ToolResult unknown = runTool("template render " + file + " --var b=1");
  EXPECT_EQ(unknown.err, "qzb template: no value for: a, c\n");
  EXPECT_NE(unknown.exitCode, 0);
  const std::string bad = write("bad.txt", "line\nx}y");
  const ToolResult malformed = runTool("template vars " + bad);
  EXPECT_NE(malformed.err.find("Expected '}' but found 'y' at line 2, column 2."),
            std::string::npos);
  EXPECT_NE(malformed.exitCode, 0);
  const ToolResult novalue = runTool("template render " + file + " --var novalue");
  EXPECT_EQ(novalue.err, "qzb template: 'novalue' is not NAME=VALUE\n");
  EXPECT_NE(novalue.exitCode, 0);
  EXPECT_NE(runTool("template render '" + (directory_ / "missing").string() + "'").exitCode, 0);
}

}  // namespace
