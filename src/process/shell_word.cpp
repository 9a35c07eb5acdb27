// Shell words: the literal form and the form that only keeps spaced words together.
#include "src/process/shell_word.h"

void appendShellWord(std::string& line, std::string_view word, ShellQuoting quoting) {
  if (quoting == ShellQuoting::kSpacesOnly) {
    const bool quote = word.find(' ') != std::string_view::npos && !word.starts_with('"');
    if (quote) line += '"';
    line += word;
    if (quote) line += '"';
    return;
  }
  line += '\'';
  for (const char c : word) {
    if (c == '\'') {
      line += "'\\''";
    } else {
      line += c;
    }
  }
  line += '\'';
}
