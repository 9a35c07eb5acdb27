// Templates: parsing into tokens and a variable table, lazy values and rendering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "platform/log/qzlog.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"
#include "src/template/template_internal.h"
#include "src/text/string_internal.h"

namespace {

constexpr const char* kSource = "src/qzbtemplate";

enum class State { kTextStart, kInText, kAfterOpen, kInName, kAfterClose };

// The token loggers, fetched once: loggers live as long as the process.
qzLogger* constantLogger() {
  static qzLogger* const logger = qzlogGetLogger("QZ.Base.Template.TokenConstant");
  return logger;
}
qzLogger* variableLogger() {
  static qzLogger* const logger = qzlogGetLogger("QZ.Base.Template.TokenVariable");
  return logger;
}

const char* quoted(char closing) {
  return closing == '}' ? "'}'" : "']'";
}

}  // namespace

namespace {

// Appends a piece to a render's output. The first piece gives the output a record of its
// own of `expectedBytes`, so that later pieces are mostly copied in place.
bool appendPiece(QzbString* output, const char* bytes, std::size_t size, unsigned int characters,
                 unsigned int expectedBytes) {
  QzbString::InternalString* record = QzbStringAccess::record(*output);
  if (record == nullptr) {
    record = QzbStringAccess::newString(std::max(expectedBytes, static_cast<unsigned int>(size)));
    if (record == nullptr) return false;
    record->buffer[0] = '\0';
    QzbStringAccess::replaceString(*output, record);
  }
  // A piece that starts with a continuation byte may complete a character left open, so
  // the string's own append counts it.
  if (record->bytes + size >= record->capacity || qzAtomGet(&record->references) > 1 ||
      np_utf8_is_continuation(static_cast<unsigned char>(bytes[0])))
    return QzbStringAccess::doAppend(*output, bytes, static_cast<int>(characters),
                                     static_cast<int>(size));
  std::memcpy(record->buffer + record->bytes, bytes, size);
  record->bytes += static_cast<std::uint32_t>(size);
  record->buffer[record->bytes] = '\0';
  record->characters += characters;
  return true;
}

}  // namespace

bool TemplateToken::appendLogged(const QzbString& piece, QzbString* output, QzbString* error) {
  if (owner_->tracing())
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Appending: '%s'", piece.asCstr());
  const char* bytes = nullptr;
  std::size_t size = 0;
  // A null piece adds nothing.
  if (!QzbStringAccess::text(piece, &bytes, &size) ||
      appendPiece(output, bytes, size, QzbStringAccess::characters(piece), owner_->renderedBytes()))
    return true;
  output->setNull();
  *error = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
  return false;
}

TokenConstant::TokenConstant(QzbTemplateImpl* owner) : TemplateToken(constantLogger(), owner) {}

bool TokenConstant::appendTo(QzbString* output, QzbString* error) {
  return appendLogged(text_, output, error);
}

TokenVariable::TokenVariable(QzbTemplateImpl* owner) : TemplateToken(variableLogger(), owner) {}

bool TokenVariable::appendTo(QzbString* output, QzbString* error) {
  const bool tracing = owner_->tracing();
  if (tracing)
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Looking up variable: '%s'",
               text_.asCstr());
  if (variable_ == nullptr) variable_ = owner_->findVariable(text_, error);
  const QzbString* value =
      variable_ != nullptr ? owner_->resolveVariable(text_, variable_, error) : nullptr;
  if (value == nullptr) {
    if (tracing)
      qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Failed to retrieve variable: '%s'",
                 text_.asCstr());
    return false;
  }
  return appendLogged(*value, output, error);
}

QzbTemplateImpl::QzbTemplateImpl(QzbTemplateValueCB* callback)
    : logger_(qzlogGetLogger("QZ.Base.Template")), callback_(callback) {}

QzbTemplateImpl::~QzbTemplateImpl() {
  reset();
}

void QzbTemplateImpl::release() {
  delete this;
}

