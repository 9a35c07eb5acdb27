// qzb uri: parses a URI into its class and components, builds one from components, and
// escapes or unescapes a text. Texts are printed between double quotes, null ones as null.
#include <qzbase/qzbase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "json.h"

namespace {

QzbString owned(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

// The fields of a parsed URI: "label: value" lines, or the members of one JSON object whose
// keys are the labels with "_" for each space.
class Fields {
 public:
  explicit Fields(bool json) : json_(json) {
    if (json_) writer_.beginObject();
  }
  void text(const char* label, const QzbString& value) {
    if (json_) {
      writer_.member(key(label), value);
    } else if (value.isNull()) {
      std::printf("%s: null\n", label);
    } else {
      std::printf("%s: \"%s\"\n", label, value.asCstr());
    }
  }
  // A word of the tool's own, printed without quotes.
  void word(const char* label, const char* value) {
    if (json_)
      writer_.member(key(label), value);
    else
      std::printf("%s: %s\n", label, value);
  }
  void yesNo(const char* label, bool value) {
    if (json_)
      writer_.member(key(label), value);
    else
      std::printf("%s: %s\n", label, value ? "yes" : "no");
  }
  void columns(QzWorkTableURI* uri) {
    if (json_) writer_.key("columns").beginArray();
    for (int i = 0; i < uri->getColumnCount(); ++i) {
      QzbString name, value;
      int type = 0;
      uri->getColumn(i, &name, &value, &type);
      const char* typeName = qzbTypeToString(static_cast<qzbType>(type));
      if (json_) {
        writer_.beginObject()
            .member("name", name)
            .member("type", typeName)
            .member("value", value)
            .endObject();
      } else {
        std::printf("column %d: \"%s\" %s %s%s%s\n", i, name.asCstr(), typeName,
                    value.isNull() ? "null" : "\"", value.isNull() ? "" : value.asCstr(),
                    value.isNull() ? "" : "\"");
      }
    }
    if (json_) writer_.endArray();
  }
  void range(QzWorkTableURI* uri) {
    int64 start = 0, count = 0;
    const bool given = uri->getRange(&start, &count);
    if (!json_) {
      if (given)
        std::printf("range: start %lld, count %lld\n", static_cast<long long>(start),
                    static_cast<long long>(count));
      else
        std::printf("range: none\n");
    } else if (given) {
      writer_.key("range").beginObject().member("start", static_cast<long long>(start));
      writer_.member("count", static_cast<long long>(count)).endObject();
    } else {
      writer_.key("range").null();
    }
  }
  // Ends the JSON document and prints it.
  void finish() {
    if (json_) writer_.endObject().print();
  }

 private:
  static std::string key(const char* label) {
    std::string name = label;
    for (char& c : name)
      if (c == ' ') c = '_';
    return name;
  }

  const bool json_;
  qzb::JsonWriter writer_;
};

void printCommon(QzURI* uri, Fields& fields) {
  fields.text("scheme", uri->getScheme());
  fields.text("server", uri->getServer());
  fields.text("path", uri->getPath());
  fields.text("query", uri->getQuery());
  fields.text("fragment", uri->getFragment());
  fields.text("text", uri->getURIString());
  fields.text("escaped text", uri->getEscapedURIString());
}

void printRepository(QzReposURI* uri, Fields& fields) {
  fields.text("object type", uri->getObjectType());
  fields.text("object name", uri->getObjectName());
  fields.text("local text", uri->getLocalURIString());
  fields.yesNo("root folder", uri->isRootFolder());
  QzReposURI* parent = uri->getParentFolder();
  fields.text("parent folder", parent != nullptr ? parent->getURIString() : QzbString());
  if (parent != nullptr) parent->release();
}

void printData(QzDataURI* uri, Fields& fields) {
  fields.text("source name", uri->getSourceName());
  fields.text("source type", uri->getSourceType());
  fields.text("level 1", uri->getLevel1());
  fields.text("level 2", uri->getLevel2());
  fields.text("level 3", uri->getLevel3());
  fields.text("item", uri->getItemName());
  fields.text("host name", uri->getHostName());
}

void printWorkTable(QzWorkTableURI* uri, Fields& fields) {
  fields.text("table", uri->getTableName());
  fields.columns(uri);
  fields.range(uri);
}

int parse(const std::string& text, bool json) {
  QzURI* uri = getURIFromURIString(owned(text));
  if (uri == nullptr) {
    std::fprintf(stderr, "qzb uri: not a URI (or a work table with a rejected column): %s\n",
                 text.c_str());
    return 1;
  }
  const bool workTable = text.compare(0, 7, "qzwt://") == 0;
  const char* kind = uri->asReposURI() != nullptr  ? "repository"
                     : uri->asDataURI() != nullptr ? "data"
                     : workTable                   ? "work table"
                                                   : "generic";
  Fields fields(json);
  fields.word("class", kind);
  printCommon(uri, fields);
  if (uri->asReposURI() != nullptr) printRepository(uri->asReposURI(), fields);
  if (uri->asDataURI() != nullptr) printData(uri->asDataURI(), fields);
  if (workTable) printWorkTable(static_cast<QzWorkTableURI*>(uri), fields);
  fields.finish();
  uri->release();
  return 0;
}

// A column of a work table: NAME, NAME=VALUE or NAME:TYPE=VALUE with a type name such as
// Integer (untyped without one).
bool addColumn(QzWorkTableURI* uri, const std::string& column) {
  const std::size_t equals = column.find('=');
  std::string name = column.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : column.substr(equals + 1);
  int type = 0;
  const std::size_t colon = name.find(':');
  if (colon != std::string::npos) {
    type = qzbTypeFromString(name.substr(colon + 1).c_str());
    if (type == 0) {
      std::fprintf(stderr, "qzb uri: unknown type in column %s\n", column.c_str());
      return false;
    }
    name.resize(colon);
  }
  QzbString error;
  if (!uri->addColumn(owned(name), owned(value), type, &error)) {
    std::fprintf(stderr, "qzb uri: %s\n", error.asCstr());
    return false;
  }
  return true;
}

struct BuildOptions {
  std::string scheme;
  std::vector<std::string> parts;
  long long start = -1;
  long long count = -1;
  std::vector<std::string> columns;
  bool escaped = false;
};

// The components each class of URI holds, in their order on the command line, and how
// many of them it needs.
struct Shape {
  std::vector<std::string> components;
  std::size_t needed;
};

enum class Kind { kRepository, kData, kWorkTable, kGeneric };

Kind kindOf(const std::string& scheme) {
  const QzbString name = owned(scheme);
  if (name.compare("qzr", false) == 0) return Kind::kRepository;
  if (scheme == "qzd" || scheme == "qzf") return Kind::kData;  // these two by case
  if (name.compare("qzwt", false) == 0) return Kind::kWorkTable;
  return Kind::kGeneric;
}

Shape shapeOf(Kind kind) {
  switch (kind) {
    case Kind::kRepository:
      return {{"SERVER", "PATH", "TYPE"}, 3};
    case Kind::kData:
      return {{"HOST", "SOURCE", "TYPE", "LEVEL1", "LEVEL2", "LEVEL3", "ITEM"}, 0};
    case Kind::kWorkTable:
      return {{"TABLE"}, 1};
    case Kind::kGeneric:
      break;
  }
  // The generic text is scheme://server/path: a query or a fragment has no place in it.
  return {{"SERVER", "PATH"}, 0};
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// False, after saying why, when the components do not fit the scheme: one it cannot hold,
// or a missing one it needs.
bool fits(const BuildOptions& o) {
  const Kind kind = kindOf(o.scheme);
  const Shape shape = shapeOf(kind);
  const std::string holds = "a '" + o.scheme + "' URI holds " + joined(shape.components);
  const char* problem = nullptr;
  std::string detail;
  if (o.scheme.empty()) {
    problem = "the SCHEME must not be empty";
  } else if (o.parts.size() > shape.components.size()) {
    detail = holds + "; '" + o.parts[shape.components.size()] + "' has no place in it";
  } else if (o.parts.size() < shape.needed ||
             (shape.needed > 0 && o.parts[shape.needed - 1].empty())) {
    const std::size_t first = std::min(o.parts.size(), shape.needed - 1);
    detail = holds + ", and " + shape.components[first] + " is missing";
  } else if (o.scheme == "qzd" && !o.parts.empty() && !o.parts[0].empty()) {
    problem = "a 'qzd' URI holds no host name: give '' as HOST";
  } else if (kind != Kind::kWorkTable && (o.start >= 0 || o.count >= 0 || !o.columns.empty())) {
    problem = "--start, --count and --column are for 'qzwt' URIs";
  }
  if (problem == nullptr && detail.empty()) return true;
  std::fprintf(stderr, "qzb uri build: %s\n", problem != nullptr ? problem : detail.c_str());
  return false;
}

// A path given with a leading "/", as a URI shows it, does not get a second one.
QzbString relativePath(const std::string& path) {
  return owned(path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

// The URI of the class the scheme calls for, from the components in their order.
QzURI* build(const BuildOptions& o) {
  std::vector<QzbString> p;
  for (const std::string& part : o.parts) p.push_back(owned(part));
  p.resize(7);
  const QzbString scheme = owned(o.scheme);
  const Kind kind = kindOf(o.scheme);
  if (kind == Kind::kRepository)
    return getReposURIFromComponents(p[0], relativePath(o.parts[1]), p[2]);
  if (kind == Kind::kData)
    return getDataURIFromComponents(scheme, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
  if (kind == Kind::kWorkTable) {
    QzWorkTableURI* uri = getWorkTableURIFromComponents(p[0], o.start, o.count);
    for (const std::string& column : o.columns) {
      if (uri != nullptr && !addColumn(uri, column)) {
        uri->release();
        return nullptr;
      }
    }
    return uri;
  }
  return getURI(scheme, p[0], o.parts.size() > 1 ? relativePath(o.parts[1]) : QzbString());
}

int printBuilt(const BuildOptions& options) {
  if (!fits(options)) return qzb::kExitUsage;
  QzURI* uri = build(options);
  if (uri == nullptr) return 1;
  const QzbString text = options.escaped ? uri->getEscapedURIString() : uri->getURIString();
  std::printf("%s\n", text.asCstr());
  uri->release();
  return text.isNull() ? 1 : 0;
}

int escape(const std::string& text, const std::string& reserved) {
  QzbString out;
  const bool complete = getEscapeStringForURI(owned(text), reserved.c_str(),
                                              static_cast<int64>(reserved.size()), &out, nullptr);
  std::printf("%s\n", out.asCstr());
  if (!complete) std::fprintf(stderr, "qzb uri: the text is not valid UTF-8\n");
  return complete ? 0 : 1;
}

int unescape(const std::string& text) {
  QzbString out;
  if (!getUnEscapeStringFromURI(owned(text), &out)) {
    std::fprintf(stderr, "qzb uri: out of memory\n");
    return 1;
  }
  std::printf("%s\n", out.asCstr());
  return 0;
}

qzb::RegisterCommand uri([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("uri", "Parse, build, escape and unescape URIs");
  command->require_subcommand(1);

  CLI::App* parseCommand = command->add_subcommand("parse", "Print the class and components");
  auto parseText = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  parseCommand->add_option("TEXT", *parseText, "URI text")->required();
  qzb::addJsonFlag(parseCommand, json.get());
  parseCommand->callback([parseText, json] {
    qzb::exitCode() = qzb::withLibrary([&] { return parse(*parseText, *json); });
  });

  CLI::App* buildCommand = command->add_subcommand(
      "build",
      "Print the URI built from components: qzr SERVER PATH TYPE; qzd|qzf HOST SOURCE TYPE "
      "LEVEL1 LEVEL2 LEVEL3 ITEM (HOST empty for qzd; later ones may be left out); qzwt TABLE "
      "with --start, --count and --column; any other scheme SERVER PATH. A PATH may begin "
      "with \"/\". A component the scheme cannot hold is an error.");
  auto options = std::make_shared<BuildOptions>();
  buildCommand->add_option("SCHEME", options->scheme, "Scheme")->required();
  buildCommand->add_option("PARTS", options->parts, "Components in the scheme's order");
  buildCommand->add_option("--start", options->start, "First row of a work table");
  buildCommand->add_option("--count", options->count, "Rows of a work table");
  buildCommand->add_option("--column", options->columns,
                           "Work-table column: NAME, NAME=VALUE or NAME:TYPE=VALUE");
  buildCommand->add_flag("--escaped", options->escaped, "Print the escaped text");
  buildCommand->callback(
      [options] { qzb::exitCode() = qzb::withLibrary([&] { return printBuilt(*options); }); });

  CLI::App* escapeCommand = command->add_subcommand("escape", "Print the escaped text");
  auto escapeText = std::make_shared<std::string>();
  auto reserved = std::make_shared<std::string>();
  escapeCommand->add_option("TEXT", *escapeText, "UTF-8 text")->required();
  escapeCommand->add_option("--reserved", *reserved, "ASCII characters to escape as well");
  escapeCommand->callback([escapeText, reserved] {
    qzb::exitCode() = qzb::withLibrary([&] { return escape(*escapeText, *reserved); });
  });

  CLI::App* unescapeCommand = command->add_subcommand("unescape", "Print the unescaped text");
  auto unescapeText = std::make_shared<std::string>();
  unescapeCommand->add_option("TEXT", *unescapeText, "Escaped text")->required();
  unescapeCommand->callback([unescapeText] {
    qzb::exitCode() = qzb::withLibrary([&] { return unescape(*unescapeText); });
  });
});

}  // namespace
