// Finding and loading the catalogue files that the environment asks for.
//
// ZORVANTE_ERROR_LOCATION names the directory that holds one subdirectory per locale; unset
// or empty, only the built-in texts are used. ZORVANTE_ERROR_LOCALE names the locale
// ("de", "de_DE", "de_DE.UTF-8"; empty means "en"). A catalogue file is taken from the
// first of these subdirectories that has it: the locale as given, without its "@modifier",
// without its ".encoding", without its "_TERRITORY", then "en". Without any file the
// built-in texts are used. ZORVANTE_ERROR_LEVEL is 0 (or empty) for the plain text, 1 to
// put "[catalogue number] " before each message, 2 to add " (source:line)" after it as well.
//
// A loaded text replaces the built-in one only when it reads the same arguments (see
// conversionClasses); otherwise, and for numbers that have no built-in text, it is ignored.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/msg/qzmsg13_catalog.h"
#include "platform/msg/qzmsg13_texts.h"

namespace qzmsg13 {

struct Catalogues {
  std::array<TextMap, kCatalogueCount> texts;  // accepted translations only
  int level = 0;
  std::string location;  // the locale directory in use, "" for the built-in texts
};

// Reads the settings from the environment and loads the files. Null with `reason` set when
// a setting is invalid, the directory does not exist, or a file cannot be read or is
// malformed.
std::unique_ptr<Catalogues> loadCatalogues(std::string& reason);

}  // namespace qzmsg13
