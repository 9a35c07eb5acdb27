// Templates: parsing into tokens and variables, lazy values and rendering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "platform/log/qzlog.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"
#include "src/template/template_internal.h"
#include "src/text/string_internal.h"
#include "src/text/text_bytes.h"

namespace {

using qzb_template::Token;
using qzb_template::Variable;

constexpr const char* kSource = "src/qzbtemplate";

// Bytes that may end or break a variable name: the delimiters and ASCII white space.
constexpr const char* kNameStops = "{[]} \t\n\v\f\r";

// The length of the run at the start of `text` that holds none of `stops` (strcspn within
// the text's own bounds, which keeps each look as short as the run it finds).
std::size_t spanWithout(std::string_view text, const char* stops) {
  const std::size_t end = text.find_first_of(stops);
  return end == std::string_view::npos ? text.size() : end;
}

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

bool startsWithContinuation(std::string_view bytes) {
  return !bytes.empty() && np_utf8_is_continuation(static_cast<unsigned char>(bytes[0]));
}

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A variable name as the table compares it: the full case folding, which for an ASCII name
// is its lower case, taken byte by byte as the name is read.
struct NameKey {
  std::string_view bytes;
  bool lowerAscii;

  // Bytes [i, i + 8) of the key as a word, zeros past its end; ASCII letters of an ASCII
  // name in lower case (each byte below 0x80, so adding to it never carries).
  std::uint64_t word(std::size_t i) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    std::uint64_t w = 0;
    const std::size_t left = bytes.size() - i;
    if (left >= sizeof w) {
      std::memcpy(&w, bytes.data() + i, sizeof w);
    } else {
      // The last bytes one by one (a copy of variable length would be a call).
      for (std::size_t k = 0; k < left; ++k)
        w |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
    }
    if (lowerAscii) {
      const std::uint64_t fromA = w + kOnes * (0x80 - 'A');
      const std::uint64_t beyondZ = w + kOnes * (0x80 - 'Z' - 1);
      w |= (fromA & ~beyondZ & kHigh) >> 2;
    }
    return w;
  }
  char at(std::size_t i) const { return lowerAscii ? asciiLower(bytes[i]) : bytes[i]; }
  bool operator==(const NameKey& other) const {
    if (bytes.size() != other.bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(std::uint64_t))
      if (word(i) != other.word(i)) return false;
    return true;
  }
  // Byte order of the keys, a shorter key before the longer one it begins.
  bool operator<(const NameKey& other) const {
    const std::size_t common = std::min(bytes.size(), other.bytes.size());
    for (std::size_t i = 0; i < common; ++i) {
      const auto x = static_cast<unsigned char>(at(i));
      const auto y = static_cast<unsigned char>(other.at(i));
      if (x != y) return x < y;
    }
    return bytes.size() < other.bytes.size();
  }
  std::uint64_t hash() const {
    // Words combined by multiplying, whose high bits depend on every input bit; the
    // finishing steps (MurmurHash3's) bring them down into the low bits the table uses.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    constexpr std::uint64_t kMix1 = 0xFF51AFD7ED558CCDu;
    constexpr std::uint64_t kMix2 = 0xC4CEB9FE1A85EC53u;
    constexpr int kShift = 33;
    std::uint64_t h = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(std::uint64_t))
      h = (h ^ word(i)) * kMultiplier;
    h = (h ^ (h >> kShift)) * kMix1;
    h = (h ^ (h >> kShift)) * kMix2;
    return h ^ (h >> kShift);
  }
};

