// qzb run: runs a program through QzbExecute, prints its captured output or the reason of a
// failure, and exits with the program's exit status.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"

namespace {

// The exit status of qzb run when the program could not be run or its status not be had.
constexpr int kNotRunStatus = 125;
constexpr int kTimeLimitStatus = 124;

struct RunOptions {
  bool shell = false;
  bool capture = false;
  int timeout = 0;
  std::vector<std::string> environment;
  std::vector<std::string> command;
};

qzb::RegisterCommand run([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("run",
                                         "Run PROGRAM with ARGS, print its captured output or why "
                                         "it failed, and exit with its status");
  auto options = std::make_shared<RunOptions>();
  command->add_flag("--shell", options->shell,
                    "Run through /bin/sh -c: the words make a shell command line ($(...), "
                    "`...`, ; and variables in them act; words with a space are put between "
                    "double quotes). Without it every word reaches PROGRAM unchanged, the "
                    "safe form");
  command->add_flag("--capture", options->capture,
                    "Capture standard output and error (at most 8191 bytes, as one line)");
  command->footer(
      "SIGINT, SIGTERM and SIGHUP end the program and every process it started, also those "
      "that left its process group, and then qzb run.\n"
      "Exit status: the program's own; 128 + N when signal N ended it (or ended qzb run); 124 "
      "when the time limit ended it; 125 when it could not be run.");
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
      // Nothing that the program starts outlives a stop signal or the time limit.
      if (!QzbExecute::superviseRuns()) {
        std::fprintf(stderr,
                     "qzb run: warning: processes that leave the program's group cannot be "
                     "ended\n");
      }
      const bool ran = execute.run(options->shell, options->capture, options->timeout);
      if (execute.isOutputCaptured()) std::printf("%s\n", execute.getOutputLog().asCstr());
      const int status = execute.getExitCode();
      if (ran) return status;
      if (status == kTimeLimitStatus) {
        std::fprintf(stderr, "qzb run: the time limit of %d seconds was reached\n",
                     options->timeout);
      } else {
        std::fprintf(stderr, "qzb run: %s\n", execute.getErrorMessage().asCstr());
      }
      return status >= 0 ? status : kNotRunStatus;
    });
  });
});

}  // namespace