void QzbTemplateImpl::reset() {
  variables_.clear();
  for (std::unique_ptr<TemplateToken>& token : tokens_) token.reset();
  tokens_.clear();
}

int QzbTemplateImpl::getVariableCount() {
  return static_cast<int>(variables_.size());
}

QzbString QzbTemplateImpl::getVariable(int index, bool* isList, QzbString* error) {
  if (index < 0 || index >= getVariableCount()) {
    if (error != nullptr) *error = qzbMessage(kSource, qzbmsg::base::kVariableIndexOutOfRange);
    return QzbString();
  }
  const auto entry = std::next(variables_.begin(), index);
  if (isList != nullptr) *isList = entry->second.list;
  return entry->first;
}

TemplateVariable* QzbTemplateImpl::findVariable(const QzbString& name, QzbString* error) {
  const auto found = variables_.find(name);
  if (found != variables_.end()) return &found->second;
  *error = qzbMessage(kSource, qzbmsg::base::kUndefinedVariable, name.asCstr());
  return nullptr;
}

const QzbString* QzbTemplateImpl::resolveVariable(const QzbString& name, TemplateVariable* variable,
                                                  QzbString* error) {
  if (!variable->resolved && callback_ != nullptr &&
      !callback_->getValue(name, &variable->value, error))
    return nullptr;
  variable->resolved = true;
  error->setNull();
  return &variable->value;
}

QzbString QzbTemplateImpl::render(QzbString* error) {
  QzbString scratch;
  if (error == nullptr) error = &scratch;
  tracing_ = qzlogGetLevel(constantLogger()) <= QZLOG_DEBUG ||
             qzlogGetLevel(variableLogger()) <= QZLOG_DEBUG;
  QzbString output;
  for (const std::unique_ptr<TemplateToken>& token : tokens_) {
    if (!token->appendTo(&output, error)) {
      qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Failed to render the template: %s",
                 error->asCstr());
      return QzbString();
    }
  }
  renderedBytes_ = output.cStrSize();
  return output;
}

