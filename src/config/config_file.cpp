// QzbConfigFile: option files read and written back without disturbing their layout.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chr/encoding.h"
#include "platform/chr/uchar.h"
#include "qzbase/config.h"
#include "qzbase/messages.h"
#include "qzbase/txtfile.h"
#include "src/config/option_text.h"
#include "src/config/private_state.h"
#include "src/config/text_store.h"
#include "src/core/message_ids.h"
#include "src/core/no_throw.h"
#include "src/text/string_internal.h"

namespace {

constexpr unsigned int kPieceSize = 1024;

// The line of an entry made by setEntry, which has none in a file.
constexpr int kNoLine = -1;

// A line to write back: an entry's line holds the key as written there, any other line the
// whole (trimmed) line. A former entry keeps its comment, written as a line of its own before
// the text, so that turning an entry back into text never takes the slot of the next line.
struct LineRecord {
  enum Kind : unsigned char { kAbsent, kText, kEntry } kind = kAbsent;
  std::string_view text;
  std::string_view comment;  // text only: "#" + comment goes before the text when not empty
};

// What only some entries need, kept apart so that the others stay small: the texts the edit
// functions set (owned by the entry, so that editing an entry again and again does not grow
// the object), and the lines of earlier duplicates of the key, kept as "key=value" text
// (deleting the entry comments them out too, or reading the file again would bring an old
// value back).
struct EntryExtras {
  std::string key;
  std::string folded;
  std::string value;
  std::string comment;
  std::vector<int> superseded;
};

// The texts are views into the object's text store or into the entry's extras.
struct EntryRecord {
  std::string_view key;     // the letter case of the key's first insertion
  std::string_view folded;  // the key's case folding: entries are found and ordered by it
  std::string_view value;
  std::string_view comment;  // the comment line directly above the entry, without "#"
  std::size_t hash;          // of the folded key
  int line;                  // the entry's line record, kNoLine for an entry made by setEntry
  bool hasComment;           // false for no comment line (null)
  bool live;                 // false once deleted
  std::unique_ptr<EntryExtras> extra;

