// Work-table URIs: "qzwt://table?name=Type'value',other#start=10,count=100", with typed
// column descriptors checked through the variant, and the row range.
#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "platform/log/qzlog.h"
#include "qzbase/messages.h"
#include "qzbase/variant.h"
#include "src/core/message_ids.h"
#include "src/uri/uri_internal.h"

namespace {

using qzb_uri::present;

constexpr const char* kSource = "src/qzwturi";

const QzbString kQuestionMark("?", true);
const QzbString kHash("#", true);
const QzbString kEquals("=", true);
const QzbString kComma(",", true);

// Reports a catalogue message into `error` when it is given, otherwise to the work-table
// logger.
template <typename... Arguments>
void report(QzbString* error, QzbMessageSource source, const QzbMessageId<Arguments...>& message,
            std::type_identity_t<Arguments>... arguments) {
  if (error != nullptr) {
    *error = qzbMessage(source, message, arguments...);
  } else {
    qzlogMessage(qzlogGetLogger("QZ.Base.URI.WorkTable"), QZLOG_INFO, source.name, source.line,
                 message.number, arguments...);
  }
}

QzbString trimmed(QzbString text) {
  text.trim(true, true);
  return text;
}

// Whether a variant holding a value as text converts to the typed column's type; `word`
// names the type in the message otherwise.
bool convertsTo(const QzbDatavar& value, int type, const char** word) {
  bool error = false;
  switch (type) {
    case qzbTypeBoolean:
      *word = "boolean";
      value.asBool(&error);
      return !error;
    case qzbTypeInteger:
      *word = "integer";
      value.asInt64(&error);
      return !error;
    case qzbTypeReal:
      *word = "real";
      value.asReal(&error);
      return !error;
    default:
      *word = "date";
      return !value.asDate().isNull();
  }
}

// Bytes of a column text that a value or name cannot hold as they stand.
constexpr char kQuoteChar = '\'';
constexpr char kCommaChar = ',';
constexpr std::string_view kEscapedQuoteText = "%27";
constexpr std::string_view kEscapedCommaText = "%2C";
// A column name ends at these; a table name at these.
constexpr std::string_view kColumnNameStops = ",=#";
constexpr std::string_view kTableNameStops = "?#";
// The column text ends at the first of these, so no value may hold one.
constexpr char kRangeMark = '#';
// Bytes in the longest UTF-8 sequence.
constexpr int kLongestSequence = 4;

std::string_view bytesOf(const QzbString& text) {
  return QzbStringAccess::bytes(text);
}

// The start of the last character of a non-empty text.
std::size_t lastCharacter(std::string_view text) {
  std::size_t at = text.size() - 1;
  for (int k = 1; k < kLongestSequence && at > 0 &&
                  np_utf8_is_continuation(static_cast<unsigned char>(text[at]));
       ++k)
    --at;
  return at;
}

// `text` without white space at either end, as QzbString::trim takes it off; the trailing
// side is looked at from the end, so trimming costs only the blanks removed.
std::string_view trimmedView(std::string_view text, bool leading, bool trailing) {
  int length = 1;
  if (leading) {
    std::size_t from = 0;
    while (from < text.size() && np_uchar_isspace(text.data() + from, &length))
      from += static_cast<std::size_t>(length);
    text.remove_prefix(std::min(from, text.size()));
  }
  while (trailing && !text.empty()) {
    const std::size_t last = lastCharacter(text);
    if (!np_uchar_isspace(text.data() + last, &length) ||
        last + static_cast<std::size_t>(length) != text.size())
      break;
    text.remove_suffix(text.size() - last);
  }
  return text;
}

// Whether a name reads back as itself: no byte that ends it in the text, no white space
// at either end.
bool readsBack(const QzbString& name, std::string_view stops) {
  const std::string_view bytes = bytesOf(name);
  return bytes.find_first_of(stops) == std::string_view::npos &&
         trimmedView(bytes, true, true).size() == bytes.size();
}

bool assignView(QzbString* out, std::string_view bytes) {
  return QzbStringAccess::doAssign(*out, bytes.data(), -1, static_cast<int>(bytes.size()));
}

// Appends bytes to an owned or null text; *failed is set when memory is short.
void appendBytes(QzbString* text, std::string_view bytes, bool* failed) {
  if (*failed || bytes.empty()) return;
  const int size = static_cast<int>(bytes.size());
  *failed =
      (QzbStringAccess::record(*text) == nullptr && !QzbStringAccess::prepWrite(*text)) ||
      !QzbStringAccess::doAppend(*text, bytes.data(), np_uchar_nlength(bytes.data(), size), size);
}

// A value between quotes with its quotes and commas escaped, so that the descriptor list
// can be split again.
bool appendQuoted(QzbString* descriptor, const QzbString& value) {
  bool failed = false;
  descriptor->append("'", &failed);
  const std::string_view bytes = bytesOf(value);
  std::size_t from = 0;
  while (!failed && from < bytes.size()) {
    const std::size_t special = bytes.find_first_of("',", from);
    const std::size_t plain = (special == std::string_view::npos ? bytes.size() : special) - from;
    appendBytes(descriptor, bytes.substr(from, plain), &failed);
    if (special == std::string_view::npos) break;
    appendBytes(descriptor, bytes[special] == kQuoteChar ? kEscapedQuoteText : kEscapedCommaText,
                &failed);
    from = special + 1;
  }
  if (!failed) descriptor->append("'", &failed);
  return !failed;
}

// The value of a column item with its escaped quotes and commas decoded.
std::string decodedValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string_view rest = value.substr(i);
    if (rest.starts_with(kEscapedQuoteText)) {
      out += kQuoteChar;
      i += kEscapedQuoteText.size() - 1;
    } else if (rest.starts_with(kEscapedCommaText)) {
      out += kCommaChar;
      i += kEscapedCommaText.size() - 1;
    } else {
      out += value[i];
    }
  }
  return out;
}