// The names met by one parse, for the duplicate check: an open-addressing table of
// variable indices, kept at most half full, with the case foldings of names that are not
// ASCII. It lives only while the parse runs.
class NameTable {
 public:
  // `expected` variables at most fit without growing the table.
  NameTable(const std::vector<Token>& tokens, const std::vector<Variable>& variables,
            std::string_view text, std::size_t expected)
      : tokens_(tokens), variables_(variables), text_(text) {
    std::size_t slots = kFirstSlots;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, kEmpty);
  }

  // Adds the last variable; false when its name is already present. Throws std::bad_alloc
  // when memory is short.
  bool insertLast() {
    const auto index = static_cast<std::uint32_t>(variables_.size() - 1);
    if (2 * variables_.size() > slots_.size()) grow(index);
    const std::size_t at = slotOf(keyOf(index));
    if (slots_[at] != kEmpty) return false;
    slots_[at] = index;
    return true;
  }
  // Keeps the folding of the last variable's name, which is not ASCII.
  void keepFolding(QzbString folded) {
    folded_.emplace(static_cast<std::uint32_t>(variables_.size() - 1), std::move(folded));
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  static constexpr std::size_t kFirstSlots = 64;

  NameKey keyOf(std::uint32_t index) const {
    const Variable& variable = variables_[index];
    if (variable.folded) return NameKey{QzbStringAccess::bytes(folded_.at(index)), false};
    const Token& token = tokens_[variable.token];
    return NameKey{text_.substr(token.offset, token.size()), true};
  }
  std::size_t slotOf(const NameKey& key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(key.hash()) & mask;
    while (slots_[at] != kEmpty && !(keyOf(slots_[at]) == key)) at = (at + 1) & mask;
    return at;
  }
  // Doubles the table with the variables before `end`.
  void grow(std::uint32_t end) {
    slots_.assign(std::max(kFirstSlots, 2 * slots_.size()), kEmpty);
    for (std::uint32_t k = 0; k < end; ++k) slots_[slotOf(keyOf(k))] = k;
  }

  const std::vector<Token>& tokens_;
  const std::vector<Variable>& variables_;
  std::string_view text_;
  std::vector<std::uint32_t> slots_;
  std::unordered_map<std::uint32_t, QzbString> folded_;
};

struct Delimiters {
  std::size_t openings;
  std::size_t closings;
};

// The delimiters of a text: each variable takes an opening, each token ends at one or at
// the end of the text. Sixteen bytes at a time: "{" and "[" differ only in the bit 0x20, as
// do "}" and "]"; each lane counts its matches in a byte, summed before it could wrap.
Delimiters countDelimiters(std::string_view text) {
  using qzb_text::Block;
  constexpr std::size_t kBlock = sizeof(Block);
  constexpr int kBlocksPerSum = 255;
  constexpr unsigned char kCaseBit = 0x20;
  Delimiters counted{0, 0};
  auto sum = [](Block lanes) {
    std::size_t total = 0;
    for (std::size_t k = 0; k < kBlock; ++k) total += lanes[k];
    return total;
  };
  std::size_t i = 0;
  while (i + kBlock <= text.size()) {
    Block openings = {};
    Block closings = {};
    for (int n = 0; n < kBlocksPerSum && i + kBlock <= text.size(); ++n, i += kBlock) {
      const Block folded = qzb_text::loadBlock(text.data() + i) | kCaseBit;
      // A true comparison is all ones: subtracting it adds one.
      openings -= reinterpret_cast<Block>(folded == '{');
      closings -= reinterpret_cast<Block>(folded == '}');
    }
    counted.openings += sum(openings);
    counted.closings += sum(closings);
  }
  for (; i < text.size(); ++i) {
    const char folded = static_cast<char>(text[i] | kCaseBit);
    counted.openings += static_cast<std::size_t>(folded == '{');
    counted.closings += static_cast<std::size_t>(folded == '}');
  }
  return counted;
}

// Gives a vector back the room it took beyond its size, when that is much.
template <typename T>
void trimCapacity(std::vector<T>* items) {
  if (items->capacity() > items->size() + items->size() / 4) items->shrink_to_fit();
}

}  // namespace

QzbTemplateImpl::QzbTemplateImpl(QzbTemplateValueCB* callback)
    : logger_(qzlogGetLogger("QZ.Base.Template")), callback_(callback) {}

void QzbTemplateImpl::release() {
  delete this;
}

void QzbTemplateImpl::reset() {
  tokens_.clear();
  variables_.clear();
  nameOrder_.clear();
  literalBytes_ = 0;
  literalCharacters_ = 0;
  piecesMayJoin_ = false;
  measured_ = Measure{};
}

