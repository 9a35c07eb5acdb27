// The built-in English texts of every catalogue. They are used when no catalogue file
// translates a number, and they fix which arguments each number reads: a translated text
// must read the same argument classes in the same order.
#pragma once

#include <span>

namespace qzmsg13 {

struct BuiltinText {
  int number;
  const char* text;
};

struct BuiltinCatalogue {
  const char* name;                    // as callers name it, e.g. "Base Services"
  const char* fileName;                // its file in a locale directory, e.g. "base_services.msg"
  std::span<const BuiltinText> texts;  // sorted by number, each number once
};

enum CatalogueIndex { kBaseServices, kEventPlugin, kFragments, kCatalogueCount };

// The catalogues, indexed by CatalogueIndex.
std::span<const BuiltinCatalogue> builtinCatalogues();

// The built-in text of a number, or null.
const char* builtinText(int catalogue, int number);

}  // namespace qzmsg13
