// The bash completion script and the manual page of qzb, generated from its verbs and
// options so that they cannot drift from the tool.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace qzb {

// A bash script that completes verbs, the verbs of verbs and options, and file names where
// a verb takes no further verb.
std::string bashCompletion(const CLI::App& app);

// The manual page qzb(1) in roff: every verb with its description, arguments, options and
// notes, then `notes` (the exit status) as a section of its own.
std::string manualPage(const CLI::App& app, const std::string& version, const std::string& notes);

}  // namespace qzb
