// The JSON writer of --json: structure, commas and the escaping of texts.
#include "json.h"

#include <cstdio>

#include "printable.h"

namespace qzb {

namespace {

void appendEscape(std::string& out, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", value);
  out += escape;
}

}  // namespace

CLI::Option* addJsonFlag(CLI::App* verb, bool* json) {
  return verb->add_flag("--json", *json,
                        "Print one JSON document on standard output, with the fields of the "
                        "text form");
}

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::beginObject() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  text(name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::text(std::string_view value) {
  separate();
  out_ += '"';
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t length = utf8SequenceLength(value, i);
    const auto byte = static_cast<unsigned char>(value[i]);
    if (length == 0) {
      appendEscape(out_, 0xDC00 + byte);
      ++i;
      continue;
    }
    const char32_t code = utf8CodePoint(value, i, length);
    if (code == '"' || code == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(code);
    } else if (code == '\n') {
      out_ += "\\n";
    } else if (code == '\r') {
      out_ += "\\r";
    } else if (code == '\t') {
      out_ += "\\t";
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      appendEscape(out_, static_cast<unsigned>(code));
    } else {
      out_.append(value.substr(i, length));
    }
    i += length;
  }
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::text(const std::optional<std::string>& value) {
  return value ? text(std::string_view(*value)) : null();
}

JsonWriter& JsonWriter::text(const QzbString& value) {
  return value.isNull() ? null() : text(std::string_view(value.asCstr()));
}

JsonWriter& JsonWriter::number(std::string_view rendered) {
  // -?digits[.digits][(e|E)[+-]digits], with no leading zero before further digits.
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < rendered.size() && rendered[i] >= '0' && rendered[i] <= '9') ++i;
    return i - start;
  };
  if (i < rendered.size() && rendered[i] == '-') ++i;
  const std::size_t integerStart = i;
  bool valid = digits() > 0 && !(rendered[integerStart] == '0' && i - integerStart > 1);
  if (valid && i < rendered.size() && rendered[i] == '.') {
    ++i;
    valid = digits() > 0;
  }
  if (valid && i < rendered.size() && (rendered[i] == 'e' || rendered[i] == 'E')) {
    ++i;
    if (i < rendered.size() && (rendered[i] == '+' || rendered[i] == '-')) ++i;
    valid = digits() > 0;
  }
  if (!valid || i != rendered.size()) return text(rendered);
  separate();
  out_.append(rendered);
  return *this;
}

JsonWriter& JsonWriter::number(long long value) {
  separate();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

void JsonWriter::print() const {
  std::fwrite(out_.data(), 1, out_.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace qzb
