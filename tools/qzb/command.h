// Subcommands of qzb register themselves here; main() builds the CLI11 app from them.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qzb {

// The exit codes of every verb.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the work failed
inline constexpr int kExitUsage = 2;    // the command line was wrong

// A whole number from `min` to `max` for an option or argument; a value outside names the
// bound it breaks ("must be at least 1").
CLI::Validator wholeNumber(long long min, long long max);
// A whole number from `min` up to the largest that T holds.
template <typename T>
CLI::Validator atLeast(long long min) {
  if constexpr (std::numeric_limits<T>::digits > std::numeric_limits<long long>::digits) {
    return wholeNumber(min, std::numeric_limits<long long>::max());
  } else {
    return wholeNumber(min, static_cast<long long>(std::numeric_limits<T>::max()));
  }
}

// Adds one subcommand (with its options and callback) to the application.
using CommandSetup = std::function<void(CLI::App& app)>;

std::vector<CommandSetup>& commandRegistry();

struct RegisterCommand {
  explicit RegisterCommand(CommandSetup setup) { commandRegistry().push_back(std::move(setup)); }
};

// Runs `body` between qzbInitialize (with this executable's path) and qzbShutdown, after
// qzbStartup when QZEXEC_HOME names a product home (a failed start-up is reported and the
// built-in messages stay in use); returns its exit code, or 1 with a message when
// initialisation fails.
int withLibrary(const std::function<int()>& body);

// What a program registers before start-up.
struct StartupSources {
  std::string home;  // QZEXEC_HOME when not empty
  std::string userPath;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> options;
};
// Runs `body` after a start-up from `sources`; 1 with the reason when start-up fails.
int withStartup(const StartupSources& sources, const std::function<int()>& body);

// True when standard error is a terminal: someone is watching, and a progress line helps.
bool standardErrorIsTerminal();

// Exit code a subcommand's callback stored for main() to return.
int& exitCode();

}  // namespace qzb
