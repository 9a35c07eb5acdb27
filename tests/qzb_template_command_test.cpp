// qzb template on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "qzb_tool.h"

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
  int status = 0;
  EXPECT_EQ(
      runQzb("template render " + file + " --vars " + values + " --var 'note={name}'", &status),
      "Dear Ann,\na=b {x} {name}\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runQzb("template vars " + file, &status), "items\tlist\nName\nnote\n");
  EXPECT_EQ(status, 0);
}

TEST_F(QzbTemplateCommand, NamesWhatIsWrong) {
  const std::string file = write("letter.txt", "{a} {b} {c}");
  int status = 0;
  EXPECT_EQ(runQzb("template render " + file + " --var b=1", &status, true),
            "qzb template: no value for: a, c\n");
  EXPECT_NE(status, 0);
  const std::string bad = write("bad.txt", "line\nx}y");
  EXPECT_NE(runQzb("template vars " + bad, &status, true)
                .find("Expected '}' but found 'y' at line 2, column 1."),
            std::string::npos);
  EXPECT_NE(status, 0);
  EXPECT_EQ(runQzb("template render " + file + " --var novalue", &status, true),
            "qzb template: 'novalue' is not NAME=VALUE\n");
  EXPECT_NE(status, 0);
  runQzb("template render '" + (directory_ / "missing").string() + "'", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