std::string_view QzbTemplateImpl::nameOf(const Variable& variable) const {
  const Token& token = tokens_[variable.token];
  return QzbStringAccess::bytes(text_).substr(token.offset, token.size());
}

int QzbTemplateImpl::getVariableCount() {
  return static_cast<int>(variables_.size());
}

bool QzbTemplateImpl::sortNames(QzbString* error) {
  if (!nameOrder_.empty() || variables_.empty()) return true;
  try {
    std::vector<std::uint32_t> order(variables_.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    const bool ascii = std::all_of(variables_.begin(), variables_.end(),
                                   [this](const Variable& v) { return isAscii(nameOf(v)); });
    if (ascii) {
      // ASCII names fold to their lower case: sorted by it without copying them.
      std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const NameKey x{nameOf(variables_[a]), true};
        const NameKey y{nameOf(variables_[b]), true};
        return x < y;
      });
    } else {
      std::vector<QzbString> names(variables_.size());
      for (std::size_t k = 0; k < variables_.size(); ++k) {
        const std::string_view name = nameOf(variables_[k]);
        if (!QzbStringAccess::doAssign(names[k], name.data(), -1, static_cast<int>(name.size())))
          throw std::bad_alloc();
      }
      std::sort(order.begin(), order.end(), [&names](std::uint32_t a, std::uint32_t b) {
        return names[a].compare(names[b], false) < 0;
      });
    }
    nameOrder_ = std::move(order);
  } catch (const std::bad_alloc&) {
    *error = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  return true;
}

bool QzbTemplateImpl::setName(const Variable& variable) {
  const std::string_view bytes = nameOf(variable);
  const int size = static_cast<int>(bytes.size());
  const int characters = variable.folded ? np_uchar_nlength(bytes.data(), size) : size;
  // The record of the last name is written over when no one else holds it.
  QzbString::InternalString* record = QzbStringAccess::record(name_);
  if (record == nullptr || qzAtomGet(&record->references) != 1 ||
      record->capacity <= static_cast<std::uint32_t>(size))
    return QzbStringAccess::doAssign(name_, bytes.data(), characters, size);
  std::memcpy(record->buffer, bytes.data(), bytes.size());
  record->buffer[size] = '\0';
  record->bytes = static_cast<std::uint32_t>(size);
  record->characters = static_cast<std::uint32_t>(characters);
  QzbStringAccess::textChanged(record);
  return true;
}

QzbString QzbTemplateImpl::getVariable(int index, bool* isList, QzbString* error) {
  QzbString scratch;
  if (error == nullptr) error = &scratch;
  if (index < 0 || index >= getVariableCount()) {
    *error = qzbMessage(kSource, qzbmsg::base::kVariableIndexOutOfRange);
    return QzbString();
  }
  if (!sortNames(error)) return QzbString();
  const Variable& variable = variables_[nameOrder_[static_cast<std::size_t>(index)]];
  if (isList != nullptr) *isList = variable.list != 0;
  const std::string_view name = nameOf(variable);
  QzbString out;
  if (!QzbStringAccess::doAssign(out, name.data(), -1, static_cast<int>(name.size())))
    *error = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
  return out;
}

bool QzbTemplateImpl::resolve(Variable* variable, QzbString* error) {
  if (!variable->resolved && callback_ != nullptr) {
    if (!setName(*variable)) {
      *error = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
      return false;
    }
    if (!callback_->getValue(name_, &variable->value, error)) return false;
  }
  variable->resolved = 1;
  const std::string_view value = QzbStringAccess::bytes(variable->value);
  variable->data = value.data();
  variable->size = static_cast<std::uint32_t>(value.size());
  error->setNull();
  return true;
}