  EntryExtras& extras() {
    if (!extra) extra = std::make_unique<EntryExtras>();
    return *extra;
  }
  void setValue(std::string_view text) {
    EntryExtras& own = extras();
    own.value.assign(text);
    value = own.value;
  }
  void setComment(std::string_view text) {
    EntryExtras& own = extras();
    own.comment.assign(text);
    comment = own.comment;
  }
};

QzbString asString(std::string_view bytes) {
  QzbString text;
  QzbStringAccess::doAssign(text, bytes.data(), -1, static_cast<int>(bytes.size()));
  return text;
}

bool isAsciiWithoutUpperCase(std::string_view key) {
  for (const char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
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

std::size_t hashOf(std::string_view foldedKey) {
  return std::hash<std::string_view>{}(foldedKey);
}

std::string joined(std::string_view a, std::string_view b, std::string_view c = {},
                   std::string_view d = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size() + d.size());
  text.append(a).append(b).append(c).append(d);
  return text;
}

// The entries in one array, found through an open-addressing table of their positions by
// folded key. A deleted entry stays in the array until the deleted ones are as many as the
// others; then the array is closed up and the table rebuilt.
class EntryTable {
 public:
  std::size_t liveCount() const { return live_; }
  std::deque<EntryRecord>& records() { return records_; }
  const std::deque<EntryRecord>& records() const { return records_; }

  EntryRecord* find(std::string_view foldedKey, std::size_t hash) {
    if (slots_.empty()) return nullptr;
    const std::uint64_t tag = tagOf(hash);
    for (std::size_t slot = hash & mask();; slot = (slot + 1) & mask()) {
      const std::uint64_t held = slots_[slot];
      if (held == kEmpty) return nullptr;
      if ((held & kTagBits) != tag) continue;
      EntryRecord& entry = records_[(held & kPositionBits) - 1];
      if (entry.live && entry.folded == foldedKey) return &entry;
    }
  }
  // Adds an entry whose key is not held. Throws std::bad_alloc, changing nothing.
  EntryRecord& insert(EntryRecord entry) {
    if ((records_.size() + 1) * 2 > slots_.size())
      rehash(std::max<std::size_t>(16, slots_.size() * 2));
    records_.push_back(std::move(entry));
    ++live_;
    place(records_.back().hash, records_.size() - 1);
    return records_.back();
  }
  void erase(EntryRecord& entry) {
    entry.live = false;
    entry.extra.reset();
    --live_;
    if (records_.size() - live_ > live_) closeUp();
  }
  void clear() {
    records_.clear();
    slots_.clear();
    live_ = 0;
  }

 private:
  // A slot holds the high half of the entry's hash, so that most probes need not look at
  // the entry, and its position + 1.
  static constexpr std::uint64_t kEmpty = 0;
  static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000u;
  static constexpr std::uint64_t kPositionBits = 0xFFFFFFFFu;
  static std::uint64_t tagOf(std::size_t hash) {
    return static_cast<std::uint64_t>(hash) & kTagBits;
  }

  std::size_t mask() const { return slots_.size() - 1; }
  void place(std::size_t hash, std::size_t position) {
    std::size_t slot = hash & mask();
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask();
    slots_[slot] = tagOf(hash) | static_cast<std::uint64_t>(position + 1);
  }
  void rehash(std::size_t size) {
    std::vector<std::uint64_t> table(size, kEmpty);
    slots_.swap(table);
    for (std::size_t position = 0; position < records_.size(); ++position) {
      if (records_[position].live) place(records_[position].hash, position);
    }
  }
  void closeUp() {
    std::erase_if(records_, [](const EntryRecord& entry) { return !entry.live; });
    std::fill(slots_.begin(), slots_.end(), kEmpty);
    for (std::size_t position = 0; position < records_.size(); ++position) {
      place(records_[position].hash, position);
    }
  }

  std::deque<EntryRecord> records_;
  std::vector<std::uint64_t> slots_;  // a power of two, at most half full
  std::size_t live_ = 0;
};

}  // namespace

// Nested in an exported class but not part of the interface: its out-of-line members stay
// out of the dynamic symbol table.
struct __attribute__((visibility("hidden"))) QzbConfigFile::State {
  int lineCounter = 0;
  std::deque<LineRecord> lines;  // by line number
  EntryTable entries;
  TextStore texts;
  QzbString errorText;
  // The positions of the live entries in key order, made when a walk needs them after a
  // change.
  std::vector<std::size_t> order;
  bool orderValid = false;
  // The walk of getNextEntry remembers its folded key, so that edits never leave it dangling.
  std::string cursorKey;
  bool cursorPastEnd = true;

  State() = default;
  State(const State& other) { *this = other; }
  // A copy holds its own texts: every view is copied into its store.
  State& operator=(const State& other) {
    if (this == &other) return *this;
    State copy;
    copy.lineCounter = other.lineCounter;
    copy.lines = other.lines;
    for (LineRecord& line : copy.lines) {
      line.text = copy.texts.keep(line.text);
      line.comment = copy.texts.keep(line.comment);
    }
    for (const EntryRecord& entry : other.entries.records()) {
      if (!entry.live) continue;
      EntryRecord& copied = copy.entries.insert(EntryRecord{
          copy.texts.keep(entry.key), copy.texts.keep(entry.folded), copy.texts.keep(entry.value),
          copy.texts.keep(entry.comment), entry.hash, entry.line, entry.hasComment, true, nullptr});
      if (entry.extra && !entry.extra->superseded.empty()) {
        copied.extras().superseded = entry.extra->superseded;
      }
    }
    copy.errorText = other.errorText;
    copy.cursorKey = other.cursorKey;
    copy.cursorPastEnd = other.cursorPastEnd;
    swap(copy);
    return *this;
  }
  void swap(State& other) {
    std::swap(lineCounter, other.lineCounter);
    lines.swap(other.lines);
    std::swap(entries, other.entries);
    std::swap(texts, other.texts);
    std::swap(errorText, other.errorText);
    orderValid = false;
    cursorKey.swap(other.cursorKey);
    std::swap(cursorPastEnd, other.cursorPastEnd);
  }

