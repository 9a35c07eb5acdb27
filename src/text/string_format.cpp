// qzbStringFormat: a small printf-like formatter. It renders into one growing string; the
// numbers take the text of numeric assignment, and unrecognised directives are copied.
#include <cstdarg>
#include <cstring>

#include "platform/chr/uchar.h"
#include "src/text/number_text.h"
#include "src/text/string_builder.h"
#include "src/text/string_format_internal.h"

namespace {

// Room for the format's own text and a few rendered arguments before the first growth.
constexpr unsigned int kExpectedArgumentBytes = 32;

class VaArguments final : public QzbFormatArguments {
 public:
  explicit VaArguments(std::va_list* list) : list_(list) {}
  const char* text() override { return va_arg(*list_, const char*); }
  const QzbString* string() override { return va_arg(*list_, const QzbString*); }
  // "long" is 32 bits wide in the formatter's convention.
  std::int32_t int32() override { return va_arg(*list_, int); }
  std::uint32_t uint32() override { return va_arg(*list_, unsigned int); }
  std::int64_t int64() override { return va_arg(*list_, long long); }
  std::uint64_t uint64() override { return va_arg(*list_, unsigned long long); }
  double real() override { return va_arg(*list_, double); }

 private:
  std::va_list* list_;
};

void addText(QzbStringBuilder& out, const char* text, std::size_t bytes) {
  out.add(text, np_uchar_nlength(text, static_cast<int>(bytes)), static_cast<int>(bytes));
}

template <typename Number>
void addNumber(QzbStringBuilder& out, Number value) {
  char text[qzb_number::kTextSize];
  const int bytes = qzb_number::text(value, text);
  out.add(text, bytes, bytes);
}

// The directive after "%l" at p; returns where formatting continues.
const char* longDirective(QzbStringBuilder& out, const char* p, QzbFormatArguments& arguments) {
  bool wide = false;
  for (; *p == 'l'; ++p) wide = true;
  switch (*p) {
    case 'd':
    case 'i':
      if (wide)
        addNumber(out, arguments.int64());
      else
        addNumber(out, std::int64_t{arguments.int32()});
      return p + 1;
    case 'u':
      if (wide)
        addNumber(out, arguments.uint64());
      else
        addNumber(out, std::uint64_t{arguments.uint32()});
      return p + 1;
    default:
      // "%l" and the character after it, which formatting copies from p on; a "%" there is
      // taken here so that it does not start a directive.
      out.add("%l", 2, 2);
      if (*p == '%') {
        out.add("%", 1, 1);
        ++p;
      }
      return p;
  }
}

}  // namespace

QzbString qzbFormatWith(const char* format, QzbFormatArguments& arguments) {
  if (format == nullptr || *format == '\0') return QzbString();
  const std::size_t formatBytes = std::strlen(format);
  QzbStringBuilder out(static_cast<unsigned int>(formatBytes) + kExpectedArgumentBytes);
  const char* p = format;
  const char* const end = format + formatBytes;
  while (p < end) {
    const char* percent = static_cast<const char*>(std::memchr(p, '%', end - p));
    if (percent == nullptr) percent = end;
    if (percent > p) addText(out, p, percent - p);
    if (percent == end) break;
    p = percent + 1;
    switch (*p) {
      case '\0':
        out.add("%", 1, 1);
        break;
      case '%':
        out.add("%", 1, 1);
        ++p;
        break;
      case 's': {
        const char* text = arguments.text();
        if (text != nullptr) addText(out, text, std::strlen(text));
        ++p;
        break;
      }
      case 'S': {
        const QzbString* string = arguments.string();
        if (string != nullptr && !string->isNull()) {
          out.add(string->asCstr(), static_cast<int>(string->length()),
                  static_cast<int>(string->cStrSize() - 1));
        }
        ++p;
        break;
      }
      case 'd':
        addNumber(out, std::int64_t{arguments.int32()});
        ++p;
        break;
      case 'g':
        addNumber(out, arguments.real());
        ++p;
        break;
      case 'l':
        p = longDirective(out, p + 1, arguments);
        break;
      case 'I':
        if (std::strncmp(p + 1, "64u", 3) == 0) {
          addNumber(out, arguments.uint64());
          p += 4;
        } else if (std::strncmp(p + 1, "64i", 3) == 0) {
          addNumber(out, arguments.int64());
          p += 4;
        } else {
          // "%" alone; the "I" is dropped.
          out.add("%", 1, 1);
          ++p;
        }
        break;
      default:
        // Not a directive: "%" here, the character itself with the text that follows.
        out.add("%", 1, 1);
        break;
    }
  }
  return out.result();
}

QzbString qzbStringFormat(const char* format, ...) {
  std::va_list list;
  va_start(list, format);
  VaArguments arguments(&list);
  QzbString result = qzbFormatWith(format, arguments);
  va_end(list);
  return result;
}