class QzWorkTableURIImpl final : public QzWorkTableURI {
 public:
  QzWorkTableURIImpl(const QzbString& tableName, int64 start, int64 count)
      : tableName_(tableName), start_(start), count_(count) {
    appendStart();
    appendCount();
  }

  void release() override { delete this; }
  QzbString getScheme() override { return QzbString("qzwt", true); }
  QzbString getServer() override { return QzbString(); }
  QzbString getPath() override { return getTableName(); }
  QzbString getQuery() override { return columnText_; }
  QzbString getFragment() override { return rangeText_; }
  QzbString getURIString() override { return build(tableName_); }
  QzbString getEscapedURIString() override { return build(qzb_uri::escapedOrRaw(tableName_)); }
  QzReposURI* asReposURI() override { return nullptr; }
  QzDataURI* asDataURI() override { return nullptr; }

  bool addColumn(const QzbString& name, const QzbString& value, int type,
                 QzbString* error) override;
  bool getColumn(int index, QzbString* name, QzbString* value, int* type) override;
  int getColumnCount() override { return static_cast<int>(columns_.size()); }
  QzbString getTableName() override { return tableName_; }
  bool getRange(int64* start, int64* count) override;
  void setTableName(const QzbString& name) override;
  bool setRange(int64 start, int64 count, QzbString* error) override;

 private:
  struct Column {
    QzbString name;
    QzbString value;
    int type;
  };

  QzbString build(const QzbString& tableName) const;
  bool appendRange(const char* format, int64 value);
  bool appendStart() { return start_ == -1 || appendRange("start=%I64i", start_); }
  bool appendCount() {
    return count_ == -1 ||
           appendRange(present(rangeText_) ? ",count=%I64i" : "count=%I64i", count_);
  }
  bool describe(const QzbString& name, const QzbString& value, int type, QzbString* descriptor,
                QzbString* error);

  QzbString tableName_;
  int64 start_;
  int64 count_;
  // Columns in the order added, and their names case-folded, for the duplicate check.
  std::vector<Column> columns_;
  std::unordered_set<std::string> foldedNames_;
  QzbString columnText_;
  QzbString rangeText_;
};

QzbString QzWorkTableURIImpl::build(const QzbString& tableName) const {
  QzbString text = qzbStringFormat("qzwt://%S", &tableName);
  if (present(columnText_)) {
    text.append("?", nullptr);
    text.append(columnText_, nullptr);
  }
  if (present(rangeText_)) {
    text.append("#", nullptr);
    text.append(rangeText_, nullptr);
  }
  return text;
}

bool QzWorkTableURIImpl::appendRange(const char* format, int64 value) {
  const QzbString part = qzbStringFormat(format, value);
  bool failed = part.isNull();
  if (!failed) rangeText_.append(part, &failed);
  return !failed;
}

