#include "platform/msg/qzmsg13_catalog.h"

#include <cstddef>
#include <cstdint>

#include "platform/chr/encoding.h"
#include "platform/chr/utf8.h"

namespace qzmsg13 {
namespace {

bool isBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

bool isUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t offset = 0; offset < text.size();) {
    std::uint32_t codePoint;
    const int length = np_utf8_decode(bytes + offset, text.size() - offset, &codePoint);
    if (length < 0) return false;
    offset += static_cast<std::size_t>(length);
  }
  return true;
}

// One non-comment line; false with `what` set when it is malformed.
bool parseLine(std::string_view line, TextMap& texts, std::string& what) {
  std::size_t position = 0;
  long long number = 0;
  while (position < line.size() && line[position] >= '0' && line[position] <= '9') {
    number = number * 10 + (line[position] - '0');
    // Tested after each digit, so the value never passes 9999999999 and cannot overflow.
    if (number > kLargestMessageNumber) {
      what = "the message number is too large";
      return false;
    }
    ++position;
  }
  if (position == 0) {
    what = "a line must begin with a message number";
    return false;
  }
  if (position == line.size() || line[position] != '\t') {
    what = "a message number must be followed by a tab";
    return false;
  }
  // Only the first tab separates; further ones belong to the text.
  const std::string_view text = line.substr(position + 1);
  if (text.empty()) {
    what = "the text of message " + std::to_string(number) + " is empty";
    return false;
  }
  // Numbers are compared by value, so "7" and "007" clash.
  if (!texts.emplace(static_cast<int>(number), std::string(text)).second) {
    what = "message " + std::to_string(number) + " appears twice";
    return false;
  }
  return true;
}

}  // namespace

bool parseCatalogue(std::string_view data, TextMap& texts, std::string& reason) {
  texts.clear();
  if (const np_enc_mark* mark = np_enc_mark_at(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()));
      mark != nullptr && mark->encoding == NP_ENC_UTF8) {
    data.remove_prefix(static_cast<std::size_t>(mark->length));
  }
  std::size_t lineNumber = 0;
  while (!data.empty()) {
    ++lineNumber;
    const std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string what;
    if (line.find('\0') != std::string_view::npos) {
      what = "the line holds a zero byte";
    } else if (!isUtf8(line)) {
      what = "the line is not valid UTF-8";
    } else if (line.empty() || line.front() == '#' || isBlank(line)) {
      continue;
    } else if (parseLine(line, texts, what)) {
      continue;
    }
    reason = "line " + std::to_string(lineNumber) + ": " + what;
    texts.clear();
    return false;
  }
  return true;
}

}  // namespace qzmsg13
