// QzbConfigFile: option files read and written back without disturbing their layout.
#include <map>
#include <set>
#include <string>

#include "no_throw.h"
#include "platform/fio/fio_file.h"
#include "platform/fio/fio_replace.h"
#include "qzbase/config.h"
#include "qzbase/lifecycle.h"
#include "qzbase/txtfile.h"

namespace {

constexpr const char* kSource = "src/qzbconfigfile";
constexpr unsigned int kPieceSize = 1024;

struct LineRecord {
  bool isEntry;
  QzbString text;  // the key as written for an entry, else the whole line
};

struct EntryRecord {
  QzbString comment;  // the comment line directly above the entry, without "#"; or null
  QzbString value;
  int line;  // the entry's line record, -1 for an entry made by setEntry
};

using EntryMap = std::map<QzbString, EntryRecord, QzbStringLessInsensitive>;

bool hasText(const QzbString& text) { return !text.isNull() && text.length() > 0; }

QzbString concat(const char* a, const QzbString& b, const char* c = "",
                 const QzbString& d = QzbString()) {
  std::string text = a;
  text += b.asCstr();
  text += c;
  text += d.asCstr();
  return QzbString(text.c_str(), false);
}

}  // namespace

struct QzbConfigFile::State {
  int lineCounter = 0;
  std::map<int, LineRecord> lines;
  EntryMap entries;
  std::set<QzbString, QzbStringLessInsensitive> addedKeys;
  QzbString errorText;
  // The walk of getNextEntry remembers its key, so that edits never leave it dangling.
  QzbString cursorKey;
  bool cursorPastEnd = true;

  // An entry that a later line or a deletion replaces becomes text in its line's place:
  // its comment line (if any) and then `line`.
  void turnIntoText(const EntryRecord& entry, const QzbString& line) {
    int record = entry.line;
    if (hasText(entry.comment)) {
      lines[record] = {false, concat("#", entry.comment)};
      ++record;
    }
    lines[record] = {false, line};
  }

  bool readFile(const QzbString& path);
  bool writeFile(QzbTxtFile& file);
};

bool QzbConfigFile::State::readFile(const QzbString& path) {
  QzbTxtFile file;
  if (!file.open(path.asCstr(), QzbTxtFile::Read, -1, 1)) {
    errorText = file.getErrorMessage();
    return false;
  }
  QzbString pendingComment;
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
    const int n = ++lineCounter;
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
    QzbString line(bytes.c_str(), false);
    line.trim(true, true);
    if (line.asCstr()[0] == '#') {
      lines[n] = {false, line};
      pendingComment = line.mid(1, -1);
      continue;
    }
    const int equals = line.find(QzbString("=", true), 0);
    if (equals < 0) {
      lines[n] = {false, line};
      pendingComment.setNull();
      continue;
    }
    QzbString key = line.mid(0, equals);
    QzbString value = line.mid(static_cast<unsigned int>(equals) + 1, -1);
    key.trim(true, true);
    value.trim(true, true);
    // A comment directly above is written with the entry, so the entry takes its line.
    const int record = hasText(pendingComment) ? n - 1 : n;
    lines[record] = {true, key};
    const auto found = entries.find(key);
    if (found != entries.end()) {
      turnIntoText(found->second, concat("", key, "=", found->second.value));
      found->second = {hasText(pendingComment) ? pendingComment : QzbString(), value, record};
    } else {
      entries.emplace(key,
                      EntryRecord{hasText(pendingComment) ? pendingComment : QzbString(), value,
                                  record});
    }
    pendingComment.setNull();
  }
}

bool QzbConfigFile::State::writeFile(QzbTxtFile& file) {
  const auto writeEntry = [&file](const QzbString& key, const EntryRecord& entry) {
    if (hasText(entry.comment) && !file.writeln(concat("#", entry.comment).asCstr())) return false;
    return file.writeln(concat("", key, "=", entry.value).asCstr());
  };
  for (const auto& [number, line] : lines) {
    if (!line.isEntry) {
      if (!file.writeln(line.text.asCstr())) return false;
      continue;
    }
    const auto entry = entries.find(line.text);
    if (entry != entries.end() && !writeEntry(line.text, entry->second)) return false;
  }
  for (const QzbString& key : addedKeys) {
    const auto entry = entries.find(key);
    if (entry == entries.end()) continue;
    if (!file.writeln("") || !writeEntry(key, entry->second)) return false;
  }
  return true;
}

QzbConfigFile::QzbConfigFile() : state_(new (std::nothrow) State) {}

QzbConfigFile::~QzbConfigFile() { delete state_; }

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
      bool written = file.open(temporary.c_str(), QzbTxtFile::Write, -1, 0) &&
                     state_->writeFile(file);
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
      state_->errorText = qzb_get_message(kSource, __LINE__, "Base Services", 471,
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
  auto entry = state_->entries.begin();
  std::advance(entry, index);
  *key = entry->first;
  *value = entry->second.value;
  return true;
}

QzbString QzbConfigFile::getEntry(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  const auto entry = state_->entries.find(key);
  return entry == state_->entries.end() ? QzbString() : entry->second.value;
}

bool QzbConfigFile::getNextEntry(bool first, QzbString* key, QzbString* value) {
  if (state_ == nullptr) return false;
  EntryMap& entries = state_->entries;
  EntryMap::iterator entry;
  if (first) {
    entry = entries.begin();
  } else {
    if (state_->cursorPastEnd) return false;
    entry = entries.upper_bound(state_->cursorKey);
  }
  state_->cursorPastEnd = entry == entries.end();
  if (state_->cursorPastEnd) return false;
  state_->cursorKey = entry->first;
  *key = entry->first;
  *value = entry->second.value;
  return true;
}

void QzbConfigFile::setEntry(const QzbString& key, const QzbString& value) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    const auto entry = state_->entries.find(key);
    if (entry != state_->entries.end()) {
      entry->second.value = value;
      return;
    }
    state_->entries.emplace(key, EntryRecord{QzbString(), value, -1});
    state_->addedKeys.insert(key);
  });
}

void QzbConfigFile::deleteEntry(const QzbString& key) {
  if (state_ == nullptr) return;
  qzbNoThrow([&] {
    const auto entry = state_->entries.find(key);
    if (entry == state_->entries.end()) return;
    if (entry->second.line >= 1) {
      state_->turnIntoText(entry->second, concat("#-DELETED ", key, "=", entry->second.value));
    } else {
      state_->addedKeys.erase(key);
    }
    state_->entries.erase(entry);
  });
}

QzbString QzbConfigFile::getEntryComment(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  const auto entry = state_->entries.find(key);
  return entry == state_->entries.end() ? QzbString() : entry->second.comment;
}

void QzbConfigFile::setEntryComment(const QzbString& key, const QzbString& comment) {
  if (state_ == nullptr) return;
  const auto entry = state_->entries.find(key);
  if (entry != state_->entries.end()) entry->second.comment = comment;
}

QzbString QzbConfigFile::getErrorMessage() {
  return state_ == nullptr ? QzbString() : state_->errorText;
}
