/*
 * Turns message and fragment numbers into finished text, from loaded translations where they exist
 * and from built-in texts otherwise. One shared `State` holds the loaded catalogues:
 * `qzmsg13_initialize` and `qzmsg13_terminate` change it under an exclusive lock, while the
 * lookups take a shared lock and write through a `TextBuffer` over the caller's memory. The shared
 * lock has to last until formatting is done, since the text found may lie inside the loaded
 * catalogues.
 */
#include "platform/msg/qzmsg13.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/msg/qzmsg13_buffer.h"
#include "platform/msg/qzmsg13_conversions.h"
#include "platform/msg/qzmsg13_load.h"
#include "platform/msg/qzmsg13_texts.h"

namespace {

using qzmsg13::Catalogues;
using qzmsg13::TextBuffer;

struct State {
  std::shared_mutex mutex;
  // Null while only the built-in texts are in use.
  std::unique_ptr<Catalogues> loaded;
  // Successful initializations not yet matched by a terminate.
  int nesting = 0;
  std::string reason;
};

State& state() {
  static State instance;
  return instance;
}

bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  // True only when both strings end together: "Base" against "Base Services" compares a terminator
  // with a space.
  return *a == *b;
}

// The index of a message catalogue by its name, or -1.
int messageCatalogue(const char* name) {
  if (name == nullptr) return -1;
  // Fragments are left out, so a message request cannot reach them by name.
  for (int index : {qzmsg13::kBaseServices, qzmsg13::kEventPlugin}) {
    if (equalIgnoringCase(name, qzmsg13::builtinCatalogues()[index].name)) return index;
  }
  return -1;
}

// The text of a number: a translation when one was accepted, else the built-in text.
// Callers hold the state's lock.
const char* lookUp(const State& s, int catalogue, int number) {
  // The fallback works number by number, so a partial translation is filled up with built-in
  // texts.
  if (s.loaded) {
    const qzmsg13::TextMap& texts = s.loaded->texts[catalogue];
    const auto found = texts.find(number);
    if (found != texts.end()) return found->second.c_str();
  }
  return qzmsg13::builtinText(catalogue, number);
}

// Formats a text whose conversions read nothing, so that its "%%" become "%"; the 0
// passed is never read.
void appendWithoutArguments(TextBuffer& out, const char* text) {
  out.append(text, 0);
}

}  // namespace

int qzmsg13_initialize(const char** reason) {
  State& s = state();
  try {
    std::string why;
    // Loading happens before the lock is taken, so other threads go on getting texts meanwhile,
    // and a failed load leaves `s.loaded` as it was.
    std::unique_ptr<Catalogues> loaded = qzmsg13::loadCatalogues(why);
    std::unique_lock lock(s.mutex);
    if (!loaded) {
      s.reason = why;
      if (reason != nullptr) *reason = s.reason.c_str();
      return 1;
    }
    s.loaded = std::move(loaded);
    ++s.nesting;
    return 0;
  } catch (...) {
    if (reason != nullptr) *reason = "Not enough memory to load the message catalogue";
    return 1;
  }
}

void qzmsg13_terminate() {
  State& s = state();
  // Declared before the lock and so destroyed after it: the catalogues are freed once other
  // threads can proceed. After two initializations, the first terminate takes `nesting` from 2 to
  // 1 and keeps the texts; the second releases them.
  std::unique_ptr<Catalogues> released;
  std::unique_lock lock(s.mutex);
  if (s.nesting > 0) --s.nesting;
  if (s.nesting == 0) {
    released = std::move(s.loaded);
    s.reason.clear();
  }
}

int qzmsg13_get_vmessage(const char* sourceFile, int line, const char* catalogue, int messageNumber,
                         char* buffer, va_list arguments) {
  if (buffer == nullptr) return 1;
  State& s = state();
  TextBuffer out(buffer, QZMSG13_BUFFER_SIZE);
  const int index = messageCatalogue(catalogue);
  // A known name is shown in its built-in spelling, whatever case the caller used.
  const char* name = index >= 0 ? qzmsg13::builtinCatalogues()[index].name
                                : (catalogue != nullptr ? catalogue : "");
  std::shared_lock lock(s.mutex);
  const int level = s.loaded ? s.loaded->level : 0;
  const char* text = index >= 0 ? lookUp(s, index, messageNumber) : nullptr;
  if (level >= 1) out.append("[%s %d] ", name, messageNumber);
  if (text != nullptr) {
    out.vappend(text, arguments);
  } else {
    out.append("Message %d of catalogue '%s' is not available", messageNumber, name);
  }
  // Adds nothing when the text before it was already cut, because the buffer then takes no more.
  if (level >= 2 && sourceFile != nullptr) out.append(" (%s:%d)", sourceFile, line);
  return text != nullptr ? 0 : 1;
}

int qzmsg13_get_vfragment(int fragmentNumber, char* buffer, va_list arguments) {
  if (buffer == nullptr) return 1;
  State& s = state();
  TextBuffer out(buffer, QZMSG13_BUFFER_SIZE);
  std::shared_lock lock(s.mutex);
  const char* text = lookUp(s, qzmsg13::kFragments, fragmentNumber);
  if (text == nullptr) {
    out.append("Fragment %d is not available", fragmentNumber);
    return 1;
  }
  out.vappend(text, arguments);
  return 0;
}

int qzmsg13_get_fragment(int fragmentNumber, char* buffer) {
  if (buffer == nullptr) return 1;
  State& s = state();
  TextBuffer out(buffer, QZMSG13_BUFFER_SIZE);
  std::shared_lock lock(s.mutex);
  const char* text = lookUp(s, qzmsg13::kFragments, fragmentNumber);
  if (text == nullptr) {
    const std::string& location = s.loaded ? s.loaded->location : std::string();
    out.append("Fragment %d is not available in the message catalogue (%s)", fragmentNumber,
               location.empty() ? "built-in texts" : location.c_str());
    return 1;
  }
  std::vector<qzmsg13::ArgClass> classes;
  // "50%% done" reads no argument and is formatted to "50% done". "%d rows" would read one that
  // the caller never passed, so it is copied as it is, like a text with malformed conversions.
  if (qzmsg13::conversionClasses(text, classes) && classes.empty()) {
    appendWithoutArguments(out, text);
  } else {
    out.appendText(text);
  }
  return 0;
}

int qzmsg13_util_printf(char* buffer, int size, const char* format, ...) {
  if (buffer == nullptr || size <= 0) return 0;
  // Built before the format is checked, so that a null format still leaves an empty string.
  TextBuffer out(buffer, size);
  if (format == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  out.vappend(format, arguments);
  va_end(arguments);
  return out.length();
}

const char* qzmsg13_location() {
  State& s = state();
  std::shared_lock lock(s.mutex);
  return s.loaded ? s.loaded->location.c_str() : "";
}