bool QzbTemplateImpl::measure(bool tracing, QzbString* error) {
  qzLogger* const constants = constantLogger();
  qzLogger* const variables = variableLogger();
  const std::string_view text = QzbStringAccess::bytes(text_);
  Measure m{literalBytes_, literalCharacters_, piecesMayJoin_, literalBytes_ > 0, true};
  std::size_t next = 0;
  for (const Token& token : tokens_) {
    if (!token.isVariable()) {
      if (tracing) {
        const std::string piece(text.substr(token.offset, token.bytes));
        qzlogWrite(constants, QZLOG_DEBUG, kSource, __LINE__, "Appending: '%s'", piece.c_str());
      }
      continue;
    }
    Variable& variable = variables_[next++];
    const std::string name(tracing ? nameOf(variable) : std::string_view());
    if (tracing)
      qzlogWrite(variables, QZLOG_DEBUG, kSource, __LINE__, "Looking up variable: '%s'",
                 name.c_str());
    if (!resolve(&variable, error)) {
      if (tracing)
        qzlogWrite(variables, QZLOG_DEBUG, kSource, __LINE__, "Failed to retrieve variable: '%s'",
                   name.c_str());
      qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Failed to render the template: %s",
                 error->asCstr());
      return false;
    }
    if (tracing)
      qzlogWrite(variables, QZLOG_DEBUG, kSource, __LINE__, "Appending the value of: '%s'",
                 name.c_str());
    m.anyPiece = m.anyPiece || !variable.value.isNull();
    m.bytes += variable.size;
    m.characters += QzbStringAccess::characters(variable.value);
    m.recount = m.recount || startsWithContinuation(QzbStringAccess::bytes(variable.value));
  }
  measured_ = m;
  return true;
}

QzbString QzbTemplateImpl::render(QzbString* error) {
  QzbString scratch;
  if (error == nullptr) error = &scratch;
  const bool tracing = qzlogGetLevel(constantLogger()) <= QZLOG_DEBUG ||
                       qzlogGetLevel(variableLogger()) <= QZLOG_DEBUG;
  // The values and the output's size, unless an earlier render found them: values stay
  // until the next parse. Values are never logged, only the names they belong to: a value
  // may be a secret.
  if (tracing || !measured_.known) {
    if (!measure(tracing, error)) return QzbString();
  } else {
    error->setNull();
  }
  if (!measured_.anyPiece) return QzbString();
  const std::uint64_t bytes = measured_.bytes;
  const std::string_view text = QzbStringAccess::bytes(text_);

  // Then the pieces, copied once into a record of the output's size.
  QzbString output;
  QzbString::InternalString* record =
      bytes < UINT32_MAX ? QzbStringAccess::newString(static_cast<unsigned int>(bytes)) : nullptr;
  if (record == nullptr) {
    *error = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return QzbString();
  }
  QzbStringAccess::replaceString(output, record);
  char* out = record->buffer;
  const Variable* variable = variables_.data();
  for (const Token& token : tokens_) {
    if (token.isVariable()) {
      if (variable->size != 0) std::memcpy(out, variable->data, variable->size);
      out += variable->size;
      ++variable;
    } else {
      std::memcpy(out, text.data() + token.offset, token.bytes);
      out += token.bytes;
    }
  }
  *out = '\0';
  record->bytes = static_cast<std::uint32_t>(bytes);
  record->characters = measured_.recount
                           ? static_cast<std::uint32_t>(np_uchar_length(record->buffer))
                           : static_cast<std::uint32_t>(measured_.characters);
  return output;
}

