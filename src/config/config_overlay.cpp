// QzbConfigOverlay: a user's option file edited over a read-only system file.
#include <map>

#include "qzbase/config.h"
#include "src/config/option_text.h"
#include "src/config/private_state.h"
#include "src/core/no_throw.h"
#include "src/text/string_internal.h"

namespace {

struct KeyFlags {
  bool inBase;
  bool inOverlay;
};

}  // namespace

struct QzbConfigOverlay::State {
  QzbConfigFile base;
  QzbConfigFile overlay;
  std::map<QzbString, KeyFlags, QzbStringLessInsensitive> keys;
  QzbString errorText;
};

QzbConfigOverlay::QzbConfigOverlay() : state_(new (std::nothrow) State) {}

QzbConfigOverlay::~QzbConfigOverlay() {
  delete state_;
}

QzbConfigOverlay::QzbConfigOverlay(const QzbConfigOverlay& other)
    : state_(copiedState(other.state_)) {}

QzbConfigOverlay& QzbConfigOverlay::operator=(const QzbConfigOverlay& other) {
  assignState(state_, other.state_);
  return *this;
}

bool QzbConfigOverlay::readBase(const QzbString& path) {
  if (state_ == nullptr) return false;
  if (!state_->base.read(path)) {
    state_->errorText = state_->base.getErrorMessage();
    return false;
  }
  return qzbNoThrow(false, [&] {
    state_->keys.clear();
    QzbString key;
    QzbString value;
    for (bool more = state_->base.getNextEntry(true, &key, &value); more;
         more = state_->base.getNextEntry(false, &key, &value)) {
      state_->keys[key] = {true, false};
    }
    return true;
  });
}

bool QzbConfigOverlay::readOverlay(const QzbString& path) {
  if (state_ == nullptr) return false;
  if (!state_->overlay.read(path)) {
    state_->errorText = state_->overlay.getErrorMessage();
    return false;
  }
  return qzbNoThrow(false, [&] {
    QzbString key;
    QzbString value;
    for (bool more = state_->overlay.getNextEntry(true, &key, &value); more;
         more = state_->overlay.getNextEntry(false, &key, &value)) {
      const bool inBase = state_->keys.count(key) != 0;
      state_->keys[key] = {inBase, true};
    }
    return true;
  });
}

bool QzbConfigOverlay::writeOverlay(const QzbString& path) {
  if (state_ == nullptr) return false;
  if (!state_->overlay.write(path)) {
    state_->errorText = state_->overlay.getErrorMessage();
    return false;
  }
  return true;
}

int QzbConfigOverlay::getEntryCount() {
  return state_ == nullptr ? 0 : static_cast<int>(state_->keys.size());
}

bool QzbConfigOverlay::getEntry(int index, QzbString* key, QzbString* baseValue,
                                QzbString* overlayValue) {
  if (state_ == nullptr || index < 0 || index >= getEntryCount()) {
    key->setNull();
    baseValue->setNull();
    overlayValue->setNull();
    return false;
  }
  auto entry = state_->keys.begin();
  std::advance(entry, index);
  *key = entry->first;
  if (entry->second.inBase) *baseValue = state_->base.getEntry(entry->first);
  if (entry->second.inOverlay) *overlayValue = state_->overlay.getEntry(entry->first);
  return true;
}

bool QzbConfigOverlay::setOverlayEntry(const QzbString& key, const QzbString& value) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    const auto found = state_->keys.find(key);
    // A value of white space alone would be stored empty, which means "not in the overlay".
    if (!trimmedOptionText(QzbStringAccess::bytes(value)).empty()) {
      if (!state_->overlay.setEntry(key, value)) {
        state_->errorText = state_->overlay.getErrorMessage();
        return false;
      }
      if (found == state_->keys.end()) {
        state_->keys[key] = {false, true};
      } else if (!found->second.inOverlay) {
        found->second = {true, true};
        const QzbString baseComment = state_->base.getEntryComment(key);
        if (baseComment.length() > 0) state_->overlay.setEntryComment(key, baseComment);
      }
      return true;
    }
    if (found == state_->keys.end() || !found->second.inOverlay) return true;
    if (!found->second.inBase) state_->keys.erase(found);
    state_->overlay.deleteEntry(key);
    return true;
  });
}

QzbString QzbConfigOverlay::getEntryComment(const QzbString& key) {
  if (state_ == nullptr) return QzbString();
  const auto found = state_->keys.find(key);
  if (found == state_->keys.end()) return QzbString();
  QzbString comment;
  if (found->second.inOverlay) comment = state_->overlay.getEntryComment(key);
  if (comment.length() == 0 && found->second.inBase) comment = state_->base.getEntryComment(key);
  return comment;
}

bool QzbConfigOverlay::setEntryComment(const QzbString& key, const QzbString& comment) {
  if (state_ == nullptr) return false;
  return qzbNoThrow(false, [&] {
    const auto found = state_->keys.find(key);
    if (found == state_->keys.end()) return false;
    // Refused before the base value is copied, so that a refusal changes nothing.
    const QzbString refusal = whyNotOnOneLine(QzbStringAccess::bytes(comment));
    if (!refusal.isNull()) {
      state_->errorText = refusal;
      return false;
    }
    if (!found->second.inOverlay) {
      state_->overlay.setEntry(key, state_->base.getEntry(key));
      found->second = {true, true};
    }
    return state_->overlay.setEntryComment(key, comment);
  });
}

QzbString QzbConfigOverlay::getErrorMessage() {
  return state_ == nullptr ? QzbString() : state_->errorText;
}