void QzWorkTableURIImpl::setTableName(const QzbString& name) {
  if (!readsBack(name, kTableNameStops)) {
    report(nullptr, kSource, qzbmsg::base::kInvalidValue, name.asCstr(), "table name");
    return;
  }
  tableName_ = name;
}

bool QzWorkTableURIImpl::setRange(int64 start, int64 count, QzbString* error) {
  rangeText_.setNull();
  start_ = start;
  if (!appendStart()) {
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(URI fragment)");
    return false;
  }
  count_ = count;
  if (!appendCount()) {
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(URI fragment)");
    return false;
  }
  return true;
}

bool QzWorkTableURIImpl::getRange(int64* start, int64* count) {
  if (start_ < 0) {
    *start = 0;
    *count = 0;
    return false;
  }
  *start = start_;
  *count = count_;
  return true;
}

// The descriptor of a column: the name, and for a value "=", the type name and the value
// between quotes with its quotes and commas escaped. Typed values other than strings must
// convert to their type.
bool QzWorkTableURIImpl::describe(const QzbString& name, const QzbString& value, int type,
                                  QzbString* descriptor, QzbString* error) {
  const bool checked = type == qzbTypeBoolean || type == qzbTypeInteger || type == qzbTypeReal ||
                       type == qzbTypeDate;
  if (present(value) && checked) {
    QzbDatavar variant;
    variant.assign(value);
    // A variant left without its text (no memory) would pass any value.
    if (variant.isNull()) {
      report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
      return false;
    }
    const char* word = "";
    if (!convertsTo(variant, type, &word)) {
      report(error, kSource, qzbmsg::base::kInvalidValue, value.asCstr(), word);
      return false;
    }
  }
  bool failed = false;
  descriptor->append(",", &failed);
  if (!failed) descriptor->append(name, &failed);
  if (present(value) && !failed) descriptor->append("=", &failed);
  if (present(value) && !failed) {
    if (checked)
      descriptor->append(qzbTypeToString(static_cast<qzbType>(type)), &failed);
    else if (type == qzbTypeString)
      descriptor->append("String", &failed);
    failed = failed || !appendQuoted(descriptor, value);
  }
  if (failed) report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
  return !failed;
}

bool QzWorkTableURIImpl::addColumn(const QzbString& name, const QzbString& value, int type,
                                   QzbString* error) {
  if (!present(name)) {
    report(error, kSource, qzbmsg::base::kEmptyColumnName);
    return false;
  }
  if (!readsBack(name, kColumnNameStops)) {
    report(error, kSource, qzbmsg::base::kInvalidValue, name.asCstr(), "column name");
    return false;
  }
  if (bytesOf(value).find(kRangeMark) != std::string_view::npos) {
    report(error, kSource, qzbmsg::base::kInvalidValue, value.asCstr(), "column value");
    return false;
  }
  const QzbString folded = qzbCaseFold(name);
  if (folded.isNull()) {
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
    return false;
  }
  const std::string key(bytesOf(folded));
  if (foldedNames_.contains(key)) {
    report(error, kSource, qzbmsg::base::kDuplicateName, "column", name.asCstr());
    return false;
  }
  // The descriptor is built aside and appended in one piece, so that a failure leaves the
  // URI as it was. The column text grows in place: adding columns costs their size.
  QzbString descriptor;
  if (!describe(name, value, type, &descriptor, error)) return false;
  const std::string_view written = bytesOf(descriptor).substr(present(columnText_) ? 0 : 1);
  try {
    foldedNames_.insert(key);
    columns_.push_back(Column{name, value, type});
  } catch (const std::bad_alloc&) {
    foldedNames_.erase(key);
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
    return false;
  }
  bool failed = false;
  appendBytes(&columnText_, written, &failed);
  if (failed) {
    columns_.pop_back();
    foldedNames_.erase(key);
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
    return false;
  }
  if (error != nullptr) error->setNull();
  return true;
}

bool QzWorkTableURIImpl::getColumn(int index, QzbString* name, QzbString* value, int* type) {
  if (index < 0 || index >= getColumnCount()) {
    name->setNull();
    value->setNull();
    *type = 0;
    return false;
  }
  const Column& column = columns_[static_cast<std::size_t>(index)];
  *name = column.name;
  *value = column.value;
  *type = column.type;
  return true;
}