  const std::vector<std::size_t>& ordered() {
    if (!orderValid) {
      std::deque<EntryRecord>& records = entries.records();
      order.clear();
      order.reserve(entries.liveCount());
      for (std::size_t position = 0; position < records.size(); ++position) {
        if (records[position].live) order.push_back(position);
      }
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return records[a].folded < records[b].folded;
      });
      orderValid = true;
    }
    return order;
  }
  EntryRecord& at(std::size_t orderPosition) { return entries.records()[ordered()[orderPosition]]; }
  LineRecord& line(int number) {
    const auto at = static_cast<std::size_t>(number);
    if (at == lines.size()) return lines.emplace_back();
    if (at > lines.size()) lines.resize(at + 1);
    return lines[at];
  }
  void setText(int number, std::string_view text) {
    LineRecord& record = line(number);
    record.kind = LineRecord::kText;
    record.text = text;
    record.comment = {};
  }
  // An entry of a file that a later line or a deletion replaces becomes text in its line's
  // place: its comment line (if any) and then `text`.
  void turnIntoText(const EntryRecord& entry, std::string_view text) {
    const std::string_view comment = texts.keep(entry.comment);
    setText(entry.line, texts.keep(text));
    line(entry.line).comment = comment;
  }
  EntryRecord* find(std::string_view key) {
    const std::string foldedKey = folded(key);
    return entries.find(foldedKey, hashOf(foldedKey));
  }
  EntryRecord& insert(EntryRecord entry) {
    orderValid = false;
    return entries.insert(std::move(entry));
  }
  void erase(EntryRecord& entry) {
    orderValid = false;
    entries.erase(entry);
  }

  // Whether a file can hold the key and the text (a value or comment) so that reading it
  // back gives them again; the error text says why not.
  bool writable(std::string_view key, std::string_view text) {
    QzbString refusal = whyNotAKey(key);
    if (refusal.isNull()) refusal = whyNotOnOneLine(text);
    if (refusal.isNull()) return true;
    errorText = refusal;
    return false;
  }
  bool writable(std::string_view text) { return writable({}, text); }

  bool readFile(const QzbString& path);
  void addLine(std::string_view line, int number, std::string_view& pendingComment, bool& pending);
  bool writeFile(QzbTxtFile& file);
};

void QzbConfigFile::State::addLine(std::string_view text, int number,
                                   std::string_view& pendingComment, bool& pending) {
  const std::string_view line = texts.keep(trimmedOptionText(text));
  if (!line.empty() && line.front() == '#') {
    setText(number, line);
    pendingComment = line.substr(1);
    pending = true;
    return;
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    setText(number, line);
    pending = false;
    return;
  }
  const std::string_view key = trimmedOptionText(line.substr(0, equals));
  const std::string_view value = trimmedOptionText(line.substr(equals + 1));
  const bool commented = pending && !pendingComment.empty();
  const std::string_view comment = commented ? pendingComment : std::string_view();
  pending = false;
  // A comment directly above is written with the entry, so the entry takes its line.
  const int record = commented ? number - 1 : number;
  std::string_view foldedKey = key;
  if (!isAsciiWithoutUpperCase(key)) foldedKey = texts.keep(folded(key));
  const std::size_t hash = hashOf(foldedKey);
  if (EntryRecord* entry = entries.find(foldedKey, hash)) {
    if (entry->line != kNoLine) {
      std::vector<int>& superseded = entry->extras().superseded;
      superseded.reserve(superseded.size() + 1);
      turnIntoText(*entry, joined(key, "=", entry->value));
      superseded.push_back(entry->line);
    }
    entry->hasComment = commented;
    entry->comment = comment;
    entry->value = value;
    entry->line = record;
    if (entry->extra) {  // what edits set is replaced; the key keeps its text
      entry->extra->value.clear();
      entry->extra->comment.clear();
    }
  } else {
    insert(EntryRecord{key, foldedKey, value, comment, hash, record, commented, true, nullptr});
  }
  LineRecord& entryLine = this->line(record);
  entryLine.kind = LineRecord::kEntry;
  entryLine.text = key;
  entryLine.comment = {};
}

