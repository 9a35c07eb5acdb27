// QzbConfigFile: option files read and written back without disturbing their layout.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/chr/uchar.h"
#include "platform/chr/utf8.h"
#include "platform/fio/fio_file.h"
#include "platform/fio/fio_replace.h"
#include "qzbase/config.h"
#include "qzbase/messages.h"
#include "qzbase/txtfile.h"
#include "src/core/message_ids.h"
#include "src/core/no_throw.h"
#include "src/text/string_internal.h"

namespace {

constexpr const char* kSource = "src/qzbconfigfile";
constexpr unsigned int kPieceSize = 1024;

// A line to write back: an entry's line holds the key as written there, any other line the
// whole (trimmed) line.
struct LineRecord {
  enum Kind : unsigned char { kAbsent, kText, kEntry } kind = kAbsent;
  std::string text;
};

struct EntryRecord {
  std::string key;      // the letter case of the key's first insertion
  std::string comment;  // the comment line directly above the entry, without "#"
  bool hasComment;      // false for no comment line (null)
  std::string value;
  int line;  // the entry's line record, -1 for an entry made by setEntry
};

// Entries are found by their case-folded keys and listed in the order of those, which is
// the order of QzbString::compare(other, false).
using EntryMap = std::unordered_map<std::string, EntryRecord>;

bool isAsciiSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without White_Space at both ends. `text` must be followed by a terminator.
std::string_view trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end) {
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
  return text.substr(start, end - start);
}

QzbString fromBytes(std::string_view bytes) {
  QzbString text;
  QzbStringAccess::doAssign(text, bytes.data(), -1, static_cast<int>(bytes.size()));
  return text;
}

std::string_view bytesOf(const QzbString& text) {
  return QzbStringAccess::bytes(text);
}

// The full case folding of a key: lowercase for ASCII, the character services otherwise.
std::string folded(std::string_view key) {
  std::string result(key);
  bool ascii = true;
  for (char& c : result) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (ascii) return result;
  result.assign(key);
  std::string fold(result.size() * 3 + 1, '\0');
  const int length = np_uchar_fold(result.c_str(), fold.data(), static_cast<int>(fold.size()));
  fold.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return fold;
}

QzbString asString(const std::string& text) {
  return fromBytes(text);
}

std::string joined(std::string_view a, std::string_view b, std::string_view c = {},
                   std::string_view d = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size() + d.size());
  text.append(a).append(b).append(c).append(d);
  return text;
}

}  // namespace

// Nested in an exported class but not part of the interface: its out-of-line members stay
// out of the dynamic symbol table.
struct __attribute__((visibility("hidden"))) QzbConfigFile::State {
  int lineCounter = 0;
  std::vector<LineRecord> lines;  // by line number
  EntryMap entries;
  std::set<std::string> addedKeys;  // folded
  QzbString errorText;
  // The folded keys in order, made when a walk needs them after a change.
  std::vector<const std::string*> order;
  bool orderValid = false;
  // The walk of getNextEntry remembers its folded key, so that edits never leave it dangling.
  std::string cursorKey;
  bool cursorPastEnd = true;

  State() = default;
  State(const State& other) { *this = other; }
  State& operator=(const State& other) {
    lineCounter = other.lineCounter;
    lines = other.lines;
    entries = other.entries;
    addedKeys = other.addedKeys;
    errorText = other.errorText;
    orderValid = false;  // the order points into the entries of its own object
    cursorKey = other.cursorKey;
    cursorPastEnd = other.cursorPastEnd;
    return *this;
  }

  const std::vector<const std::string*>& ordered() {
    if (!orderValid) {
      order.clear();
      order.reserve(entries.size());
      for (const auto& entry : entries) order.push_back(&entry.first);
      std::sort(order.begin(), order.end(),
                [](const std::string* a, const std::string* b) { return *a < *b; });
      orderValid = true;
    }
    return order;
  }
  LineRecord& line(int number) {
    if (static_cast<std::size_t>(number) >= lines.size()) {
      lines.resize(static_cast<std::size_t>(number) + 1);
    }
    return lines[static_cast<std::size_t>(number)];
  }
  void setText(int number, std::string text) {
    LineRecord& record = line(number);
    record.kind = LineRecord::kText;
    record.text = std::move(text);
  }
  // An entry that a later line or a deletion replaces becomes text in its line's place:
  // its comment line (if any) and then `text`.
  void turnIntoText(const EntryRecord& entry, std::string text) {
    int number = entry.line;
    if (!entry.comment.empty()) {
      setText(number, joined("#", entry.comment));
      ++number;
    }
    setText(number, std::move(text));
  }
  EntryRecord* find(const QzbString& key) {
    const auto found = entries.find(folded(bytesOf(key)));
    return found == entries.end() ? nullptr : &found->second;
  }
  void insert(std::string foldedKey, EntryRecord entry) {
    entries.emplace(std::move(foldedKey), std::move(entry));
    orderValid = false;
  }
  void erase(EntryMap::iterator entry) {
    entries.erase(entry);
    orderValid = false;
  }

