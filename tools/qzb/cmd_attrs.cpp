// qzb attrs: the entries of an attribute list with their names and values. Texts are
// printed between double quotes, null ones as null.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "json.h"

namespace {

const char* shown(const QzbString& text, std::string* buffer) {
  if (text.isNull()) return "null";
  *buffer = std::string("\"") + text.asCstr() + "\"";
  return buffer->c_str();
}

int printAttributes(const std::string& text, bool asJson) {
  QzbString list;
  list.assign(text.c_str());
  QzbParse parser;
  parser.parse(list);
  qzb::JsonWriter json;
  json.beginArray();
  for (int i = 0; i < parser.getAttributeCount(); ++i) {
    QzbString name, value;
    parser.getAttribute(i, &name, &value);
    if (asJson) {
      json.beginObject().member("name", name).member("value", value).endObject();
      continue;
    }
    std::string nameText, valueText;
    std::printf("entry %d: name %s, value %s\n", i, shown(name, &nameText),
                shown(value, &valueText));
  }
  if (asJson) json.endArray().print();
  return 0;
}

qzb::RegisterCommand attrs([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("attrs", "Print the entries of an attribute list such as 'a=1; b=2'");
  auto text = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("TEXT", *text, "Attribute list")->required();
  qzb::addJsonFlag(command, json.get());
  command->callback([text, json] {
    qzb::exitCode() = qzb::withLibrary([&] { return printAttributes(*text, *json); });
  });
});

}  // namespace