// The start and count of a range text such as "start=10,count=100"; keys in any case, and
// an unknown key ends the range.
void parseRange(QzbString rest, int64* start, int64* count) {
  while (present(rest)) {
    const int equals = rest.find(kEquals, 0);
    if (equals < 0) break;
    const QzbString key = trimmed(rest.mid(0, equals));
    rest = rest.mid(static_cast<unsigned int>(equals + 1), -1);
    QzbString value = rest;
    const int comma = rest.find(kComma, 0);
    if (comma >= 0) {
      value = rest.mid(0, comma);
      rest = rest.mid(static_cast<unsigned int>(comma + 1), -1);
    }
    value.trim(true, true);
    if (key.compare("count", false) == 0)
      *count = value.asInt64(nullptr);
    else if (key.compare("start", false) == 0)
      *start = value.asInt64(nullptr);
    else
      break;
  }
}

// One column item, "name", "name=Type'value'" or "name='value'", added to the URI; false
// when it is rejected.
bool addItem(QzWorkTableURI* uri, std::string_view item) {
  QzbString name;
  QzbString value;
  int type = 0;
  const std::size_t equals = item.find('=');
  bool ok = assignView(&name, trimmedView(item.substr(0, equals), true, true));
  if (equals != std::string_view::npos && equals > 0) {
    const std::string_view typed = trimmedView(item.substr(equals + 1), true, false);
    const std::size_t quote = typed.find(kQuoteChar);
    std::string_view quoted = typed;
    if (quote != std::string_view::npos) {
      if (quote >= 1) {
        const std::string typeName(trimmedView(typed.substr(0, quote), false, true));
        type = qzbTypeFromString(typeName.c_str());
      }
      // From after the quote to before the last character (the closing quote).
      const std::size_t from = quote + 1;
      const std::size_t to = lastCharacter(typed);
      quoted = from <= to ? typed.substr(from, to - from) : std::string_view();
    }
    ok = ok && assignView(&value, decodedValue(quoted));
  }
  return ok && uri->addColumn(name, value, type, nullptr);
}

// Adds the columns of a descriptor list such as "id=Integer'42',note=String'a%2Cb'"; false
// when one is rejected. The list comes trimmed; each item is looked at once, so the cost
// follows the text's size.
bool addColumns(QzWorkTableURI* uri, std::string_view columns) {
  while (!columns.empty()) {
    const std::size_t comma = columns.find(kCommaChar);
    const std::string_view item = trimmedView(columns.substr(0, comma), true, true);
    columns = comma == std::string_view::npos ? std::string_view()
                                              : trimmedView(columns.substr(comma + 1), true, false);
    if (!addItem(uri, item)) return false;
  }
  return true;
}

}  // namespace

QzWorkTableURI* getWorkTableURIFromComponents(const QzbString& tableName, int64 start,
                                              int64 count) {
  if (!readsBack(tableName, kTableNameStops)) {
    report(nullptr, kSource, qzbmsg::base::kInvalidValue, tableName.asCstr(), "table name");
    return nullptr;
  }
  return new (std::nothrow) QzWorkTableURIImpl(tableName, start, count);
}

QzWorkTableURI* getWorkTableURIFromComponents(const QzbString& tableName) {
  return getWorkTableURIFromComponents(tableName, -1, -1);
}

namespace qzb_uri {

QzWorkTableURI* parseWorkTableURI(const QzbString& text) {
  QzbString rest = trimmed(text).mid(7, -1);
  int at = rest.find(kQuestionMark, 0);
  const bool hasColumns = at >= 0;
  if (!hasColumns) at = rest.find(kHash, 0);
  // The table name is taken as the text gives it.
  if (at < 0) return new (std::nothrow) QzWorkTableURIImpl(rest, -1, -1);
  const QzbString tableName = trimmed(rest.mid(0, at));
  rest = rest.mid(static_cast<unsigned int>(at + 1), -1);
  QzbString columns;
  bool hasRange = !hasColumns;
  if (hasColumns) {
    const int hash = rest.find(kHash, 0);
    columns = trimmed(hash >= 0 ? rest.mid(0, hash) : rest);
    hasRange = hash >= 0;
    if (hasRange) rest = rest.mid(static_cast<unsigned int>(hash + 1), -1);
  }
  int64 start = -1;
  int64 count = -1;
  if (hasRange) parseRange(rest, &start, &count);
  QzWorkTableURI* uri = new (std::nothrow) QzWorkTableURIImpl(tableName, start, count);
  if (uri != nullptr && !addColumns(uri, QzbStringAccess::bytes(columns))) {
    uri->release();
    return nullptr;
  }
  return uri;
}

}  // namespace qzb_uri