  bool readFile(const QzbString& path);
  void addLine(std::string_view line, int number, std::string& pendingComment, bool& pending);
  bool writeFile(QzbTxtFile& file);
};

void QzbConfigFile::State::addLine(std::string_view text, int number, std::string& pendingComment,
                                   bool& pending) {
  const std::string_view line = trimmed(text);
  if (!line.empty() && line.front() == '#') {
    setText(number, std::string(line));
    pendingComment.assign(line.substr(1));
    pending = true;
    return;
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    setText(number, std::string(line));
    pending = false;
    return;
  }
  const std::string_view key = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  const bool commented = pending && !pendingComment.empty();
  // A comment directly above is written with the entry, so the entry takes its line.
  const int record = commented ? number - 1 : number;
  LineRecord& entryLine = this->line(record);
  entryLine.kind = LineRecord::kEntry;
  entryLine.text.assign(key);
  std::string foldedKey = folded(key);
  const auto found = entries.find(foldedKey);
  if (found != entries.end()) {
    EntryRecord& entry = found->second;
    turnIntoText(entry, joined(key, "=", entry.value));
    entry.hasComment = commented;
    entry.comment = commented ? pendingComment : std::string();
    entry.value.assign(value);
    entry.line = record;
  } else {
    insert(std::move(foldedKey),
           EntryRecord{std::string(key), commented ? pendingComment : std::string(), commented,
                       std::string(value), record});
  }
  pending = false;
}

bool QzbConfigFile::State::readFile(const QzbString& path) {
  QzbTxtFile file;
  if (!file.open(path.asCstr(), QzbTxtFile::Read, -1, 1)) {
    errorText = file.getErrorMessage();
    return false;
  }
  std::string pendingComment;
  bool pending = false;
  char piece[kPieceSize];
  std::string bytes;
  for (;;) {
    bool complete = false;
    int count = file.readln(piece, kPieceSize, &complete);
    if (count == -2) return true;
    if (count == -1) {
      errorText = file.getErrorMessage();
      return false;
    }
    const int number = ++lineCounter;
    bytes.assign(piece, static_cast<std::size_t>(count));
    while (!complete) {
      count = file.readln(piece, kPieceSize, &complete);
      if (count == -2) break;
      if (count == -1) {
        errorText = file.getErrorMessage();
        return false;
      }
      bytes.append(piece, static_cast<std::size_t>(count));
    }
    // A line ends at its first NUL, as a string does.
    addLine(std::string_view(bytes.c_str()), number, pendingComment, pending);
  }
}

bool QzbConfigFile::State::writeFile(QzbTxtFile& file) {
  std::string text;
  const auto writeEntry = [&](std::string_view key, const EntryRecord& entry) {
    if (!entry.comment.empty()) {
      text = joined("#", entry.comment);
      if (!file.writeln(text.c_str())) return false;
    }
    text = joined(key, "=", entry.value);
    return file.writeln(text.c_str());
  };
  // A text that starts with U+FEFF gets a byte-order mark before it, or reading the file
  // back would take that character for the mark.
  bool first = true;
  for (const LineRecord& line : lines) {
    if (line.kind == LineRecord::kAbsent) continue;
    if (first && line.text.compare(0, 3, "\xEF\xBB\xBF") == 0 && !file.write("\xEF\xBB\xBF")) {
      return false;
    }
    first = false;
    if (line.kind == LineRecord::kText) {
      if (!file.writeln(line.text.c_str())) return false;
    } else if (line.kind == LineRecord::kEntry) {
      const auto entry = entries.find(folded(line.text));
      if (entry != entries.end() && !writeEntry(line.text, entry->second)) return false;
    }
  }
  for (const std::string& key : addedKeys) {
    const auto entry = entries.find(key);
    if (entry == entries.end()) continue;
    if (!file.writeln("") || !writeEntry(entry->second.key, entry->second)) return false;
  }
  return true;
}

QzbConfigFile::QzbConfigFile() : state_(new (std::nothrow) State) {}

QzbConfigFile::~QzbConfigFile() {
  delete state_;
}

QzbConfigFile::QzbConfigFile(const QzbConfigFile& other)
    : state_(other.state_ == nullptr ? nullptr : new (std::nothrow) State) {
  if (state_ != nullptr) qzbNoThrow([&] { *state_ = *other.state_; });
}

