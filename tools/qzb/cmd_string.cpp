// qzb string: case mapping, case folding and the UCS-2 form of a text. Text that is not
// valid UTF-8 is refused with the offset of its first invalid byte.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "input.h"

namespace {

enum class Mapping { kUpper, kLower, kFold };

// False, with a message naming the byte and its offset, when the text is not valid UTF-8.
bool validUtf8(const std::string& text) {
  const int64 offset = qzbUtf8InvalidOffset(text.c_str());
  if (offset < 0) return true;
  std::fprintf(stderr, "qzb string: invalid UTF-8 byte 0x%02X at offset %lld\n",
               static_cast<unsigned char>(text[static_cast<std::size_t>(offset)]),
               static_cast<long long>(offset));
  return false;
}

// The text as given, or for "-" standard input without its last line end; false after
// saying why when standard input cannot be read.
bool textOf(const std::string& given, std::string* text) {
  if (given != qzb::kStandardInput) {
    *text = given;
    return true;
  }
  if (!qzb::readInput("string", given, text)) return false;
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
  return true;
}

int printMapped(Mapping mapping, const std::string& given) {
  std::string text;
  if (!textOf(given, &text)) return 1;
  if (!validUtf8(text)) return 1;
  QzbString s;
  s.assign(text.c_str());
  bool ok = !s.isNull();
  if (ok && mapping == Mapping::kUpper) ok = s.uppercase();
  if (ok && mapping == Mapping::kLower) ok = s.lowercase();
  if (ok && mapping == Mapping::kFold) {
    s = qzbCaseFold(s);
    ok = !s.isNull();
  }
  if (!ok) {
    std::fprintf(stderr, "qzb string: out of memory\n");
    return 1;
  }
  std::printf("%s\n", s.asCstr());
  return 0;
}

// The UCS-2 units without the terminator, as four hex digits each.
int printUnits(const std::string& given) {
  std::string text;
  if (!textOf(given, &text)) return 1;
  if (!validUtf8(text)) return 1;
  QzbString s;
  s.assign(text.c_str());
  QzUtf8ToUC* units = s.isNull() ? nullptr : s.asUCS2();
  if (units == nullptr) {
    std::fprintf(stderr, "qzb string: out of memory\n");
    return 1;
  }
  for (int i = 0; i + 1 < units->bufLength(); ++i)
    std::printf(i == 0 ? "%04x" : " %04x", units->ucString()[i]);
  std::printf("\n");
  units->release();
  return 0;
}

void addMapping(CLI::App* parent, const char* name, const char* description, Mapping mapping) {
  CLI::App* command = parent->add_subcommand(name, description);
  auto text = std::make_shared<std::string>();
  command->add_option("TEXT", *text, "UTF-8 text, - for standard input")->required();
  command->callback([mapping, text] {
    qzb::exitCode() = qzb::withLibrary([&] { return printMapped(mapping, *text); });
  });
}

qzb::RegisterCommand string([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("string", "Case mapping and UCS-2 form of a text");
  command->require_subcommand(1);
  addMapping(command, "upper", "Print the text in upper case (full mappings)", Mapping::kUpper);
  addMapping(command, "lower", "Print the text in lower case (full mappings)", Mapping::kLower);
  addMapping(command, "fold", "Print the case-folded text", Mapping::kFold);
  CLI::App* ucs2 = command->add_subcommand("ucs2", "Print the UCS-2 units of the text in hex");
  auto text = std::make_shared<std::string>();
  ucs2->add_option("TEXT", *text, "UTF-8 text, - for standard input")->required();
  ucs2->callback([text] { qzb::exitCode() = qzb::withLibrary([&] { return printUnits(*text); }); });
});

}  // namespace
