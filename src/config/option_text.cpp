// The text rules of option files.
#include "src/config/option_text.h"

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"

namespace {

constexpr const char* kSource = "src/qzbconfigfile";

bool isAsciiSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t startOfText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[start]);
    if (c < 0x80) {
      if (!isAsciiSpace(c)) break;
      ++start;
      continue;
    }
    int length = 1;
    if (np_uchar_isspace(text.data() + start, &length) == 0) break;
    start += static_cast<std::size_t>(length);
  }
  return start;
}

std::size_t endOfText(std::string_view text, std::size_t start) {
  std::size_t end = text.size();
  while (end > start) {
    const unsigned char c = static_cast<unsigned char>(text[end - 1]);
    if (c < 0x80) {
      if (!isAsciiSpace(c)) break;
      --end;
      continue;
    }
    std::size_t lead = end - 1;
    while (lead > start && np_utf8_is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
    int length = 1;
    if (np_uchar_isspace(text.data() + lead, &length) == 0 ||
        lead + static_cast<std::size_t>(length) != end) {
      break;
    }
    end = lead;
  }
  return end;
}

}  // namespace

std::string_view trimmedOptionText(std::string_view text) {
  const std::size_t start = startOfText(text);
  return text.substr(start, endOfText(text, start) - start);
}

std::string_view trimmedOptionTextEnd(std::string_view text) {
  return text.substr(0, endOfText(text, 0));
}

bool staysOnOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos &&
         np_uchar_validlength(text.data(), static_cast<long>(text.size())) ==
             static_cast<long>(text.size());
}

bool readsBackAsKey(std::string_view key) {
  return staysOnOneLine(key) && key.find('=') == std::string_view::npos &&
         (key.empty() || key.front() != '#') && trimmedOptionText(key).size() == key.size();
}

QzbString whyNotAKey(std::string_view key) {
  return readsBackAsKey(key) ? QzbString()
                             : qzbMessage(kSource, qzbmsg::base::kOptionKeyNotWritable);
}

QzbString whyNotOnOneLine(std::string_view text) {
  return staysOnOneLine(text) ? QzbString()
                              : qzbMessage(kSource, qzbmsg::base::kOptionTextNotWritable);
}
