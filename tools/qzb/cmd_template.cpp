// qzb template: render a template file with values from the command line or a file, or
// list the variables it uses.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "input.h"

namespace {

using Values = std::map<QzbString, QzbString, QzbStringLessInsensitive>;

bool readFile(const std::string& path, std::string* text) {
  if (!qzb::readInput("template", path, text)) return false;
  if (text->find('\0') != std::string::npos) {
    std::fprintf(stderr, "qzb template: '%s' is not a text file\n", path.c_str());
    return false;
  }
  return true;
}

QzbString owned(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

// NAME=VALUE; the value is everything after the first "=".
bool addAssignment(const std::string& assignment, Values* values) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) {
    std::fprintf(stderr, "qzb template: '%s' is not NAME=VALUE\n", assignment.c_str());
    return false;
  }
  (*values)[owned(assignment.substr(0, equals))] = owned(assignment.substr(equals + 1));
  return true;
}

// A values file: one NAME=VALUE a line; blank lines and lines beginning with "#" are skipped.
bool readValues(const std::string& path, Values* values) {
  std::string text;
  if (!readFile(path, &text)) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#' && !addAssignment(line, values)) return false;
    start = end + 1;
  }
  return true;
}

class GivenValues : public QzbTemplateValueCB {
 public:
  explicit GivenValues(const Values& values) : values_(values) {}
  bool getValue(const QzbString& name, QzbString* value, QzbString* error) override {
    const auto found = values_.find(name);
    if (found == values_.end()) {
      *error = qzbStringFormat("no value for the variable '%S'", &name);
      return false;
    }
    *value = found->second;
    return true;
  }

 private:
  const Values& values_;
};

// Parses the file into a new template; null after saying why.
QzbTemplate* parseFile(const std::string& path, QzbTemplateValueCB* values) {
  std::string text;
  if (!readFile(path, &text)) return nullptr;
  QzbString error;
  QzbTemplate* parsed = qzbCreateBasicTemplate(values, &error);
  if (parsed != nullptr && parsed->parse(owned(text), &error)) return parsed;
  std::fprintf(stderr, "qzb template: %s: %s\n", path.c_str(), error.asCstr());
  if (parsed != nullptr) parsed->release();
  return nullptr;
}

int render(const std::string& path, const std::vector<std::string>& assignments,
           const std::string& valuesFile) {
  if (path == qzb::kStandardInput && valuesFile == qzb::kStandardInput) {
    std::fprintf(stderr, "qzb template: FILE and --vars cannot both be standard input (-)\n");
    return qzb::kExitUsage;
  }
  Values values;
  if (!valuesFile.empty() && !readValues(valuesFile, &values)) return 1;
  for (const std::string& assignment : assignments)
    if (!addAssignment(assignment, &values)) return 1;
  GivenValues callback(values);
  QzbTemplate* parsed = parseFile(path, &callback);
  if (parsed == nullptr) return 1;
  std::string missing;
  for (int i = 0; i < parsed->getVariableCount(); ++i) {
    QzbString error;
    const QzbString name = parsed->getVariable(i, nullptr, &error);
    if (values.count(name) == 0)
      missing += std::string(missing.empty() ? "" : ", ") + name.asCstr();
  }
  int code = 1;
  QzbString error;
  if (!missing.empty()) {
    std::fprintf(stderr, "qzb template: no value for: %s\n", missing.c_str());
  } else if (QzbString out = parsed->render(&error); !error.isNull()) {
    std::fprintf(stderr, "qzb template: %s\n", error.asCstr());
  } else {
    std::fwrite(out.asCstr(), 1, out.cStrSize() - 1, stdout);
    code = 0;
  }
  parsed->release();
  return code;
}

int listVariables(const std::string& path) {
  QzbTemplate* parsed = parseFile(path, nullptr);
  if (parsed == nullptr) return 1;
  for (int i = 0; i < parsed->getVariableCount(); ++i) {
    bool isList = false;
    QzbString error;
    const QzbString name = parsed->getVariable(i, &isList, &error);
    std::printf(isList ? "%s\tlist\n" : "%s\n", name.asCstr());
  }
  parsed->release();
  return 0;
}

qzb::RegisterCommand templates([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("template", "Render templates and list their variables");
  command->require_subcommand(1);

  CLI::App* renderCommand = command->add_subcommand(
      "render", "Print FILE with its {name} and [name] placeholders filled in");
  auto path = std::make_shared<std::string>();
  auto assignments = std::make_shared<std::vector<std::string>>();
  auto valuesFile = std::make_shared<std::string>();
  renderCommand->add_option("FILE", *path, "Template file, - for standard input")->required();
  renderCommand->add_option("--var", *assignments,
                            "A value as NAME=VALUE (repeatable; wins over --vars)");
  renderCommand->add_option(
      "--vars", *valuesFile,
      "File of NAME=VALUE lines (blank lines and lines beginning with # skipped), - for "
      "standard input");
  renderCommand->callback([path, assignments, valuesFile] {
    qzb::exitCode() = qzb::withLibrary([&] { return render(*path, *assignments, *valuesFile); });
  });

  CLI::App* varsCommand = command->add_subcommand(
      "vars", "List the variables of FILE in name order (\"list\" marks [name] variables)");
  auto varsPath = std::make_shared<std::string>();
  varsCommand->add_option("FILE", *varsPath, "Template file, - for standard input")->required();
  varsCommand->callback(
      [varsPath] { qzb::exitCode() = qzb::withLibrary([&] { return listVariables(*varsPath); }); });
});

}  // namespace
