// qzb run: runs a program through QzbExecute and prints its output log and error message.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"

namespace {

struct RunOptions {
  bool shell = false;
  bool capture = false;
  int timeout = 0;
  std::vector<std::string> environment;
  std::vector<std::string> command;
};

qzb::RegisterCommand run([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("run", "Run PROGRAM with ARGS and print its output log and error message");
  auto options = std::make_shared<RunOptions>();
  command->add_flag("--shell", options->shell,
                    "Run through /bin/sh -c (words with a space are put between double quotes)");
  command->add_flag("--capture", options->capture,
                    "Capture standard output and error (at most 8191 bytes, as one line)");
  command
      ->add_option("--timeout", options->timeout,
                   "End the program and all it started after S seconds (0: no limit)")
      ->check(qzb::atLeast<int>(0));
  command->add_option("--env", options->environment,
                      "Set K to V for the program (a bare K removes it); may be repeated");
  command->add_option("PROGRAM", options->command, "The program and its arguments, after --")
      ->required();
  command->callback([options] {
    qzb::exitCode() = qzb::withLibrary([&] {
      QzbExecute execute;
      execute.setCommand(QzbString(options->command.front().c_str(), true));
      for (std::size_t i = 1; i < options->command.size(); ++i) {
        execute.addOption(QzbString(options->command[i].c_str(), true));
      }
      for (const std::string& entry : options->environment) {
        execute.addEnvironment(QzbString(entry.c_str(), true));
      }
      const bool ran = execute.run(options->shell, options->capture, options->timeout);
      const QzbString log = execute.getOutputLog();
      if (!log.isNull()) std::printf("%s\n", log.asCstr());
      if (!ran) {
        std::fprintf(stderr, "qzb run: %s\n", execute.getErrorMessage().asCstr());
        return 1;
      }
      return 0;
    });
  });
});

}  // namespace