bool QzbConfigFile::State::readFile(const QzbString& path) {
  QzbTxtFile file;
  // A device or a file without line ends must not be read without bound.
  if (!file.open(path.asCstr(), QzbTxtFile::Read, -1,
                 QzbTxtFileSkipMark | QzbTxtFileRegularOnly | QzbTxtFileLineLimit)) {
    errorText = file.getErrorMessage();
    return false;
  }
  std::string_view pendingComment;
  bool pending = false;
  char piece[kPieceSize];
  std::string bytes;
  int lineInFile = 0;
  // A read that fails names the line of the file it failed in.
  const auto failed = [&] {
    errorText = qzbStringFormat("%s (line %d)", file.getErrorMessage().asCstr(), lineInFile);
    return false;
  };
  for (;;) {
    bool complete = false;
    ++lineInFile;
    int count = file.readln(piece, kPieceSize, &complete);
    if (count == -2) return true;
    if (count == -1) return failed();
    const int number = ++lineCounter;
    if (complete) {
      // A line ends at its first NUL, as a string does.
      addLine(std::string_view(piece), number, pendingComment, pending);
      continue;
    }
    bytes.assign(piece, static_cast<std::size_t>(count));
    while (!complete) {
      count = file.readln(piece, kPieceSize, &complete);
      if (count == -2) break;
      if (count == -1) return failed();
      bytes.append(piece, static_cast<std::size_t>(count));
    }
    addLine(std::string_view(bytes.c_str()), number, pendingComment, pending);
  }
}

bool QzbConfigFile::State::writeFile(QzbTxtFile& file) {
  std::string text;
  const auto writeLine = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    text.assign(a).append(b).append(c);
    return file.writeln(text.c_str());
  };
  const auto writeEntry = [&](std::string_view key, const EntryRecord& entry) {
    if (!entry.comment.empty() && !writeLine("#", entry.comment)) return false;
    return writeLine(key, "=", entry.value);
  };
  // A text that starts with U+FEFF gets a byte-order mark before it, or reading the file
  // back would take that character for the mark.
  const np_enc_mark& mark = *np_enc_mark_of(NP_ENC_UTF8);
  const std::string_view markBytes(reinterpret_cast<const char*>(mark.bytes),
                                   static_cast<std::size_t>(mark.length));
  bool first = true;
  for (const LineRecord& line : lines) {
    if (line.kind == LineRecord::kAbsent) continue;
    const std::string_view firstText = line.comment.empty() ? line.text : std::string_view("#");
    if (first && firstText.starts_with(markBytes) &&
        !file.write(markBytes.data(), static_cast<int>(markBytes.size()))) {
      return false;
    }
    first = false;
    if (line.kind == LineRecord::kText) {
      if (!line.comment.empty() && !writeLine("#", line.comment)) return false;
      if (!writeLine(line.text)) return false;
    } else if (const EntryRecord* entry = find(line.text)) {
      if (!writeEntry(line.text, *entry)) return false;
    }
  }
  // The entries made by setEntry, in key order.
  for (std::size_t position = 0; position < ordered().size(); ++position) {
    const EntryRecord& entry = at(position);
    if (entry.line != kNoLine) continue;
    if (!file.writeln("") || !writeEntry(entry.key, entry)) return false;
  }
  return true;
}

QzbConfigFile::QzbConfigFile() : state_(new (std::nothrow) State) {}

QzbConfigFile::~QzbConfigFile() {
  delete state_;
}

QzbConfigFile::QzbConfigFile(const QzbConfigFile& other) : state_(copiedState(other.state_)) {}

QzbConfigFile& QzbConfigFile::operator=(const QzbConfigFile& other) {
  assignState(state_, other.state_);
  return *this;
}

bool QzbConfigFile::read(const QzbString& path) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] { return state_->readFile(path); });
}

bool QzbConfigFile::write(const QzbString& path) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    // A failed write leaves the file as it was.
    QzbTxtFile file;
    // A new option file is its owner's only: it may hold passwords.
    bool written = file.open(path.asCstr(), QzbTxtFile::Replace, -1, QzbTxtFilePrivate);
    if (written) {
      written = state_->writeFile(file);
      written = file.close() && written;  // a failed write makes the close give up
    }
    if (!written) state_->errorText = file.getErrorMessage();
    return written;
  });
}

void QzbConfigFile::clear() {
  if (state_ == nullptr) return;
  state_->lines.clear();
  state_->entries.clear();
  state_->texts.clear();
  state_->orderValid = false;
  state_->errorText.setNull();
  state_->cursorPastEnd = true;
}

int QzbConfigFile::getEntryCount() {
  return state_ == nullptr ? 0 : static_cast<int>(state_->entries.liveCount());
}

