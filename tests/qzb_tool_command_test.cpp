// The rules every verb of qzb keeps: how input files are refused, exit codes, options
// before "--", help and the generated completion and manual page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "file_fixture.h"
#include "tool_run.h"

namespace {

// A directory, a FIFO (which would block a reader) and a file whose reading fails are each
// refused with a message naming the file, and exit code 1, by every verb that reads one.
TEST(QzbToolCommand, InputsThatAreNoReadableFileAreRefused) {
  const ScratchDirectory scratch;
  const std::string fifo = scratch.file("fifo");
  ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
  const std::string good = scratch.file("good.cfg");
  putFile(good, "a=1\n");
  // Each with @ where the input goes and % for a good option file.
  const char* const verbs[] = {
      "template vars @",
      "template render @",
      "template render % --vars @",
      "config list @",
      "config get @ a",
      "config set @ a 2",
      "overlay @ % list",
      "overlay % @ list",
      "records @ --length 4",
      "detect @",
      "mail --to a --subject s --command true --attach @",
  };
  const std::string inputs[] = {scratch.path().string(), fifo, "/proc/self/mem"};
  for (const std::string verb : verbs) {
    for (const std::string& input : inputs) {
      std::string arguments = verb;
      if (const std::size_t at = arguments.find('%'); at != std::string::npos)
        arguments.replace(at, 1, good);
      arguments.replace(arguments.find('@'), 1, "'" + input + "'");
      // A reader blocked on the FIFO is ended by the time limit, with another exit code.
      const ToolResult r = runTool(arguments, "timeout 20");
      SCOPED_TRACE(arguments);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("cannot read '" + input + "': "), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(takeFile(good), "a=1\n");
}

}  // namespace
