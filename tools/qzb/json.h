// One JSON document for the --json output of the verbs that programs read. Texts are
// written as JSON strings whatever bytes they hold: control characters as escapes, and each
// byte that is not part of well-formed UTF-8 as "\udc80" to "\udcff" (the lone surrogates
// that Python's "surrogateescape" reads back into the same bytes).
#pragma once

#include <qzbase/string.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzb {

// Adds the --json flag to a verb.
CLI::Option* addJsonFlag(CLI::App* verb, bool* json);

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // The name of the next member of the object being written.
  JsonWriter& key(std::string_view name);
  JsonWriter& text(std::string_view value);
  JsonWriter& text(const char* value) { return text(std::string_view(value)); }
  // A text, or null when there is none.
  JsonWriter& text(const std::optional<std::string>& value);
  // A text, or null for a null string.
  JsonWriter& text(const QzbString& value);
  JsonWriter& number(long long value);
  // A number as the library renders it ("-12.5", "1E+3"), or a text when it is no JSON
  // number (an infinity).
  JsonWriter& number(std::string_view rendered);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // The shorthand for one member: key(name) then the value.
  template <typename Value>
  JsonWriter& member(std::string_view name, const Value& value) {
    key(name);
    return write(value);
  }

  // Prints the document and a line end on standard output.
  void print() const;
  const std::string& document() const { return out_; }

 private:
  JsonWriter& write(std::string_view value) { return text(value); }
  JsonWriter& write(const char* value) { return text(std::string_view(value)); }
  JsonWriter& write(const std::string& value) { return text(std::string_view(value)); }
  JsonWriter& write(const std::optional<std::string>& value) { return text(value); }
  JsonWriter& write(const QzbString& value) { return text(value); }
  JsonWriter& write(bool value) { return boolean(value); }
  JsonWriter& write(int value) { return number(value); }
  JsonWriter& write(long long value) { return number(value); }
  JsonWriter& write(unsigned long long value) { return number(static_cast<long long>(value)); }
  JsonWriter& write(unsigned long value) { return number(static_cast<long long>(value)); }

  // A comma before every value but the first of its object or array.
  void separate();

  std::string out_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace qzb