bool QzbTemplateImpl::parse(const QzbString& text, QzbString* error) {
  QzbString scratch;
  if (error == nullptr) error = &scratch;
  reset();
  text_ = text;
  error->setNull();
  const char* bytes = nullptr;
  std::size_t size = 0;
  if (!QzbStringAccess::text(text_, &bytes, &size) || size == 0) return true;

  // A token whose text is the byte range [start, start + count); false when memory for
  // the token, its text or its place in the list cannot be had.
  auto addToken = [this](TemplateToken* token, const char* start, std::size_t count) {
    std::unique_ptr<TemplateToken> owned(token);
    QzbString piece;
    if (owned == nullptr || !QzbStringAccess::doAssign(piece, start, -1, static_cast<int>(count)))
      return false;
    owned->setText(piece);
    try {
      tokens_.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  auto fail = [this, error](const QzbString& message) {
    reset();
    *error = message;
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Failed to parse the template: %s",
               message.asCstr());
    return false;
  };
  auto failMemory = [this, &fail]() {
    text_.setNull();
    return fail(qzbMessage(kSource, qzbmsg::base::kOutOfMemory));
  };

  State state = State::kTextStart;
  std::size_t pieceStart = 0;
  std::size_t nameStart = 0;
  char opening = 0;
  char closing = 0;
  int line = 1;
  std::size_t lineStart = 0;
  // Errors point at the delimiter of the faulty piece: its column in characters, from 1.
  std::size_t delimiterAt = 0;
  auto column = [&]() {
    int characters = 1;
    for (std::size_t k = lineStart; k < delimiterAt; ++k)
      if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) ++characters;
    return characters;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    switch (state) {
      case State::kTextStart:
        pieceStart = i;
        state = State::kInText;
        [[fallthrough]];
      case State::kInText:
        if (c == '{' || c == '[') {
          if (i > pieceStart &&
              !addToken(new (std::nothrow) TokenConstant(this), bytes + pieceStart, i - pieceStart))
            return failMemory();
          opening = c;
          delimiterAt = i;
          state = State::kAfterOpen;
        } else if (c == '}' || c == ']') {
          // The constant keeps one delimiter; after-close checks that it was doubled.
          if (!addToken(new (std::nothrow) TokenConstant(this), bytes + pieceStart,
                        i + 1 - pieceStart))
            return failMemory();
          closing = c;
          delimiterAt = i;
          state = State::kAfterClose;
        } else if (c == '\n') {
          ++line;
          lineStart = i + 1;
        } else {
          // Literal bytes up to the next delimiter or line end need no look of their own
          // (a zero byte stops the skip and is looked at alone).
          const std::size_t plain = std::strcspn(bytes + i, "{[]}\n");
          if (plain > 1) i += plain - 1;
        }
        break;
      case State::kAfterOpen:
        if (c == opening) {
          // A doubled opening: the second delimiter starts the next literal piece.
          pieceStart = i;
          state = State::kInText;
          break;
        }
        closing = opening == '{' ? '}' : ']';
        nameStart = i;
        state = State::kInName;
        [[fallthrough]];
      case State::kInName: {
        if (c == closing) {
          if (i == nameStart)
            return fail(qzbMessage(kSource, qzbmsg::base::kEmptyVariableName, line, column()));
          if (!addToken(new (std::nothrow) TokenVariable(this), bytes + nameStart, i - nameStart))
            return failMemory();
          const QzbString& name = tokens_.back()->text();
          try {
            const auto [entry, added] = variables_.try_emplace(name);
            if (!added)
              return fail(qzbMessage(kSource, qzbmsg::base::kDuplicateVariable, name.asCstr()));
            entry->second.list = opening == '[';
          } catch (const std::bad_alloc&) {
            return failMemory();
          }
          state = State::kTextStart;
          break;
        }
        const char delimiter[2] = {opening, '\0'};
        if (c == opening)
          return fail(qzbMessage(kSource, qzbmsg::base::kUnexpectedInVariableName, delimiter, line,
                                 column()));
        int length = 1;
        if (np_uchar_isspace(bytes + i, &length))
          return fail(qzbMessage(kSource, qzbmsg::base::kUnexpectedInVariableName, "white space",
                                 line, column()));
        // Delimiters are ASCII, so the rest of a multi-byte character needs no look.
        if (length > 1) i += static_cast<std::size_t>(length) - 1;
        break;
      }
      case State::kAfterClose:
        if (c == closing) {
          state = State::kTextStart;
          break;
        }
        {
          int length = 1;
          np_uchar_toint(bytes + i, &length);
          char found[5] = {};
          for (int k = 0; k < length && k < 4; ++k)
            found[k] = bytes[i + static_cast<std::size_t>(k)];
          return fail(qzbMessage(kSource, qzbmsg::base::kTemplateExpected, quoted(closing), found,
                                 line, column()));
        }
    }
  }

  switch (state) {
    case State::kTextStart:
      break;
    case State::kInText:
      if (size > pieceStart &&
          !addToken(new (std::nothrow) TokenConstant(this), bytes + pieceStart, size - pieceStart))
        return failMemory();
      break;
    case State::kInName:
    case State::kAfterClose:
      return fail(qzbMessage(kSource, qzbmsg::base::kTemplateEndedEarly, quoted(closing)));
    case State::kAfterOpen:
      return fail(qzbMessage(kSource, qzbmsg::base::kTemplateEndedEarly, "'{' or character"));
  }
  qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__,
             "Parsed the template: %d tokens, %d variables", static_cast<int>(tokens_.size()),
             getVariableCount());
  return true;
}

QzbTemplate* qzbCreateBasicTemplate(QzbTemplateValueCB* callback, QzbString* error) {
  QzbTemplate* created = new (std::nothrow) QzbTemplateImpl(callback);
  if (error != nullptr)
    *error = created != nullptr ? QzbString() : qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
  return created;
}
