#include "platform/msg/qzmsg13_texts.h"

#include <algorithm>

namespace qzmsg13 {
namespace {

constexpr BuiltinText kBaseServicesTexts[] = {
    {29, "Failed to allocate memory %s."},
    {97, "Failed to read from the file%s."},
    {332, "Error %d while creating a temporary file in the directory '%s': %s"},
    {333, "The command '%s' reported an error: %s"},
    {335, "The character encoding of the text file is not supported."},
    {336, "Failed to position at the end of the file."},
    {337, "The text file holds bytes that are not valid in its character encoding."},
    {377, "Failed to get the status of the command: %s"},
    {378, "The command was aborted with error %d."},
    {380, "Failed to start the command: %s"},
    {444, "Out of memory."},
    {445, "The directory '%s' does not exist."},
    {446, "'%s' is not a directory."},
    {447, "Access to the directory '%s' is denied."},
    {448, "Failed to write a MIME boundary to the mail file."},
    {449, "Failed to write the mail header '%s' with the value '%s'."},
    {450, "The mail has no receiver."},
    {451, "The mail has no subject."},
    {452, "Failed to write the mail body."},
    {453, "Failed to rewind the file '%s'."},
    {454, "Failed to empty the file '%s'."},
    {455,
     "The mail header '%s' holds a line break or another control character: it cannot be written "
     "as addresses."},
    {456,
     "The mail command puts %s inside $(...), `...` or ${...}, or after a backslash or a '$', "
     "where the shell would run its value."},
    {457,
     "The mail header '%s' holds a word too long for a line of 998 characters: it cannot be "
     "written as addresses."},
    {467, "Failed to open the directory '%s' (error %d)."},
    {471, "File operation failed: %s"},
    {1352, "Failed to open the file '%s' (error %d)."},
    {1353, "Failed to open the file '%s': %s"},
    {1361, "Failed to replace the file '%s': %s"},
    {1362, "The file '%s' holds a line longer than %d MiB."},
    {1420, "The variable index is out of range."},
    {1666, "The variable '%s' occurs more than once in the template."},
    {1758, "Expected %s but found '%s' at line %d, column %d."},
    {1759, "Unexpected end of the template: expected %s."},
    {1760, "Unexpected %s in a variable name at line %d, column %d."},
    {1762, "The variable '%s' is not defined in the template."},
    {1763, "Empty variable name at line %d, column %d."},
    {1776, "Duplicate %s name '%s'."},
    {1778, "The value '%s' is not a valid %s."},
    {1795, "A column name must not be empty."},
    {1830,
     "An option file cannot hold this key: a key must not begin with '#', begin or end with white "
     "space, or contain '=', a line break, a NUL or bytes that are not UTF-8."},
    {1831,
     "An option file cannot hold this value or comment: it must not contain a line break, a NUL "
     "or bytes that are not UTF-8."},
};

constexpr BuiltinText kEventPluginTexts[] = {
    {29, "Not enough memory to run the command%s."},
    {332, "Error %d while creating the temporary output file%s: %s"},
    {377, "Failed to get the status of the command: %s"},
    {378, "The command was aborted with error %d."},
    {380, "Failed to start the command: %s"},
};

constexpr BuiltinText kFragmentTexts[] = {
    {444, "Out of memory"},
};

constexpr BuiltinCatalogue kCatalogues[kCatalogueCount] = {
    {"Base Services", "base_services.msg", kBaseServicesTexts},
    {"Event Plugin", "event_plugin.msg", kEventPluginTexts},
    {"Fragments", "fragments.msg", kFragmentTexts},
};

}  // namespace

std::span<const BuiltinCatalogue> builtinCatalogues() {
  return kCatalogues;
}

const char* builtinText(int catalogue, int number) {
  if (catalogue < 0 || catalogue >= kCatalogueCount) return nullptr;
  const std::span<const BuiltinText> texts = kCatalogues[catalogue].texts;
  const auto found =
      std::lower_bound(texts.begin(), texts.end(), number,
                       [](const BuiltinText& entry, int wanted) { return entry.number < wanted; });
  return found != texts.end() && found->number == number ? found->text : nullptr;
}

}  // namespace qzmsg13