bool QzbConfigFile::getEntry(int index, QzbString* key, QzbString* value) {
  if (state_ == nullptr || index < 0 || index >= getEntryCount()) {
    key->setNull();
    value->setNull();
    return false;
  }
  return qzbNoThrow(false, [&] {
    const EntryRecord& entry = state_->at(static_cast<std::size_t>(index));
    *key = asString(entry.key);
    *value = asString(entry.value);
    return true;
  });
}

QzbString QzbConfigFile::getEntry(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  return qzbNoThrow(QzbString(), [&] {
    const EntryRecord* entry = state_->find(QzbStringAccess::bytes(key));
    return entry == nullptr ? QzbString() : asString(entry->value);
  });
}

bool QzbConfigFile::getNextEntry(bool first, QzbString* key, QzbString* value) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    const std::vector<std::size_t>& order = state_->ordered();
    const std::deque<EntryRecord>& records = state_->entries.records();
    std::size_t position = 0;
    if (!first) {
      if (state_->cursorPastEnd) return false;
      const std::string_view cursor = state_->cursorKey;
      position = static_cast<std::size_t>(std::upper_bound(order.begin(), order.end(), cursor,
                                                           [&](std::string_view a, std::size_t b) {
                                                             return a < records[b].folded;
                                                           }) -
                                          order.begin());
    }
    state_->cursorPastEnd = position == order.size();
    if (state_->cursorPastEnd) return false;
    const EntryRecord& entry = records[order[position]];
    state_->cursorKey.assign(entry.folded);
    *key = asString(entry.key);
    *value = asString(entry.value);
    return true;
  });
}

bool QzbConfigFile::setEntry(const QzbString& key, const QzbString& value) {
  if (state_ == nullptr) return false;
  const std::string_view keyText = QzbStringAccess::bytes(key);
  if (!state_->writable(keyText, QzbStringAccess::bytes(value))) return false;
  // A file's values are read without white space at their ends, so none is kept here either.
  const std::string_view valueText = trimmedOptionText(QzbStringAccess::bytes(value));
  return qzbNoThrow(false, [&] {
    const std::string foldedKey = folded(keyText);
    const std::size_t hash = hashOf(foldedKey);
    if (EntryRecord* entry = state_->entries.find(foldedKey, hash)) {
      entry->setValue(valueText);
      return true;
    }
    auto own = std::make_unique<EntryExtras>(
        EntryExtras{std::string(keyText), foldedKey, std::string(valueText), std::string(), {}});
    const EntryExtras& texts = *own;
    state_->insert(EntryRecord{
        texts.key, texts.folded, texts.value, {}, hash, kNoLine, false, true, std::move(own)});
    return true;
  });
}

void QzbConfigFile::deleteEntry(const QzbString& key) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    EntryRecord* entry = state_->find(QzbStringAccess::bytes(key));
    if (entry == nullptr) return;
    if (entry->line != kNoLine) {
      state_->turnIntoText(*entry,
                           joined("#-DELETED ", QzbStringAccess::bytes(key), "=", entry->value));
    }
    if (entry->extra) {
      for (const int number : entry->extra->superseded) {
        LineRecord& line = state_->line(number);
        line.text = state_->texts.keep(joined("#-DELETED ", line.text));
      }
    }
    state_->erase(*entry);
  });
}

QzbString QzbConfigFile::getEntryComment(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  return qzbNoThrow(QzbString(), [&] {
    const EntryRecord* entry = state_->find(QzbStringAccess::bytes(key));
    return entry == nullptr || !entry->hasComment ? QzbString() : asString(entry->comment);
  });
}

bool QzbConfigFile::setEntryComment(const QzbString& key, const QzbString& comment) {
  if (state_ == nullptr) return false;
  if (!state_->writable(QzbStringAccess::bytes(comment))) return false;
  // A comment line is read without white space at its end.
  const std::string_view text = trimmedOptionTextEnd(QzbStringAccess::bytes(comment));
  return qzbNoThrow(false, [&] {
    EntryRecord* entry = state_->find(QzbStringAccess::bytes(key));
    if (entry == nullptr) return false;
    entry->setComment(text);
    entry->hasComment = !comment.isNull();
    return true;
  });
}

QzbString QzbConfigFile::getErrorMessage() {
  return state_ == nullptr ? QzbString() : state_->errorText;
}
