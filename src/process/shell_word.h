// Shell words for the command lines that the process family hands to /bin/sh.
#pragma once

#include <string>
#include <string_view>

enum class ShellQuoting {
  // Between single quotes, each single quote written as '\'': one word that the shell takes
  // literally, whatever it holds.
  kLiteral,
  // Between double quotes when the word holds a space and does not begin with a double
  // quote, else unchanged: the shell still reads it as shell text ($(...), `...`, variables
  // and, unquoted, ";" and the like act).
  kSpacesOnly,
};

// Appends `word` to `line` in the form that `quoting` names.
void appendShellWord(std::string& line, std::string_view word, ShellQuoting quoting);