QzbConfigFile& QzbConfigFile::operator=(const QzbConfigFile& other) {
  if (this != &other && state_ != nullptr && other.state_ != nullptr) {
    qzbNoThrow([&] { *state_ = *other.state_; });
  }
  return *this;
}

bool QzbConfigFile::read(const QzbString& path) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] { return state_->readFile(path); });
}

bool QzbConfigFile::write(const QzbString& path) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    std::string temporary;
    int error = np_fio_replace_begin(path.asCstr(), temporary);
    if (error == 0) {
      QzbTxtFile file;
      bool written =
          file.open(temporary.c_str(), QzbTxtFile::Write, -1, 0) && state_->writeFile(file);
      written = file.close() && written;
      if (!written) {
        state_->errorText = file.getErrorMessage();
        np_fio_replace_abandon(temporary);
        return false;
      }
      error = np_fio_replace_commit(temporary, path.asCstr());
    }
    if (error != 0) {
      const char* description = np_fio_errdesc(error);
      state_->errorText = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed,
                                     description != nullptr ? description : "");
    }
    return error == 0;
  });
}

void QzbConfigFile::clear() {
  if (state_ == nullptr) return;
  state_->lines.clear();
  state_->entries.clear();
  state_->addedKeys.clear();
  state_->orderValid = false;
  state_->errorText.setNull();
  state_->cursorPastEnd = true;
}

int QzbConfigFile::getEntryCount() {
  return state_ == nullptr ? 0 : static_cast<int>(state_->entries.size());
}

bool QzbConfigFile::getEntry(int index, QzbString* key, QzbString* value) {
  if (state_ == nullptr || index < 0 || index >= getEntryCount()) {
    key->setNull();
    value->setNull();
    return false;
  }
  return qzbNoThrow(false, [&] {
    const EntryRecord& entry =
        state_->entries.at(*state_->ordered()[static_cast<std::size_t>(index)]);
    *key = asString(entry.key);
    *value = asString(entry.value);
    return true;
  });
}

QzbString QzbConfigFile::getEntry(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  return qzbNoThrow(QzbString(), [&] {
    const EntryRecord* entry = state_->find(key);
    return entry == nullptr ? QzbString() : asString(entry->value);
  });
}

bool QzbConfigFile::getNextEntry(bool first, QzbString* key, QzbString* value) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    const std::vector<const std::string*>& order = state_->ordered();
    std::size_t position = 0;
    if (!first) {
      if (state_->cursorPastEnd) return false;
      position = static_cast<std::size_t>(
          std::upper_bound(order.begin(), order.end(), &state_->cursorKey,
                           [](const std::string* a, const std::string* b) { return *a < *b; }) -
          order.begin());
    }
    state_->cursorPastEnd = position == order.size();
    if (state_->cursorPastEnd) return false;
    state_->cursorKey = *order[position];
    const EntryRecord& entry = state_->entries.at(*order[position]);
    *key = asString(entry.key);
    *value = asString(entry.value);
    return true;
  });
}

void QzbConfigFile::setEntry(const QzbString& key, const QzbString& value) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    std::string foldedKey = folded(bytesOf(key));
    const auto entry = state_->entries.find(foldedKey);
    if (entry != state_->entries.end()) {
      entry->second.value.assign(bytesOf(value));
      return;
    }
    state_->addedKeys.insert(foldedKey);
    state_->insert(std::move(foldedKey), EntryRecord{std::string(bytesOf(key)), std::string(),
                                                     false, std::string(bytesOf(value)), -1});
  });
}

void QzbConfigFile::deleteEntry(const QzbString& key) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    const std::string foldedKey = folded(bytesOf(key));
    const auto entry = state_->entries.find(foldedKey);
    if (entry == state_->entries.end()) return;
    if (entry->second.line >= 1) {
      state_->turnIntoText(entry->second,
                           joined("#-DELETED ", bytesOf(key), "=", entry->second.value));
    } else {
      state_->addedKeys.erase(foldedKey);
    }
    state_->erase(entry);
  });
}

QzbString QzbConfigFile::getEntryComment(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  return qzbNoThrow(QzbString(), [&] {
    const EntryRecord* entry = state_->find(key);
    return entry == nullptr || !entry->hasComment ? QzbString() : asString(entry->comment);
  });
}

void QzbConfigFile::setEntryComment(const QzbString& key, const QzbString& comment) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    if (EntryRecord* entry = state_->find(key)) {
      entry->hasComment = !comment.isNull();
      entry->comment.assign(bytesOf(comment));
    }
  });
}

QzbString QzbConfigFile::getErrorMessage() {
  return state_ == nullptr ? QzbString() : state_->errorText;
}