bool QzbTemplateImpl::parse(const QzbString& text, QzbString* error) {
  QzbString scratch;
  if (error == nullptr) error = &scratch;
  reset();
  text_ = text;
  error->setNull();
  const std::string_view all = QzbStringAccess::bytes(text_);
  const char* const bytes = all.data();
  const std::size_t size = all.size();
  if (size == 0) return true;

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
  // A literal piece, bytes [start, start + count).
  auto addLiteral = [this](std::size_t start, std::size_t count) {
    const std::string_view piece = QzbStringAccess::bytes(text_).substr(start, count);
    tokens_.push_back(Token{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(count)});
    literalBytes_ += count;
    literalCharacters_ +=
        static_cast<std::uint64_t>(np_uchar_nlength(piece.data(), static_cast<int>(piece.size())));
    piecesMayJoin_ = piecesMayJoin_ || startsWithContinuation(piece);
  };

  // Offsets are kept in 32 bits, as string lengths are.
  if (size >= Token::kVariable) return failMemory();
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
  try {
    // Room for as many tokens and variables as the delimiters allow, taken before the
    // scan: the lists never move while they grow, and room that stays unused is given
    // back at the end.
    const Delimiters counted = countDelimiters(all);
    tokens_.reserve(2 * counted.openings + counted.closings + 1);
    variables_.reserve(counted.openings);
    NameTable names(tokens_, variables_, all, counted.openings);
    for (std::size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      switch (state) {
        case State::kTextStart:
          pieceStart = i;
          state = State::kInText;
          [[fallthrough]];
        case State::kInText:
          if (c == '{' || c == '[') {
            if (i > pieceStart) addLiteral(pieceStart, i - pieceStart);
            opening = c;
            delimiterAt = i;
            state = State::kAfterOpen;
          } else if (c == '}' || c == ']') {
            // The piece keeps one delimiter; after-close checks that it was doubled.
            addLiteral(pieceStart, i + 1 - pieceStart);
            closing = c;
            delimiterAt = i;
            state = State::kAfterClose;
          } else if (c == '\n') {
            ++line;
            lineStart = i + 1;
          } else {
            // Literal bytes up to the next delimiter or line end need no look of their own
            // (a zero byte stops the skip and is looked at alone).
            const std::size_t plain = spanWithout(all.substr(i), "{[]}\n");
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
            const std::string_view name(bytes + nameStart, i - nameStart);
            Variable variable;
            variable.token = static_cast<std::uint32_t>(tokens_.size());
            variable.list = opening == '[' ? 1 : 0;
            variable.folded = isAscii(name) ? 0 : 1;
            tokens_.push_back(Token{static_cast<std::uint32_t>(nameStart),
                                    static_cast<std::uint32_t>(name.size()) | Token::kVariable});
            variables_.push_back(variable);
            if (variable.folded) {
              QzbString original;
              if (!QzbStringAccess::doAssign(original, name.data(), -1,
                                             static_cast<int>(name.size())))
                return failMemory();
              QzbString folded = qzbCaseFold(original);
              if (folded.isNull()) return failMemory();
              names.keepFolding(std::move(folded));
            }
            if (!names.insertLast()) {
              const std::string shown(name);
              return fail(qzbMessage(kSource, qzbmsg::base::kDuplicateVariable, shown.c_str()));
            }
            state = State::kTextStart;
            break;
          }
          const char delimiter[2] = {opening, '\0'};
          if (c == opening)
            return fail(qzbMessage(kSource, qzbmsg::base::kUnexpectedInVariableName, delimiter,
                                   line, column()));
          int length = 1;
          if (np_uchar_isspace(bytes + i, &length))
            return fail(qzbMessage(kSource, qzbmsg::base::kUnexpectedInVariableName, "white space",
                                   line, column()));
          // Delimiters are ASCII, so the rest of a multi-byte character needs no look; plain
          // name bytes are skipped up to the next byte that may end or break the name.
          if (length > 1) {
            i += static_cast<std::size_t>(length) - 1;
          } else {
            const std::size_t plain = spanWithout(all.substr(i + 1), kNameStops);
            const std::size_t ascii = static_cast<std::size_t>(
                std::find_if(bytes + i + 1, bytes + i + 1 + plain,
                             [](char b) { return static_cast<unsigned char>(b) >= 0x80; }) -
                (bytes + i + 1));
            i += ascii;
          }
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
        if (size > pieceStart) addLiteral(pieceStart, size - pieceStart);
        break;
      case State::kInName:
      case State::kAfterClose:
        return fail(qzbMessage(kSource, qzbmsg::base::kTemplateEndedEarly, quoted(closing)));
      case State::kAfterOpen:
        return fail(qzbMessage(kSource, qzbmsg::base::kTemplateEndedEarly, "'{' or character"));
    }
    trimCapacity(&tokens_);
    trimCapacity(&variables_);
  } catch (const std::bad_alloc&) {
    return failMemory();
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
