// Work-table URIs: "qzwt://table?name=Type'value',other#start=10,count=100", with typed
// column descriptors checked through the variant, and the row range.
#include <new>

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
const QzbString kQuote("'", true);
const QzbString kEscapedQuote("%27", true);
const QzbString kEscapedComma("%2C", true);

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

// A value between quotes with its quotes and commas escaped, so that the descriptor list
// can be split again.
bool appendQuoted(QzbString* descriptor, const QzbString& value) {
  QzbString escaped(value);
  escaped = escaped.replace(kQuote, kEscapedQuote, 0, -1);
  escaped = escaped.replace(kComma, kEscapedComma, 0, -1);
  bool failed = escaped.isNull();
  descriptor->append("'", &failed);
  if (!failed) descriptor->append(escaped, &failed);
  if (!failed) descriptor->append("'", &failed);
  return !failed;
}

class QzWorkTableURIImpl final : public QzWorkTableURI {
 public:
  QzWorkTableURIImpl(const QzbString& tableName, int64 start, int64 count)
      : tableName_(tableName), start_(start), count_(count) {
    appendStart();
    appendCount();
  }
  ~QzWorkTableURIImpl() {
    while (first_ != nullptr) {
      Column* next = first_->next;
      delete first_;
      first_ = next;
    }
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
  int getColumnCount() override { return columnCount_; }
  QzbString getTableName() override { return tableName_; }
  bool getRange(int64* start, int64* count) override;
  void setTableName(const QzbString& name) override { tableName_ = name; }
  bool setRange(int64 start, int64 count, QzbString* error) override;

 private:
  struct Column {
    Column* next;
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
  int columnCount_ = 0;
  Column* first_ = nullptr;
  Column* last_ = nullptr;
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
// between quotes. Typed values other than strings must convert to their type; they are
// written as given, strings and untyped values with quotes and commas escaped.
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
  descriptor->append(name, &failed);
  if (present(value) && !failed) descriptor->append("=", &failed);
  if (present(value) && !failed) {
    if (checked) {
      descriptor->append(qzbTypeToString(static_cast<qzbType>(type)), &failed);
      if (!failed) descriptor->append("'", &failed);
      if (!failed) descriptor->append(value, &failed);
      if (!failed) descriptor->append("'", &failed);
    } else {
      if (type == qzbTypeString) descriptor->append("String", &failed);
      failed = failed || !appendQuoted(descriptor, value);
    }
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
  for (const Column* c = first_; c != nullptr; c = c->next) {
    if (c->name.compare(name, false) == 0) {
      report(error, kSource, qzbmsg::base::kDuplicateName, "column", name.asCstr());
      return false;
    }
  }
  Column* column = new (std::nothrow) Column{nullptr, name, value, type};
  if (column == nullptr) {
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
    return false;
  }
  // The column text is built aside, so that a failure leaves the URI as it was.
  QzbString descriptor;
  if (!describe(name, value, type, &descriptor, error)) {
    delete column;
    return false;
  }
  QzbString columns(columnText_);
  bool failed = false;
  if (present(columns)) columns.append(",", &failed);
  if (!failed) columns.append(descriptor, &failed);
  if (failed) {
    report(error, kSource, qzbmsg::base::kAllocationFailed, "(column descriptor)");
    delete column;
    return false;
  }
  columnText_ = columns;
  if (last_ == nullptr)
    first_ = column;
  else
    last_->next = column;
  last_ = column;
  ++columnCount_;
  if (error != nullptr) error->setNull();
  return true;
}

bool QzWorkTableURIImpl::getColumn(int index, QzbString* name, QzbString* value, int* type) {
  if (index < 0 || index >= columnCount_) {
    name->setNull();
    value->setNull();
    *type = 0;
    return false;
  }
  const Column* column = first_;
  for (int i = 0; i < index; ++i) column = column->next;
  *name = column->name;
  *value = column->value;
  *type = column->type;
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

// Adds the columns of a descriptor list such as "id=Integer'42',note=String'a%2Cb'"; false
// when one is rejected.
bool addColumns(QzWorkTableURI* uri, QzbString columns) {
  while (present(columns)) {
    QzbString item;
    const int comma = columns.find(kComma, 0);
    if (comma >= 0) {
      item = columns.mid(0, comma);
      columns = trimmed(columns.mid(static_cast<unsigned int>(comma + 1), -1));
    } else {
      item = columns;
      columns.setNull();
    }
    item.trim(true, true);
    QzbString value;
    int type = 0;
    const int equals = item.find(kEquals, 0);
    const QzbString name = trimmed(equals >= 0 ? item.mid(0, equals) : item);
    if (equals > 0) {
      QzbString typed = item.mid(static_cast<unsigned int>(equals + 1), -1);
      typed.trim(true, false);
      const int quote = typed.find(kQuote, 0);
      const int length = static_cast<int>(typed.length());
      if (quote >= 1) {
        QzbString typeName = typed.mid(0, quote);
        typeName.trim(false, true);
        type = qzbTypeFromString(typeName.asCstr());
        value = typed.mid(static_cast<unsigned int>(quote + 1), length - quote - 2);
      } else if (quote == 0) {
        value = typed.mid(1, length - 2);
      } else {
        // Written by hand without quotes: the text as it stands.
        value = typed;
      }
      value = value.replace(kEscapedQuote, kQuote, 0, -1);
      value = value.replace(kEscapedComma, kComma, 0, -1);
    }
    if (!uri->addColumn(name, value, type, nullptr)) return false;
  }
  return true;
}

}  // namespace

QzWorkTableURI* getWorkTableURIFromComponents(const QzbString& tableName, int64 start,
                                              int64 count) {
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
  if (at < 0) return getWorkTableURIFromComponents(rest);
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
  QzWorkTableURI* uri = getWorkTableURIFromComponents(tableName, start, count);
  if (uri != nullptr && !addColumns(uri, columns)) {
    uri->release();
    return nullptr;
  }
  return uri;
}

}  // namespace qzb_uri
